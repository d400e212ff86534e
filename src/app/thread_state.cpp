#include "app/thread_state.h"

namespace app {

// Plain thread-local storage is the per-thread instance here: each value is
// zero on a new thread and gone with it.
uint8_t& ThreadRequest() {
  thread_local uint8_t value = 0;
  return value;
}

uint8_t& ThreadResponse() {
  thread_local uint8_t value = 0;
  return value;
}

int32_t& ToolbarRequest() {
  thread_local int32_t value = 0;
  return value;
}

}  // namespace app
