// Small text helpers of the popup menu, for the fixed-size texts of its
// items.
#pragma once

#include <string>
#include <string_view>

namespace kit {

// Blank as the runtime means it: nothing but spaces.
inline bool Blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

inline std::string TrimRight(std::string_view s) {
  std::size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

inline std::string Cut(std::string_view s, std::size_t max) {
  return std::string(s.substr(0, std::min(s.size(), max)));
}

// An icon of the program's resources as the runtime names it: a leading
// "~", given once however the name came.
inline std::string ResourceName(std::string_view icon) {
  return !icon.empty() && icon.front() == '~' ? std::string(icon) : "~" + std::string(icon);
}

}  // namespace kit
