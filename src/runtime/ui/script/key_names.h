// Key names as a script writes them: "Enter", "Shift+Tab", "Ctrl+Home",
// "F5", "A".  Names are case-insensitive; modifiers come first, joined by
// '+', each at most once.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// The key code (equates.h) of a key name, or -1 with the reason in why.
int ParseKeyName(std::string_view name, std::string* why = nullptr);

// The name ParseKeyName reads back to code; "0x..." for a code without one.
std::string KeyName(int code);

}  // namespace rt
