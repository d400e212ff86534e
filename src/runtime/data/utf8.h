// Text fields hold bytes (a record's layout is fixed), and their text is
// UTF-8: whatever cuts text to a field's size cuts it between characters.
#pragma once

#include <cstddef>
#include <string_view>

namespace rt {

// The length of the longest start of `s` of at most `max` bytes that ends
// between two UTF-8 characters.  Bytes that are no UTF-8 are taken one by
// one, so text in another encoding is cut as before.
size_t Utf8Prefix(std::string_view s, size_t max);

// Whether `s` is well-formed UTF-8 (no stray continuation bytes, no
// overlong forms, no surrogates, nothing past U+10FFFF).
bool IsUtf8(std::string_view s);

}  // namespace rt
