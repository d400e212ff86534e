#include "errors/text_error_log.h"

#include "runtime/core/data_folder.h"
#include "runtime/storage/file.h"

namespace kit {

// The log is a text file of the runtime: one record of one 1024-character
// field per line, shared by every thread (one instance) and, because it is
// opened deny-none and closed after each line, by other programs too.
struct TextErrorLog::Handle {
  explicit Handle(const std::string& path)
      : decl("WyxError", "ERR", path, Layout(), rt::DriverKind::Text) {
    decl.SetThreaded(false);
  }
  static rt::RecordLayout Layout() {
    rt::RecordLayout layout;
    layout.AddString("ERR:TXT", TextErrorLog::kLineLength);
    return layout;
  }
  rt::File& File() { return decl.Instance(); }
  rt::FileDecl decl;
};

TextErrorLog::TextErrorLog() = default;

TextErrorLog::TextErrorLog(std::string path) : path_(std::move(path)) {}

TextErrorLog::~TextErrorLog() { CloseLog(true); }

Severity TextErrorLog::OpenLog(bool force) {
  CriticalScope lock;
  lock.Acquire(CRITSECT);
  if (USAGE == 0 || force) {
    // The data folder is chosen at start-up, after the log was made.
    if (!file_) file_ = std::make_unique<Handle>(path_.empty() ? rt::ResolveDataPath(kFileName) : path_);
    rt::File& f = file_->File();
    if (!rt::FileExists(file_->decl.ExternalName()) && f.Create() != 0) return SevNotify;
    if (f.Open(rt::OpenReadWrite | rt::DenyNone) != 0) return SevNotify;
  }
  ++USAGE;
  return SevBenign;
}

Severity TextErrorLog::CloseLog(bool force) {
  CriticalScope lock;
  lock.Acquire(CRITSECT);
  if (USAGE == 0 && !force) return SevBenign;
  if (USAGE == 1 || force) {
    if (!file_ || file_->File().Close() != 0) return SevNotify;
    USAGE = 1;
  }
  --USAGE;
  return SevBenign;
}

Severity TextErrorLog::WriteLine(std::string_view text) {
  CriticalScope lock;
  lock.Acquire(CRITSECT);
  if (USAGE == 0 || !file_) return SevNotify;
  rt::File& f = file_->File();
  f.Field(1).SetText(text.substr(0, kLineLength));
  return f.Add() == 0 ? SevBenign : SevNotify;
}

}  // namespace kit
