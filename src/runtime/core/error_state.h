// The calling thread's runtime error state: ERRORCODE, ERROR, FILEERRORCODE
// and FILEERROR.  Every runtime operation sets it (success clears it), so a
// caller reads it right after the call that failed.  Nothing is shared
// between threads.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// Runtime error codes that callers test for.
enum ErrorCode : int {
  ErrNone = 0,
  ErrNotFound = 2,          // file not found
  ErrAccessDenied = 5,
  ErrInsufficientMemory = 8,  // no memory or thread could be had
  ErrBadParameter = 11,     // malformed text, bad argument
  ErrFileInUse = 32,        // held by another station (its sharing, an import, a rebuild)
  ErrNoMoreRecords = 33,    // also: no such record
  ErrNoRecord = 35,         // record not found (GET by key)
  ErrDuplicateKey = 40,
  ErrRecordHeld = 43,
  ErrInvalidKeyFile = 46,
  ErrAlreadyOpen = 52,
  ErrNotSupported = 80,
  ErrFileNotOpen = 37,
  ErrExpression = 800,      // EVALUATE: syntax error or unknown name
  ErrChangedByOther = 89,
  ErrDriver = 90,           // driver-specific failure; see FILEERROR
};

int ErrorCodeNow();                  // ERRORCODE()
const std::string& ErrorTextNow();   // ERROR()
const std::string& FileErrorCodeNow();   // FILEERRORCODE(): driver's own code
const std::string& FileErrorTextNow();   // FILEERROR(): driver's own text

// Sets the thread's state.  An empty text takes the standard text of code.
void SetError(int code, std::string_view text = {});
void SetFileError(int code, std::string_view driverCode, std::string_view driverText);
void ClearError();

// The standard, user-readable text of a runtime error code.
std::string_view StandardErrorText(int code);

}  // namespace rt
