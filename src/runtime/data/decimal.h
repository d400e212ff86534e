// Exact decimal numbers: a signed integer count of units of 10^-places.
// Every DECIMAL field and every number an expression computes is a Decimal,
// so sums of money and quantities never pick up binary rounding.
//
// Range: up to 31 significant digits (the widest packed DECIMAL).  Results
// that would exceed it saturate at the largest magnitude and report
// overflow through Overflowed(); they never wrap.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

class Decimal {
 public:
  static constexpr int kMaxDigits = 31;
  static constexpr int kMaxPlaces = 31;
  // Places kept by a division whose operands do not decide them.
  static constexpr int kDivisionPlaces = 12;

  constexpr Decimal() = default;
  static Decimal FromInt(int64_t v);
  static Decimal FromUnits(__int128 units, int places);
  // Rounds half away from zero to `places`.
  static Decimal FromDouble(double v, int places);

  // Accepts optional blanks, a sign (leading '-' or '+', or a trailing '-'),
  // digits with at most one '.', and an optional exponent ("1.5e3").
  // Anything else is nullopt.
  static std::optional<Decimal> Parse(std::string_view text);
  // The leading numeric part of text after blanks, as the runtime reads
  // text into a number: "12.5kg" -> 12.5, "abc" -> 0, "" -> 0.
  static Decimal ParseLeading(std::string_view text);

  __int128 Units() const { return units_; }
  int Places() const { return places_; }
  bool IsZero() const { return units_ == 0; }
  bool IsNegative() const { return units_ < 0; }
  bool Overflowed() const { return overflow_; }

  // Same value at another number of places, rounded half away from zero.
  Decimal Rescaled(int places) const;
  // Drops trailing zero places (1.50 -> 1.5, 2.00 -> 2).
  Decimal Normalized() const;

  // Plain text without grouping: "-12.5", "0", "3.25".  Trailing zero places
  // are dropped; ToFixed keeps exactly `places` places.
  std::string ToString() const;
  std::string ToFixed(int places) const;
  double ToDouble() const;
  // Truncates toward zero; saturates at the int64 range.
  int64_t ToInt() const;

  Decimal operator-() const;
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  // Division by zero gives zero with Overflowed() set (the caller reports it).
  friend Decimal operator/(const Decimal& a, const Decimal& b);
  // Remainder with the sign of the dividend; modulo zero as division.
  friend Decimal operator%(const Decimal& a, const Decimal& b);

  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) {
    return (a <=> b) == std::strong_ordering::equal;
  }

 private:
  __int128 units_ = 0;
  int places_ = 0;
  bool overflow_ = false;
};

}  // namespace rt
