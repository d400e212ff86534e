// TextErrorLog: the standard error log, the text file "WyxError.Log" in the
// data folder, one line per presented message.  The file is opened shared
// (other processes may append between our lines) and closed again after
// each line unless a caller keeps an extra OpenLog outstanding.  One log
// serves the reporters of every thread: each operation holds the log's
// critical section, so lines never interleave.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "errors/error_log_interface.h"
#include "window/sync/critical_section_lock.h"

namespace kit {

class TextErrorLog : public ERRORLOGINTERFACE {
 public:
  static constexpr size_t kLineLength = 1024;
  static constexpr const char* kFileName = "WyxError.Log";

  TextErrorLog();
  // The file to write; default: "WyxError.Log" in the data folder.
  explicit TextErrorLog(std::string path);
  ~TextErrorLog() override;

  Severity CloseLog(bool force) override;
  Severity OpenLog(bool force) override;
  Severity WriteLine(std::string_view text) override;

  int32_t Usage() const { return USAGE; }
  CriticalSectionLock* CRITSECT = nullptr;  // taken when set; nobody sets it

 private:
  struct Handle;
  int32_t USAGE = 0;  // opens not yet matched by a close; the file is open while above 0
  std::string path_;  // empty: the data folder's WyxError.Log
  std::unique_ptr<Handle> file_;
};

}  // namespace kit
