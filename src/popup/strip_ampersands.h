// Mnemonic marks are meaningless where a text is shown without a control to
// own the key, such as a tool tip.
#pragma once

#include <string>
#include <string_view>

namespace kit {

inline constexpr std::size_t kMaxStrippedText = 100;

// Drops every "&" of text (trailing blanks removed first); "&&" keeps one
// "&".  The result is cut to kMaxStrippedText characters.
std::string StripAmpersands(std::string_view text);

}  // namespace kit
