/*
 * Copies a text minus its mnemonic marks in one pass from the left.
 */
#include "popup/strip_ampersands.h"

namespace kit {

std::string StripAmpersands(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  text = end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
  std::string out;
  for (std::size_t i = 0; i < text.size() && out.size() < kMaxStrippedText; ++i) {
    if (text[i] != '&') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      out += '&';
      // Steps past the pair's second mark, so "&&&Go" gives "&Go".
      ++i;
    }
  }
  return out;
}

}  // namespace kit
