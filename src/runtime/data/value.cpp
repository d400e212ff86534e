/*
 * Converts a value between text and number on demand and orders two values. CompareValues tries
 * the numeric reading of both sides first and hands over to CompareText when either side has none.
 */
#include "runtime/data/value.h"

namespace rt {

std::string Value::Text() const {
  if (const auto* s = std::get_if<std::string>(&v_)) return *s;
  return std::get<Decimal>(v_).ToString();
}

Decimal Value::Number() const {
  if (const auto* d = std::get_if<Decimal>(&v_)) return *d;
  return Decimal::ParseLeading(std::get<std::string>(v_));
}

bool Value::Truthy() const {
  if (const auto* d = std::get_if<Decimal>(&v_)) return !d->IsZero();
  // Text is tested for non-blank characters, not for its numeric value, so the text "0" is true
  // while the number 0 is false.
  return std::get<std::string>(v_).find_first_not_of(' ') != std::string::npos;
}

namespace {

std::string_view TrimTrailing(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

unsigned char Fold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

}  // namespace

int CompareText(std::string_view a, std::string_view b, bool noCase) {
  a = TrimTrailing(a);
  b = TrimTrailing(b);
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (noCase) {
      x = Fold(x);
      y = Fold(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  // The common part is equal, so the shorter text sorts first: "AB" before "ABC".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int CompareValues(const Value& a, const Value& b, bool noCase) {
  std::optional<Decimal> x, y;
  x = a.IsNumber() ? a.Number() : Decimal::Parse(a.Text());
  // Both sides must be numeric: "10" against "9" gives 1, but "10" against "9a" compares as text
  // and gives -1.
  if (x) y = b.IsNumber() ? b.Number() : Decimal::Parse(b.Text());
  if (x && y) {
    auto c = *x <=> *y;
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return CompareText(a.Text(), b.Text(), noCase);
}

}  // namespace rt
