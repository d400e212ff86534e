#include "runtime/core/error_state.h"

namespace rt {
namespace {

struct ThreadErrorState {
  int code = 0;
  std::string text;
  std::string fileCode;
  std::string fileText;
};

// Destructors of other thread-local objects (file instances closing at
// thread exit) still set the error state after this thread's state may
// have been destroyed.  The flag and the pointer are trivially destructible,
// so they stay usable to the very end; a late caller gets a small state of
// its own that is never freed, once per such thread.
thread_local bool stateDestroyed = false;
thread_local ThreadErrorState* lateState = nullptr;

struct OwnedState {
  ThreadErrorState state;
  ~OwnedState() { stateDestroyed = true; }
};

ThreadErrorState& State() {
  if (stateDestroyed) {
    if (!lateState) lateState = new ThreadErrorState;
    return *lateState;
  }
  thread_local OwnedState owned;
  return owned.state;
}

}  // namespace

int ErrorCodeNow() { return State().code; }
const std::string& ErrorTextNow() { return State().text; }
const std::string& FileErrorCodeNow() { return State().fileCode; }
const std::string& FileErrorTextNow() { return State().fileText; }

void SetError(int code, std::string_view text) {
  auto& s = State();
  s.code = code;
  s.text = text.empty() ? std::string(StandardErrorText(code)) : std::string(text);
  s.fileCode.clear();
  s.fileText.clear();
}

void SetFileError(int code, std::string_view driverCode, std::string_view driverText) {
  SetError(code);
  auto& s = State();
  s.fileCode = driverCode;
  s.fileText = driverText;
}

void ClearError() { SetError(ErrNone); }

std::string_view StandardErrorText(int code) {
  switch (code) {
    case ErrNone: return "";
    case ErrNotFound: return "File Not Found";
    case ErrAccessDenied: return "Access Denied";
    case ErrInsufficientMemory: return "Insufficient Memory";
    case ErrBadParameter: return "Invalid Parameter";
    case ErrFileInUse: return "File In Use By Another Station";
    case ErrNoMoreRecords: return "Record Not Available";
    case ErrNoRecord: return "Record Not Found";
    case ErrFileNotOpen: return "File Not Open";
    case ErrDuplicateKey: return "Creates Duplicate Key";
    case ErrRecordHeld: return "Record Is Already Held";
    case ErrInvalidKeyFile: return "Key File Must Be Rebuilt";
    case ErrAlreadyOpen: return "File Already Open";
    case ErrNotSupported: return "Operation Not Supported By Driver";
    case ErrChangedByOther: return "Record Changed By Another Station";
    case ErrDriver: return "File System Error";
    case ErrExpression: return "Invalid Expression";
    default: return "Unknown Error";
  }
}

}  // namespace rt
