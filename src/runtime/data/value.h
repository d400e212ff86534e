// An owned value: text or an exact number.  What EVALUATE returns, what a
// queue key compares, what flows between any-value references of different
// types.
#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/data/decimal.h"

namespace rt {

class Value {
 public:
  Value() : v_(std::string()) {}
  Value(std::string text) : v_(std::move(text)) {}
  Value(std::string_view text) : v_(std::string(text)) {}
  Value(const char* text) : v_(std::string(text)) {}
  Value(Decimal number) : v_(number) {}
  static Value Int(int64_t v) { return Value(Decimal::FromInt(v)); }

  bool IsText() const { return std::holds_alternative<std::string>(v_); }
  bool IsNumber() const { return !IsText(); }

  // Conversions follow the runtime's rules: a number as text is its plain
  // form (Decimal::ToString); text as a number is its leading numeric part
  // after blanks ("12abc" -> 12, "abc" -> 0, "" -> 0).
  std::string Text() const;
  Decimal Number() const;
  // Text: not blank; number: not zero.
  bool Truthy() const;

 private:
  std::variant<std::string, Decimal> v_;
};

// Compares as the runtime does: if each is a number or a text that reads
// fully as one (Decimal::Parse), numerically ("9" < " 10.0 "); otherwise as
// text with trailing blanks ignored (case-insensitively when noCase).
// Returns <0, 0 or >0.
int CompareValues(const Value& a, const Value& b, bool noCase = false);

// The text half of the rule: trailing blanks ignored, bytes compared
// unsigned; noCase folds ASCII letters only (to lower case, as the keyed
// files collate).  Returns <0, 0 or >0.
int CompareText(std::string_view a, std::string_view b, bool noCase = false);

}  // namespace rt
