#include "runtime/data/value.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

Value N(const char* text) { return Value(*Decimal::Parse(text)); }

TEST(Value, ConversionsBothWays) {
  EXPECT_EQ(N("12.50").Text(), "12.5");
  EXPECT_EQ(Value("12abc").Number(), Decimal::FromInt(12));
  EXPECT_EQ(Value("abc").Number(), Decimal());
  EXPECT_EQ(Value("").Number(), Decimal());
  EXPECT_EQ(Value(" -1.5 ").Number().ToString(), "-1.5");
  EXPECT_TRUE(Value("x").IsText());
  EXPECT_TRUE(Value::Int(3).IsNumber());
}

TEST(Value, Truthy) {
  EXPECT_FALSE(Value("").Truthy());
  EXPECT_FALSE(Value("   ").Truthy());
  EXPECT_TRUE(Value(" a").Truthy());
  EXPECT_TRUE(Value("0").Truthy());  // text is judged as text
  EXPECT_FALSE(N("0.00").Truthy());
  EXPECT_TRUE(N("-0.01").Truthy());
}

TEST(CompareValues, Rules) {
  struct Case {
    Value a, b;
    bool noCase;
    int expect;
  } cases[] = {
      // Numbers, and text that is wholly a number, compare numerically.
      {N("9"), N("10"), false, -1},
      {Value("9"), N("10"), false, -1},
      {Value(" 10.0 "), N("10"), false, 0},
      {Value("9"), Value("10"), false, -1},
      // Otherwise as text: trailing blanks do not count, leading ones do.
      {Value("9a"), N("10"), false, 1},
      {Value("abc  "), Value("abc"), false, 0},
      {Value(" abc"), Value("abc"), false, -1},
      {Value("ab"), Value("abc"), false, -1},
      {Value(""), Value("   "), false, 0},
      // Case folding is ASCII only and optional.
      {Value("ABC"), Value("abc"), false, -1},
      {Value("ABC"), Value("abc"), true, 0},
      {Value("a_"), Value("aZ"), true, -1},  // folds to lower case: '_' < 'z'
      {Value("\xC4"), Value("\xE4"), true, -1},
      // Bytes above 127 sort after ASCII.
      {Value("\xE4"), Value("z"), false, 1},
  };
  for (const auto& c : cases) {
    int got = CompareValues(c.a, c.b, c.noCase);
    EXPECT_EQ((got > 0) - (got < 0), c.expect) << "'" << c.a.Text() << "' vs '" << c.b.Text() << "'";
    int back = CompareValues(c.b, c.a, c.noCase);
    EXPECT_EQ((back > 0) - (back < 0), -c.expect) << "reversed '" << c.a.Text() << "'";
  }
}

}  // namespace
}  // namespace rt
