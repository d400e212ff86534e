// What the count data tools share: opening PIDetail for a tool and the
// reason for a failure (the dictionary for one command: dictionary_scope.h).
#pragma once

#include <string>

namespace kit {
class FileAccess;
}

namespace app::tools {

// Opens the file (counted) and claims it, so that a failure shows here
// rather than at the first row; false with `error` set.
bool OpenForTool(kit::FileAccess& access, std::string* error);

// The driver's reason for the thread's last failure, or the runtime's.
std::string LastFailureText();

// Why the file could not be opened for a tool: held by another station
// for a while (an import, a rebuild), in the words a window uses, or the
// open's error with the driver's reason.
std::string OpenFailureText(const kit::FileAccess& access);

}  // namespace app::tools
