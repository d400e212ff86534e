/*
 * Turns the text of a SEND command into a DriverCommand by comparing it, ignoring letter case,
 * with a few known prefixes and words. Blanks around the whole command are dropped first; what
 * follows a prefix is then taken as the value exactly as it stands. Text that no branch accepts
 * ends in UnknownDriverCommand, and refusals return FailWith's result.
 */
#include "runtime/storage/driver_command.h"

#include <cctype>

#include "runtime/core/error_state.h"
#include "runtime/storage/file_error.h"

namespace rt {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // negative, hence the casts.
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

bool IsNoCase(std::string_view text, std::string_view word) {
  return text.size() == word.size() && StartsWithNoCase(text, word);
}

std::string_view Trimmed(std::string_view c) {
  while (!c.empty() && c.front() == ' ') c.remove_prefix(1);
  while (!c.empty() && c.back() == ' ') c.remove_suffix(1);
  return c;
}

// "on" or "off" after `name`.
int Switch(std::string_view value, std::string_view name, DriverCommand* out) {
  const bool on = IsNoCase(value, "on");
  if (!on && !IsNoCase(value, "off")) return FailWith(ErrBadParameter, "", std::string(name) + " takes on or off");
  out->on = on;
  out->reply = on ? "on" : "off";
  return ErrNone;
}

}  // namespace

int ParseDriverCommand(std::string_view command, DriverCommand* out) {
  const std::string_view c = Trimmed(command);
  if (StartsWithNoCase(c, "Recover=")) {
    // Six digits at most keep the milliseconds within an int.
    const std::string n(c.substr(8));
    // "Recover=999999" passes and makes 999,999,000 ms, under the int limit of 2,147,483,647; a
    // seventh digit could exceed it. The checks also keep std::stoi from throwing, and they refuse
    // "Recover= 5" because of its inner blank.
    if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos || n.size() > 6) {
      return FailWith(ErrBadParameter, "", "Recover= needs a number of seconds, not \"" + n + "\"");
    }
    out->kind = DriverCommand::Kind::Recover;
    out->seconds = std::stoi(n);
    out->reply = std::to_string(out->seconds);
    return ErrNone;
  }
  if (StartsWithNoCase(c, "QUICKSCAN=")) {
    // Set before the value is checked, so `out` is meaningful only when ErrNone comes back.
    out->kind = DriverCommand::Kind::QuickScan;
    return Switch(c.substr(10), "QUICKSCAN=", out);
  }
  if (StartsWithNoCase(c, "SKIPDAMAGED=")) {
    out->kind = DriverCommand::Kind::SkipDamaged;
    return Switch(c.substr(12), "SKIPDAMAGED=", out);
  }
  if (IsNoCase(c, "SKIPPED")) {
    out->kind = DriverCommand::Kind::Skipped;
    return ErrNone;
  }
  return UnknownDriverCommand(c);
}

int UnknownDriverCommand(std::string_view command) {
  // The quoted text is cut to 80 characters to keep the message short.
  return FailWith(ErrNotSupported, "",
                  "The keyed-file driver does not know the command \"" +
                      std::string(Trimmed(command).substr(0, 80)) + "\"");
}

}  // namespace rt
