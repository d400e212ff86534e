/*
 * Doubles and undoubles single quotes byte by byte, so UNQUOTE gives back whatever text QUOTE was
 * given.
 */
#include "runtime/data/expr/quote.h"

namespace rt {

std::string QUOTE(std::string_view text) {
  std::string r;
  r.reserve(text.size() + 2);
  for (char c : text) {
    r += c;
    if (c == '\'') r += '\'';
  }
  return r;
}

std::string UNQUOTE(std::string_view text) {
  std::string r;
  r.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    r += text[i];
    // Skips the second quote of a pair, so three in a row become two.
    if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'') ++i;
  }
  return r;
}

std::string StringLiteral(std::string_view text) { return "'" + QUOTE(text) + "'"; }

}  // namespace rt
