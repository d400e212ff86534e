// Joins texts by appending them to one string.  (GCC 12 warns falsely
// about "literal" + std::string temporaries in optimised builds.)
#pragma once

#include <string>
#include <string_view>

namespace rt {

template <class... Parts>
std::string StrCat(const Parts&... parts) {
  std::string s;
  ((s += std::string_view(parts)), ...);
  return s;
}

}  // namespace rt
