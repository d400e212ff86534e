/*
 * Keeps one ErrorStatus per thread, whichever ThreadErrorStatus instance is asked.
 */
#include "errors/error_status.h"

namespace kit {

ErrorStatus& ThreadErrorStatus::Current() const {
  thread_local ErrorStatus status;
  return status;
}

}  // namespace kit
