// The per-thread status of the error being reported: the names noted by the
// caller, the runtime error captured at the failure, and the current error
// entry.  Each thread has its own instance, so one thread's noted file or
// key never reaches another thread's message.
#pragma once

#include <cstdint>
#include <string>

#include "kit/severity.h"

namespace kit {

// One row of the error table, as handed out by the reporter.  The error
// buffer of a status owns its copies of the texts.
struct ErrorEntryCopy {
  int32_t id = 0;
  std::string message;
  std::string title;
  uint8_t fatality = 0;
  std::string category;
};

struct ErrorStatus {
  std::string FIELDNAME;  // %Field: the field the message is about
  std::string FILENAME;  // %File: the file noted last
  std::string KEYNAME;  // %Key: the key noted last
  std::string MESSAGETEXT;  // %Message: the text given with the message
  std::string SAVEERROR;  // the runtime's error text at the last capture
  int32_t SAVEERRORCODE = 0;  // the runtime's error code at the last capture
  std::string SAVEFILEERROR;  // the driver's error text at the last capture
  std::string SAVEFILEERRORCODE = "0";  // the driver's error code, as text, at the last capture
  ErrorEntryCopy ERRORBUFFER;  // the current message, copied out of the table
  int32_t PREVERRORID = 0;  // the number of the message before it
  int quietDepth = 0;  // QuietThread scopes open on this thread
};

// The "master instance" of the thread-local ErrorStatus: every access
// through it reaches the calling thread's own status, created on first use
// and destroyed when the thread ends.
class ThreadErrorStatus {
 public:
  ErrorStatus& Current() const;
};

}  // namespace kit
