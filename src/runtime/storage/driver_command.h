// SEND's commands to the keyed-file drivers (DriverFile::Send lists them),
// read in one place so that both drivers take the same texts and refuse the
// same values.
#pragma once

#include <string>
#include <string_view>

namespace rt {

struct DriverCommand {
  enum class Kind { Recover, QuickScan, SkipDamaged, Skipped };
  Kind kind = Kind::Recover;
  int seconds = 0;    // Recover
  bool on = false;    // QuickScan, SkipDamaged
  std::string reply;  // what Send answers once the driver has done it
};

// ErrNone with `out` filled; ErrBadParameter for a known command with a
// value it cannot take, ErrNotSupported for any other text (the reason in
// the thread's error state either way).
int ParseDriverCommand(std::string_view command, DriverCommand* out);

// The refusal of a command this driver does not know (ErrNotSupported).
int UnknownDriverCommand(std::string_view command);

}  // namespace rt
