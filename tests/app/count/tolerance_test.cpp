/*
 * Checks the decision whether a counted line lies outside the tolerances, and the rounding of a
 * difference's value on which part of that decision rests. A table gives each case its tolerances,
 * quantities, cost and expected answer; one parameterized test turns the texts into exact decimals
 * and runs through them. Amounts are written as text so that edges such as 12 against 12.01 are
 * not blurred by binary fractions.
 */
#include "app/count/tolerance.h"

#include <gtest/gtest.h>

#include <string>

namespace app::count {
namespace {

// A null pointer becomes a tolerance that is not set. Any other text must be a valid number,
// because the parse result is dereferenced unchecked.
std::optional<rt::Decimal> D(const char* text) {
  if (text == nullptr) return std::nullopt;
  return *rt::Decimal::Parse(text);
}

struct Case {
  const char* name;
  const char* quantity;  // nullptr: not set
  const char* percent;
  const char* value;
  const char* oldOnHand;
  const char* newOnHand;
  const char* cost;
  bool outside;
};

// Each tolerance alone, at and just past its edge, then together; lines
// with no difference, zero and negative Old On Hand, zero cost.
const Case kCases[] = {
    {"NoToleranceNoDifference", nullptr, nullptr, nullptr, "10", "10", "1", false},
    {"NoToleranceAnyDifference", nullptr, nullptr, nullptr, "10", "10.01", "0", true},
    {"QuantityAtItsEdge", "2", nullptr, nullptr, "10", "12", "5", false},
    {"QuantityPastItsEdge", "2", nullptr, nullptr, "10", "12.01", "5", true},
    {"QuantityCountsBothWays", "2", nullptr, nullptr, "10", "7.99", "5", true},
    {"QuantityZeroTakesAnyDifference", "0", nullptr, nullptr, "10", "10.01", "5", true},
    {"PercentAtItsEdge", nullptr, "10", nullptr, "50", "55", "1", false},
    {"PercentPastItsEdge", nullptr, "10", nullptr, "50", "55.01", "1", true},
    {"PercentOfNegativeOldUsesItsSize", nullptr, "10", nullptr, "-50", "-45", "1", false},
    {"PercentOfZeroOldTakesAnyDifference", nullptr, "10", nullptr, "0", "0.01", "1", true},
    {"PercentNoDifferenceOnZeroOld", nullptr, "10", nullptr, "0", "0", "1", false},
    {"ValueAtItsEdge", nullptr, nullptr, "100", "10", "20", "10", false},
    {"ValuePastItsEdge", nullptr, nullptr, "100", "10", "20", "10.001", true},
    {"ValueRoundedToCentsFirst", nullptr, nullptr, "100", "10", "20", "10.0004", false},
    {"ValueNegativeDifference", nullptr, nullptr, "100", "20", "10", "10.01", true},
    {"ValueZeroCostNeverBreaks", nullptr, nullptr, "0", "10", "99999.99", "0", false},
    {"TogetherWithinAll", "5", "20", "100", "50", "54", "10", false},
    {"TogetherQuantityBreaks", "3", "20", "100", "50", "54", "10", true},
    {"TogetherPercentBreaks", "5", "5", "100", "50", "54", "10", true},
    {"TogetherValueBreaks", "5", "20", "39.99", "50", "54", "10", true},
};

class ToleranceTest : public ::testing::TestWithParam<Case> {};

TEST_P(ToleranceTest, DecidesExactly) {
  const Case& c = GetParam();
  Tolerances t{D(c.quantity), D(c.percent), D(c.value)};
  // A line exactly on an edge is still within. For a value limit of 100, 10 x 10.001 = 100.01 is
  // outside, while 10 x 10.0004 = 100.004 is rounded to 100.00 first and is not. With several
  // tolerances set, breaking one is enough.
  EXPECT_EQ(OutsideTolerance(t, *D(c.oldOnHand), *D(c.newOnHand), *D(c.cost)), c.outside);
}

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Cases, ToleranceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ToleranceValue, RoundsHalfAwayFromZeroToCents) {
  EXPECT_EQ(ValueOfDifference(*D("0"), *D("1"), *D("0.005")).ToFixed(2), "0.01");
  EXPECT_EQ(ValueOfDifference(*D("1"), *D("0"), *D("0.005")).ToFixed(2), "-0.01");
  // 3 x 0.333 = 0.999: the product is rounded, not the cost, which would have given 0.99.
  EXPECT_EQ(ValueOfDifference(*D("0"), *D("3"), *D("0.333")).ToFixed(2), "1.00");
}

}  // namespace
}  // namespace app::count
