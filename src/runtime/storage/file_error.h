// Sets the thread's error state for a failed file operation: the runtime
// code, the driver's own code and a text that tells the user what happened
// and what to do.  Returns `code`, so a failing path reads
//   return FailWith(ErrNotFound, "ENOENT", "The data file ... does not exist");
#pragma once

#include <string_view>

namespace rt {

int FailWith(int code, std::string_view fileCode, std::string_view text);

}  // namespace rt
