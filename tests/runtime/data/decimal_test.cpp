/*
 * Pins down the runtime's decimal type by its visible results: parsing, rounding, arithmetic,
 * comparison and conversion. Most cases go from text to a Decimal through a small helper, then
 * back to text, so a wrong digit shows up directly. Two rules run through the tests: a value holds
 * at most 31 digits, and a result that cannot be held is marked by a flag rather than by an error.
 * The tests share no state and can run in any order.
 */
#include "runtime/data/decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace rt {
namespace {

// For text that must parse. A bad literal is reported as a failure and the test goes on with zero,
// since gtest's ASSERT macros cannot be used in a function that returns a value.
Decimal D(const char* text) {
  auto d = Decimal::Parse(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(Decimal());
}

TEST(DecimalParse, AcceptedForms) {
  struct Case {
    const char* text;
    const char* plain;
  } cases[] = {
      {"0", "0"},           {"  12 ", "12"},       {"-12.50", "-12.5"},   {"+3.25", "3.25"},
      {"12.5-", "-12.5"},   {"- 7", "-7"},         {".5", "0.5"},         {"5.", "5"},
      {"1.5e3", "1500"},    {"1.5E-2", "0.015"},   {"-0", "0"},           {"000123.4500", "123.45"},
      {"0.000001", "0.000001"},
      {"9999999999999999999999999999999", "9999999999999999999999999999999"},
  };
  for (const auto& c : cases) {
    auto d = Decimal::Parse(c.text);
    // Must stop the test here: the next lines dereference d.
    ASSERT_TRUE(d.has_value()) << c.text;
    EXPECT_EQ(d->ToString(), c.plain) << c.text;
    EXPECT_FALSE(d->Overflowed()) << c.text;
  }
}

TEST(DecimalParse, RejectsAnythingElse) {
  for (const char* bad : {"", "  ", "-", ".", "abc", "12abc", "1.2.3", "1e", "1e+", "--1", "1 2",
                          "-1-", "1,5"}) {
    EXPECT_FALSE(Decimal::Parse(bad).has_value()) << bad;
  }
}

TEST(DecimalParse, LeadingNumericPart) {
  struct Case {
    const char* text;
    const char* plain;
  } cases[] = {{"12.5kg", "12.5"}, {"abc", "0"},     {"", "0"},        {"  -3 apples", "-3"},
               {"7e2x", "700"},    {"7ex", "7"},     {"1.2.3", "1.2"}, {"-", "0"}};
  // An exponent counts only when digits follow it: "7e2x" reads as 700, but "7ex" stops before the
  // e and gives 7. With no leading number the result is zero, where Parse would refuse the text.
  for (const auto& c : cases) EXPECT_EQ(Decimal::ParseLeading(c.text).ToString(), c.plain) << c.text;
}

TEST(DecimalParse, TooManyDigitsSaturatesOrRounds) {
  // 32 integer digits cannot be held.
  Decimal big = D("12345678901234567890123456789012");
  EXPECT_TRUE(big.Overflowed());
  EXPECT_EQ(big.ToString(), std::string(31, '9'));
  EXPECT_TRUE(D("-1e40").Overflowed());
  EXPECT_TRUE(D("-1e40").IsNegative());
  // Places beyond 31 are rounded away, not an error.
  Decimal tiny = D("0.00000000000000000000000000000000049");
  EXPECT_FALSE(tiny.Overflowed());
  EXPECT_TRUE(tiny.IsZero());
  // Integer digits win over places when both do not fit.
  Decimal mixed = D("1234567890123456789012345678.123456");
  EXPECT_FALSE(mixed.Overflowed());
  // 28 integer digits leave room for 31 - 28 = 3 places, so .123456 becomes .123.
  EXPECT_EQ(mixed.ToString(), "1234567890123456789012345678.123");
}

TEST(DecimalRounding, HalfAwayFromZero) {
  struct Case {
    const char* in;
    int places;
    const char* out;
  } cases[] = {{"2.345", 2, "2.35"}, {"-2.345", 2, "-2.35"}, {"2.344", 2, "2.34"},
               {"0.5", 0, "1"},      {"-0.5", 0, "-1"},      {"-0.4", 0, "0"},
               {"9.995", 2, "10.00"}, {"1.5", 3, "1.500"},
               // Either side of what 64 bits hold, in units.
               {"184467440737095516.15", 2, "184467440737095516.15"},
               {"-184467440737095516.16", 2, "-184467440737095516.16"},
               {"18446744073709551616", 0, "18446744073709551616"},
               // Rounding either side of 64-bit units (a path of its own).
               {"922337203685477.5807", 2, "922337203685477.58"},
               {"-922337203685477.5808", 2, "-922337203685477.58"},
               {"922337203685477.5850", 2, "922337203685477.59"},
               {"-922337203685477.5850", 2, "-922337203685477.59"},
               {"-92233720368547.7550", 2, "-92233720368547.76"},
               {"0.0000000000000000005", 18, "0.000000000000000001"}};
  // ToFixed pads as well as rounds (1.5 at 3 places is 1.500), and a carry may add an integer
  // digit: 9.995 becomes 10.00.
  for (const auto& c : cases) EXPECT_EQ(D(c.in).ToFixed(c.places), c.out) << c.in;
  EXPECT_EQ(D("-0.004").ToFixed(2), "0.00");  // no negative zero
  // The double nearest to 1.005 lies slightly below it, so rounding its exact binary value would
  // give 1.00.
  EXPECT_EQ(Decimal::FromDouble(1.005, 2).ToString(), "1.01");
  EXPECT_EQ(Decimal::FromDouble(-2.5, 0).ToString(), "-3");
  EXPECT_TRUE(Decimal::FromDouble(1.0 / 0.0, 2).Overflowed());
}

TEST(DecimalArithmetic, ExactResults) {
  EXPECT_EQ((D("0.1") + D("0.2")).ToString(), "0.3");
  EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
  EXPECT_EQ((D("10") - D("0.01")).ToString(), "9.99");
  EXPECT_EQ((D("1.25") * D("-0.2")).ToString(), "-0.25");
  // A quotient that does not end is rounded at 12 places, hence the final 7 for 2/3 below.
  EXPECT_EQ((D("1") / D("3")).ToString(), "0.333333333333");
  EXPECT_EQ((D("2") / D("3")).ToString(), "0.666666666667");
  EXPECT_EQ((D("-7.5") / D("2.5")).ToString(), "-3");
  EXPECT_EQ((D("1") / D("0.000001")).ToString(), "1000000");
  EXPECT_EQ((D("7") % D("3")).ToString(), "1");
  // The remainder takes the sign of the dividend: -7 = -2 * 3 - 1.
  EXPECT_EQ((D("-7") % D("3")).ToString(), "-1");
  EXPECT_EQ((D("7.5") % D("2")).ToString(), "1.5");
  EXPECT_EQ((-D("4.20")).ToString(), "-4.2");
  // Products of factors either side of 10^18 units.
  EXPECT_EQ((D("1000000000000000000") * D("-9.99")).ToString(), "-9990000000000000000");
  EXPECT_EQ((D("1000000000000000001") * D("100000000000")).ToString(), "100000000000000000100000000000");
  EXPECT_TRUE((D("1000000000000000000") * D("1000000000000000000")).Overflowed());
  // 31 digits: the sum keeps the places that fit, rounded.
  EXPECT_EQ((D("0.999999999999999999") + D("1000000000000000000")).ToString(), "1000000000000000001");
  // Large operands whose places do not all fit keep the integer part.
  Decimal a = D("123456789012345678901.123456789");
  Decimal p = a * D("1000000000.5");
  EXPECT_FALSE(p.Overflowed());
  // The product is about 1.2e29, far above the 64-bit range, so ToInt clamps.
  EXPECT_EQ(p.ToInt(), INT64_MAX);
  // The .5 in the factor shows in these digits: without it they would be 123456789012.
  EXPECT_EQ(p.ToFixed(0).substr(0, 12), "123456789074");
}

TEST(DecimalArithmetic, OverflowSaturatesAndSticks) {
  Decimal max = D(std::string(31, '9').c_str());
  Decimal sum = max + D("1");
  EXPECT_TRUE(sum.Overflowed());
  // Equality looks at the value alone: sum carries the overflow flag and max does not.
  EXPECT_EQ(sum, max);
  Decimal prod = -max * D("10");
  EXPECT_TRUE(prod.Overflowed());
  EXPECT_EQ(prod, -max);
  EXPECT_TRUE((sum - max).Overflowed());  // the flag survives later arithmetic
  Decimal q = D("5") / D("0");
  EXPECT_TRUE(q.Overflowed());
  // Division by zero gives a flagged zero, not the saturated maximum.
  EXPECT_TRUE(q.IsZero());
  EXPECT_TRUE((D("5") % D("0.00")).Overflowed());
  EXPECT_FALSE((D("5") / D("2")).Overflowed());
}

TEST(DecimalCompare, AcrossPlaces) {
  EXPECT_EQ(D("1.50"), D("1.5"));
  EXPECT_LT(D("-2"), D("-1.999"));
  EXPECT_LT(D("0.0000001"), D("0.000001"));
  // Bringing both to the same number of places would take about 60 digits, so the comparison
  // cannot rely on rescaling within 31.
  EXPECT_GT(D("1000000000000000000000000000000"), D("0.0000000000000000000000000000001"));
  EXPECT_LT(D("-0.5"), D("0"));
}

TEST(DecimalConvert, IntAndDouble) {
  // ToInt cuts the fraction off towards zero; rounding would give -13.
  EXPECT_EQ(D("-12.99").ToInt(), -12);
  EXPECT_EQ(D("1e25").ToInt(), INT64_MAX);
  EXPECT_EQ(D("-1e25").ToInt(), INT64_MIN);
  EXPECT_DOUBLE_EQ(D("-12.25").ToDouble(), -12.25);
  // INT64_MIN has no positive counterpart in 64 bits, so negating it there to get the digits would
  // overflow.
  EXPECT_EQ(Decimal::FromInt(INT64_MIN).ToString(), "-9223372036854775808");
  EXPECT_EQ(D("1.5").Rescaled(4).Places(), 4);
  EXPECT_EQ(D("1.500").Normalized().Places(), 1);
}

}  // namespace
}  // namespace rt
