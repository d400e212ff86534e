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
  std::string FIELDNAME;
  std::string FILENAME;
  std::string KEYNAME;
  std::string MESSAGETEXT;
  std::string SAVEERROR;
  int32_t SAVEERRORCODE = 0;
  std::string SAVEFILEERROR;
  std::string SAVEFILEERRORCODE = "0";
  ErrorEntryCopy ERRORBUFFER;
  int32_t PREVERRORID = 0;
};

// The "master instance" of the thread-local ErrorStatus: every access
// through it reaches the calling thread's own status, created on first use
// and destroyed when the thread ends.
class ThreadErrorStatus {
 public:
  ErrorStatus& Current() const;
};

}  // namespace kit
