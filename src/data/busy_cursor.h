// The busy cursor that long record operations show.  The data layer has
// no windows, so the window layer hands in how to show it (the runtime's
// SETCURSOR with CursorBusy, and with no cursor); without a handler
// nothing is shown.
#pragma once

#include <functional>

namespace kit {

void SetBusyCursorHandler(std::function<void(bool busy)> handler);

// Shows the busy cursor for the life of the object.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace kit
