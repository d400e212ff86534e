// IFILEOPENSERVER: what a FileAccess object sees of the tracker that opens
// and closes its file physically (open_tracker.h has the two kinds).
#pragma once

#include <cstdint>

namespace kit {

class IFILEOPENSERVER {
 public:
  // Opens the file with the runtime open mode; answers the runtime error
  // code, 0 for success (an "already open" counts as success).
  virtual uint8_t OpenShared(int mode) = 0;
  // Closes (or counts down); answers the runtime error code.
  virtual uint8_t CloseShared() = 0;
  // One more access object uses the tracker.
  virtual void Retain() = 0;
  // One access object lets go; the last one disposes the tracker.
  virtual void Release() = 0;

 protected:
  ~IFILEOPENSERVER() = default;
};

}  // namespace kit
