/*
 * Computes the built-in functions from argument values that are already evaluated. CallFunction
 * selects the function, converts the arguments to text or numbers and passes absent optional ones
 * as null pointers, for which the helpers put in defaults. Required arguments are read without
 * looking at n, so the caller must supply them.
 */
#include "runtime/data/expr/functions.h"

#include <string>

namespace rt {
namespace {

// A length argument beyond this is cut to it, so that LEFT('', 1e9) cannot
// ask for a gigabyte.
constexpr int64_t kMaxPadTo = 4096;

// Clamps to 0..kMaxPadTo: -3 becomes 0 and 5000 becomes 4096.
int64_t LengthArg(const Value& v) {
  int64_t n = v.Number().ToInt();
  if (n < 0) return 0;
  return n > kMaxPadTo ? kMaxPadTo : n;
}

__int128 Pow10(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Integer division drops the fraction toward zero: -2.75 is -275 units with 2 places, and -275 /
// 100 gives -2.
Decimal Truncated(const Decimal& d) {
  return Decimal::FromUnits(d.Units() / Pow10(d.Places()), 0);
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

std::string Clip(std::string s) {
  size_t n = s.find_last_not_of(' ');
  s.resize(n == std::string::npos ? 0 : n + 1);
  return s;
}

// Without a width the size stays the same, so "  AB" becomes "AB  "; with width 1 it becomes "A".
// An all-blank text has nothing to move and yields only padding.
std::string Left(const std::string& s, const Value* width) {
  size_t lead = s.find_first_not_of(' ');
  if (lead == std::string::npos) lead = s.size();
  std::string r = s.substr(lead);
  size_t n = width ? static_cast<size_t>(LengthArg(*width)) : s.size();
  r.resize(n, ' ');
  return r;
}

std::string Right(const std::string& s, const Value* width) {
  std::string body = Clip(s);
  size_t n = width ? static_cast<size_t>(LengthArg(*width)) : s.size();
  // A text too long for the width loses its right end: "ABCD" in width 2 gives "AB".
  if (body.size() >= n) return body.substr(0, n);
  return std::string(n - body.size(), ' ') + body;
}

std::string Sub(const std::string& s, const Value& startArg, const Value* lenArg) {
  int64_t size = static_cast<int64_t>(s.size());
  int64_t start = startArg.Number().ToInt();
  // Counts from the end: in a text of 6, -2 becomes 5, the last character but one.
  if (start < 0) start = size + start + 1;
  int64_t len = lenArg ? lenArg->Number().ToInt() : size;
  if (start < 1) {
    // Positions before the text use up length: SUB('ABC', 0, 2) has one such position, so len
    // drops to 1 and the result is "A".
    len -= 1 - start;
    start = 1;
  }
  if (len <= 0 || start > size) return std::string();
  // Comparing with what is left, instead of adding start and len, keeps a huge len from
  // overflowing.
  if (len > size - start + 1) len = size - start + 1;
  return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(len));
}

int64_t InString(const std::string& sub, const std::string& s, const Value* stepArg,
                 const Value* startArg) {
  int64_t m = static_cast<int64_t>(sub.size());
  int64_t size = static_cast<int64_t>(s.size());
  if (m == 0 || m > size) return 0;
  int64_t step = stepArg ? stepArg->Number().ToInt() : 1;
  if (step == 0) step = 1;
  int64_t last = size - m + 1;  // last position where sub fits
  int64_t p = startArg ? startArg->Number().ToInt() : (step > 0 ? 1 : last);
  if (step > 0 && p < 1) p = 1;
  if (step < 0 && p > last) p = last;
  int64_t stride = step < 0 ? -step : step;
  // Only every step-th position is tried. Looking for "CD" in "ABCDEF" with step 2 tests 1, then
  // 3, and returns (3 - 1) / 2 + 1 = 2; step 3 tests 1 and 4 and returns 0. A negative step walks
  // down from the right, but numbers its hits from the left too.
  for (; p >= 1 && p <= last; p += step) {
    if (s.compare(static_cast<size_t>(p - 1), static_cast<size_t>(m), sub) == 0)
      return (p - 1) / stride + 1;
  }
  return 0;
}

Decimal Round(const Decimal& x, const Value* stepArg) {
  Decimal step = stepArg ? stepArg->Number() : Decimal::FromInt(1);
  // A zero step leaves x as it is and keeps the division below from dividing by zero.
  if (step.IsZero()) return x;
  if (step.IsNegative()) step = -step;
  // Counts whole steps, then scales back: 13 with step 5 gives 2.6, rounded to 3, so 15.
  Decimal q = (x / step).Rescaled(0);
  return (q * step).Normalized();
}

}  // namespace

Value CallFunction(ExprFunc f, const Value* args, size_t n) {
  const Value* second = n > 1 ? &args[1] : nullptr;
  const Value* third = n > 2 ? &args[2] : nullptr;
  const Value* fourth = n > 3 ? &args[3] : nullptr;
  switch (f) {
    case ExprFunc::Upper: return Value(Upper(args[0].Text()));
    case ExprFunc::Lower: return Value(Lower(args[0].Text()));
    case ExprFunc::Clip: return Value(Clip(args[0].Text()));
    case ExprFunc::Left: return Value(Left(args[0].Text(), second));
    case ExprFunc::Right: return Value(Right(args[0].Text(), second));
    case ExprFunc::Sub: return Value(Sub(args[0].Text(), args[1], third));
    case ExprFunc::InString:
      return Value::Int(InString(args[0].Text(), args[1].Text(), third, fourth));
    case ExprFunc::Len: return Value::Int(static_cast<int64_t>(args[0].Text().size()));
    case ExprFunc::Abs: {
      Decimal d = args[0].Number();
      return Value(d.IsNegative() ? -d : d);
    }
    case ExprFunc::Int: return Value(Truncated(args[0].Number()));
    case ExprFunc::Round: return Value(Round(args[0].Number(), second));
    case ExprFunc::Val: {
      std::string s = args[0].Text();
      // The cast keeps bytes above 127 positive where char is signed. An empty text gives 0.
      return Value::Int(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
    }
    case ExprFunc::Chr:
      // Only the low eight bits count, so 321 gives the same character as 65.
      return Value(std::string(1, static_cast<char>(args[0].Number().ToInt() & 0xFF)));
    case ExprFunc::Numeric:
      return Value::Int(args[0].IsNumber() || Decimal::Parse(args[0].Text()) ? 1 : 0);
  }
  return Value();
}

}  // namespace rt
