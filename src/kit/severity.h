// The small vocabulary every kit object shares: what an operation's result
// means (Severity), the message-box buttons and the runtime's icon texts.
#pragma once

#include <cstdint>
#include <string_view>

namespace kit {

// What record operations, error handling and event handlers return.  As an
// event-handler result SevFatal leaves the event loop and SevNotify means
// the event was consumed.
enum Severity : uint8_t {
  SevBenign = 0,   // nothing to report, go on
  SevAsk = 1,      // the error's handling asks the user
  SevProgram = 2,  // program error
  SevFatal = 3,    // fatal
  SevCancel = 4,   // the user cancelled
  SevNotify = 5,   // the user was told and the operation failed
};

// Message-box buttons; a set of buttons is their sum.
enum Button : int {
  ButtonOk = 1,
  ButtonYes = 2,
  ButtonNo = 4,
  ButtonAbort = 8,
  ButtonRetry = 16,
  ButtonIgnore = 32,
  ButtonCancel = 64,
  ButtonHelp = 128,
};

// Icon and cursor references: the 4-byte strings FF 01 nn 7F.
inline constexpr std::string_view IconQuestion{"\xFF\x01\x03\x7F", 4};
inline constexpr std::string_view CursorBusy = IconQuestion;
inline constexpr std::string_view IconExclamation{"\xFF\x01\x04\x7F", 4};
inline constexpr std::string_view IconAsterisk{"\xFF\x01\x05\x7F", 4};

}  // namespace kit
