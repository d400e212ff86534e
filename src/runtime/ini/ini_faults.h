// Test seams of the settings-file writer: make one step of the next writes
// fail, and shorten the wait for the cross-process lock.  Process-wide;
// tests set them and reset them when done.
#pragma once

namespace rt {

enum class IniWriteStep {
  None,         // no failure
  CreateTemp,   // creating the temporary file
  WriteTemp,    // writing the new text into it
  SyncTemp,     // flushing it to disk
  Rename,       // renaming it over the old file
};

// Every write fails at step until set back to IniWriteStep::None.
void SetIniWriteFault(IniWriteStep step);

// How long a write waits for another process's lock; default 2000 ms.
void SetIniLockTimeoutMs(int ms);

}  // namespace rt
