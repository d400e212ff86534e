// WINDOWCOMPONENT: what a window controller asks of the objects that share
// its window (browse lists, the error history list).  The controller only
// references a component; the procedure that created it frees it.
#pragma once

#include "kit/severity.h"

namespace kit {

class WINDOWCOMPONENT {
 public:
  // In slot order.
  virtual void Shutdown() = 0;                 // already removed from the controller
  virtual void Refresh(uint8_t force) = 0;
  virtual uint8_t NeedsRefresh() = 0;          // asked after every event
  virtual void RegisterKeys() = 0;
  virtual Severity HandleEvent() = 0;          // after the controller's own handlers
  virtual void UpdateRecord() = 0;
  virtual void RefreshDisplay() = 0;           // after every component was refreshed

 protected:
  // Never deleted through the interface: the controller does not own it.
  ~WINDOWCOMPONENT() = default;
};

}  // namespace kit
