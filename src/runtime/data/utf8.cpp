#include "runtime/data/utf8.h"

namespace rt {

namespace {

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes of the character a lead byte starts, 0 for no lead byte.
size_t SequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

}  // namespace

size_t Utf8Prefix(std::string_view s, size_t max) {
  if (s.size() <= max) return s.size();
  auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (!Continuation(at(max))) return max;
  // s[max] continues a character: its lead byte (at most three back) and
  // what follows it are left out.
  size_t n = max;
  for (int back = 0; back < 3 && n > 0 && Continuation(at(n)); ++back) --n;
  const size_t len = SequenceLength(at(n));
  if (Continuation(at(n)) || len <= 1 || n + len <= max) return max;  // no character of ours
  return n;
}

bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t len = SequenceLength(c);
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      if (!Continuation(static_cast<unsigned char>(s[i + k]))) return false;
    }
    if (len >= 3) {
      const auto d = static_cast<unsigned char>(s[i + 1]);
      if (c == 0xE0 && d < 0xA0) return false;  // overlong
      if (c == 0xED && d >= 0xA0) return false;  // a surrogate
      if (c == 0xF0 && d < 0x90) return false;  // overlong
      if (c == 0xF4 && d >= 0x90) return false;  // past U+10FFFF
    }
    i += len;
  }
  return true;
}

}  // namespace rt
