#include "runtime/data/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace rt {
namespace {

TEST(Utf8Test, APrefixNeverEndsInsideACharacter) {
  struct Case {
    const char* text;
    size_t max;
    size_t kept;
  } cases[] = {
      {"abc", 5, 3},
      {"abc", 2, 2},
      {"x\xC3\xA9", 2, 1},              // e-acute would be cut: it goes whole
      {"x\xC3\xA9y", 3, 3},
      {"\xE2\x82\xAC\xE2\x82\xAC", 4, 3},  // two euro signs, four bytes of room
      {"\xE2\x82\xAC", 2, 0},
      {"\xF0\x9F\x98\x80z", 3, 0},       // a four-byte character
      {"\xF0\x9F\x98\x80z", 4, 4},
      {"Caf\xE9 au lait", 4, 4},        // Latin-1 is cut byte by byte, as before
      {"ab\x80\x80\x80\x80", 3, 3},     // stray continuation bytes likewise
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8Prefix(c.text, c.max), c.kept) << c.text << " in " << c.max;
}

TEST(Utf8Test, TellsUtf8FromOtherText) {
  for (const char* good : {"", "plain", "M\xC3\xBCller", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"})
    EXPECT_TRUE(IsUtf8(good)) << good;
  for (const char* bad : {"Caf\xE9", "\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                          "\xF5\x80\x80\x80", "\xE2\x82"})
    EXPECT_FALSE(IsUtf8(bad)) << bad;
}

}  // namespace
}  // namespace rt
