#include "errors/text_error_log.h"

#include <cstdio>

#include "runtime/core/data_folder.h"

namespace kit {

struct TextErrorLog::Handle {
  std::FILE* file = nullptr;
};

TextErrorLog::TextErrorLog() = default;

TextErrorLog::TextErrorLog(std::string path) : path_(std::move(path)) {}

TextErrorLog::~TextErrorLog() { CloseLog(true); }

Severity TextErrorLog::OpenLog(bool force) {
  CriticalScope lock;
  lock.Acquire(CRITSECT);
  if (USAGE == 0 || force) {
    if (file_ && file_->file) std::fclose(file_->file);
    // Resolved at each open: the data folder is chosen after start-up.
    std::string path = path_.empty() ? rt::ResolveDataPath(kFileName) : path_;
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return SevNotify;
    file_ = std::make_unique<Handle>(Handle{f});
  }
  ++USAGE;
  return SevBenign;
}

Severity TextErrorLog::CloseLog(bool force) {
  CriticalScope lock;
  lock.Acquire(CRITSECT);
  if (USAGE == 0 && !force) return SevBenign;
  if (USAGE == 1 || force) {
    if (!file_ || !file_->file) return SevNotify;
    if (std::fclose(file_->file) != 0) {
      file_.reset();
      return SevNotify;
    }
    file_.reset();
    USAGE = 1;
  }
  --USAGE;
  return SevBenign;
}

Severity TextErrorLog::WriteLine(std::string_view text) {
  CriticalScope lock;
  lock.Acquire(CRITSECT);
  if (USAGE == 0 || !file_) return SevNotify;
  std::string line(text.substr(0, kLineLength));
  line.push_back('\n');
  if (std::fwrite(line.data(), 1, line.size(), file_->file) != line.size()) return SevNotify;
  if (std::fflush(file_->file) != 0) return SevNotify;
  return SevBenign;
}

}  // namespace kit
