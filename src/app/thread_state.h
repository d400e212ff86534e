// Values handed over between the windows of one thread.  Every thread has
// its own, zero when the thread starts.
#pragma once

#include <cstdint>

namespace app {

uint8_t& ThreadRequest();   // request for the next window this thread opens
uint8_t& ThreadResponse();  // response of the last window that returned
int32_t& ToolbarRequest();  // pending toolbar navigation request

}  // namespace app
