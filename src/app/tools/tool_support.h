// What the count data tools share: opening PIDetail for a tool, and the
// thread's dictionary for the length of one command.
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

// Opens this thread's dictionary for one command and closes it after
// (unless it was open already).
class DictionaryScope {
 public:
  DictionaryScope();
  ~DictionaryScope();
  DictionaryScope(const DictionaryScope&) = delete;
  DictionaryScope& operator=(const DictionaryScope&) = delete;
  kit::FileAccess& Access();

 private:
  bool opened_;
};

}  // namespace app::tools
