#include "runtime/data/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace rt {

namespace {

using i128 = __int128;

constexpr i128 Pow10(int n) {
  i128 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

constexpr i128 kPow10[39] = {
    Pow10(0),  Pow10(1),  Pow10(2),  Pow10(3),  Pow10(4),  Pow10(5),  Pow10(6),  Pow10(7),
    Pow10(8),  Pow10(9),  Pow10(10), Pow10(11), Pow10(12), Pow10(13), Pow10(14), Pow10(15),
    Pow10(16), Pow10(17), Pow10(18), Pow10(19), Pow10(20), Pow10(21), Pow10(22), Pow10(23),
    Pow10(24), Pow10(25), Pow10(26), Pow10(27), Pow10(28), Pow10(29), Pow10(30), Pow10(31),
    Pow10(32), Pow10(33), Pow10(34), Pow10(35), Pow10(36), Pow10(37), Pow10(38)};

// The largest magnitude a Decimal holds: 31 nines.
constexpr i128 kMaxUnits = kPow10[Decimal::kMaxDigits] - 1;
// Intermediates stay below this so that a sum of two never wraps.
constexpr i128 kSafeUnits = kPow10[37];

i128 Abs(i128 v) { return v < 0 ? -v : v; }

constexpr i128 kInt64Min = std::numeric_limits<int64_t>::min();
constexpr i128 kInt64Max = std::numeric_limits<int64_t>::max();

// Divides by 10^n, rounding half away from zero.
i128 DropPlaces(i128 u, int n) {
  if (n <= 0) return u;
  if (n > 38) return 0;
  // Nearly every value fits 64 bits, where the division is one instruction
  // rather than a call (a report rounds a million products).
  if (n <= 18 && u >= kInt64Min && u <= kInt64Max) {
    const auto v = static_cast<int64_t>(u);
    const auto d = static_cast<int64_t>(kPow10[n]);
    int64_t q = v / d, r = v % d;
    if ((r < 0 ? -r : r) >= d - (r < 0 ? -r : r)) q += v < 0 ? -1 : 1;  // |r| * 2 >= d
    return q;
  }
  i128 d = kPow10[n];
  i128 q = u / d;
  i128 r = u % d;
  if (Abs(r) * 2 >= d) q += (u < 0 ? -1 : 1);
  return q;
}

// Multiplies by 10^n; false when the result would leave the safe range.
bool AddPlaces(i128 u, int n, i128* out) {
  if (n <= 0) {
    *out = u;
    return true;
  }
  if (n > 37) {
    *out = 0;
    return u == 0;
  }
  // Below 10^18 times 10^18 or less stays below kSafeUnits: no division.
  const bool small = n <= 18 && Abs(u) <= kPow10[18];
  if (!small && Abs(u) > kSafeUnits / kPow10[n]) return false;
  *out = u * kPow10[n];
  return true;
}

}  // namespace

Decimal Decimal::FromInt(int64_t v) {
  Decimal d;
  d.units_ = v;
  return d;
}

Decimal Decimal::FromUnits(__int128 units, int places) {
  Decimal d;
  if (places < 0) {
    i128 scaled;
    if (AddPlaces(units, -places, &scaled)) {
      units = scaled;
    } else {
      units = units < 0 ? -kMaxUnits - 1 : kMaxUnits + 1;  // saturated below
    }
    places = 0;
  }
  // Round once, by as many places as needed: rounding place by place would
  // round twice (0.1245 -> 0.125 -> 0.13).
  int drop = places > kMaxPlaces ? places - kMaxPlaces : 0;
  while (drop < places && Decimal::kMaxDigits + drop <= 38 &&
         Abs(units) >= kPow10[Decimal::kMaxDigits + drop])
    ++drop;
  units = DropPlaces(units, drop);
  places -= drop;
  if (Abs(units) > kMaxUnits && places > 0) {  // rounded up to 10^31
    units /= 10;
    --places;
  }
  if (Abs(units) > kMaxUnits) {
    d.units_ = units < 0 ? -kMaxUnits : kMaxUnits;
    d.places_ = 0;
    d.overflow_ = true;
    return d;
  }
  d.units_ = units;
  d.places_ = places;
  return d;
}

Decimal Decimal::FromDouble(double v, int places) {
  if (!std::isfinite(v)) {
    Decimal d;
    d.overflow_ = true;
    return d;
  }
  // The shortest text that reads back as v is what the user meant: 1.005
  // is "1.005", not 1.00499999999999989...
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::optional<Decimal> p = Parse(std::string_view(buf, res.ptr - buf));
  if (!p) return Decimal();
  return p->Rescaled(places);
}

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  size_t i = 0, n = text.size();
  auto skipBlanks = [&] {
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  skipBlanks();
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
    skipBlanks();
  }
  i128 units = 0;
  int sig = 0;         // significant digits kept in units
  int places = 0;      // digits after the point kept in units
  int dropped = 0;     // integer digits that did not fit (become exponent)
  int roundDigit = -1; // first fraction digit that did not fit
  bool anyDigit = false, point = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    anyDigit = true;
    int dig = c - '0';
    if (sig == 0 && dig == 0) {
      if (point) ++places;
      continue;
    }
    if (sig < 38) {
      units = units * 10 + dig;
      ++sig;
      if (point) ++places;
    } else if (point) {
      if (roundDigit < 0) roundDigit = dig;
    } else {
      ++dropped;
    }
  }
  if (!anyDigit) return std::nullopt;
  int exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    bool expNeg = false;
    if (j < n && (text[j] == '-' || text[j] == '+')) {
      expNeg = text[j] == '-';
      ++j;
    }
    if (j >= n || text[j] < '0' || text[j] > '9') return std::nullopt;
    while (j < n && text[j] >= '0' && text[j] <= '9') {
      if (exponent < 10000) exponent = exponent * 10 + (text[j] - '0');
      ++j;
    }
    if (expNeg) exponent = -exponent;
    i = j;
  }
  skipBlanks();
  if (i < n && text[i] == '-' && !negative) {
    negative = true;
    ++i;
    skipBlanks();
  }
  if (i != n) return std::nullopt;
  if (roundDigit >= 5) units += 1;
  int scale = places - dropped - exponent;
  if (units == 0) return Decimal();
  if (negative) units = -units;
  // Places far beyond what can be kept round to zero.
  if (scale > kMaxPlaces + 38) return Decimal();
  if (scale < -38) {
    Decimal d = FromUnits(negative ? -kMaxUnits - 1 : kMaxUnits + 1, 0);
    return d;
  }
  return FromUnits(units, scale);
}

Decimal Decimal::ParseLeading(std::string_view text) {
  if (auto d = Parse(text)) return *d;
  size_t i = 0, n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t start = i;
  if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
  bool digits = false, point = false;
  for (; i < n; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return Decimal();
  size_t end = i;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (text[j] == '-' || text[j] == '+')) ++j;
    if (j < n && text[j] >= '0' && text[j] <= '9') {
      while (j < n && text[j] >= '0' && text[j] <= '9') ++j;
      end = j;
    }
  }
  auto d = Parse(text.substr(start, end - start));
  return d ? *d : Decimal();
}

Decimal Decimal::Rescaled(int places) const {
  if (places < 0) places = 0;
  if (places > kMaxPlaces) places = kMaxPlaces;
  Decimal d;
  d.overflow_ = overflow_;
  if (places <= places_) {
    d.units_ = DropPlaces(units_, places_ - places);
    d.places_ = places;
    return d;
  }
  i128 scaled;
  if (!AddPlaces(units_, places - places_, &scaled) || Abs(scaled) > kMaxUnits) {
    // The value is kept; only the extra places cannot be represented.
    Decimal keep = *this;
    return keep;
  }
  d.units_ = scaled;
  d.places_ = places;
  return d;
}

Decimal Decimal::Normalized() const {
  Decimal d = *this;
  while (d.places_ > 0 && d.units_ % 10 == 0) {
    d.units_ /= 10;
    --d.places_;
  }
  return d;
}

std::string Decimal::ToFixed(int places) const {
  if (places < 0) places = 0;
  Decimal r = Rescaled(places);
  i128 u = Abs(r.units_);
  // Least significant first; a value that fits 64 bits (nearly all) is
  // divided in 64 bits, which a million fields of an export feel.
  char digits[48];
  int n = 0;
  if (u <= static_cast<i128>(UINT64_MAX)) {
    for (auto v = static_cast<uint64_t>(u); v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
  } else {
    for (; u > 0; u /= 10) digits[n++] = static_cast<char>('0' + static_cast<int>(u % 10));
  }
  // Rescaled keeps fewer places only when more do not fit; pad with zeros.
  int have = r.places_;
  while (n <= have) digits[n++] = '0';
  std::string out;
  out.reserve(static_cast<size_t>(n + 2 + places - have));
  if (r.units_ < 0) out.push_back('-');
  for (int k = n; k-- > have;) out.push_back(digits[k]);
  if (places > 0) {
    out.push_back('.');
    for (int k = have - 1; k >= 0; --k) out.push_back(digits[k]);
    out.append(static_cast<size_t>(places - have), '0');
  }
  return out;
}

std::string Decimal::ToString() const {
  Decimal n = Normalized();
  return n.ToFixed(n.places_);
}

// from_chars, unlike strtod, ignores the locale's decimal separator.
double Decimal::ToDouble() const {
  std::string text = ToFixed(places_);
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

int64_t Decimal::ToInt() const {
  i128 q = places_ > 0 ? units_ / kPow10[places_] : units_;
  if (q > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
  if (q < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(q);
}

Decimal Decimal::operator-() const {
  Decimal d = *this;
  d.units_ = -units_;
  return d;
}

namespace {

// Brings a and b to common places.  When one would leave the safe range,
// the common places are lowered and the other operand is rounded instead.
int Align(const Decimal& a, const Decimal& b, i128* ua, i128* ub) {
  int p = std::max(a.Places(), b.Places());
  for (;; --p) {
    i128 x = 0, y = 0;
    bool okA = a.Places() >= p ? (x = DropPlaces(a.Units(), a.Places() - p), true)
                               : AddPlaces(a.Units(), p - a.Places(), &x);
    bool okB = b.Places() >= p ? (y = DropPlaces(b.Units(), b.Places() - p), true)
                               : AddPlaces(b.Units(), p - b.Places(), &y);
    if ((okA && okB) || p == 0) {
      *ua = x;
      *ub = y;
      return p;
    }
  }
}

}  // namespace

Decimal operator+(const Decimal& a, const Decimal& b) {
  i128 x, y;
  int p = Align(a, b, &x, &y);
  Decimal r = Decimal::FromUnits(x + y, p);
  r.overflow_ = r.overflow_ || a.overflow_ || b.overflow_;
  return r;
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal operator*(const Decimal& a, const Decimal& b) {
  i128 x = a.Units(), y = b.Units();
  int px = a.Places(), py = b.Places();
  // Give up places of the finer operand until the product fits; the places
  // are counted first and rounded away once.
  int dx = 0, dy = 0;
  // Two factors below 10^18 have a product below kSafeUnits.
  const bool small = Abs(x) <= kPow10[18] && Abs(y) <= kPow10[18];
  auto fits = [&] {
    if (small && dx == 0 && dy == 0) return true;
    i128 a2 = DropPlaces(x, dx), b2 = DropPlaces(y, dy);
    return a2 == 0 || b2 == 0 || Abs(a2) <= kSafeUnits / Abs(b2);
  };
  while (!fits()) {
    if (px - dx == 0 && py - dy == 0) {
      Decimal r = Decimal::FromUnits((x < 0) != (y < 0) ? -kMaxUnits - 1 : kMaxUnits + 1, 0);
      r.overflow_ = true;
      return r;
    }
    if (px - dx >= py - dy) {
      ++dx;
    } else {
      ++dy;
    }
  }
  x = DropPlaces(x, dx);
  y = DropPlaces(y, dy);
  px -= dx;
  py -= dy;
  Decimal r = Decimal::FromUnits(x * y, px + py);
  r.overflow_ = r.overflow_ || a.overflow_ || b.overflow_;
  return r;
}

Decimal operator/(const Decimal& a, const Decimal& b) {
  if (b.IsZero()) {
    Decimal z;
    z.overflow_ = true;
    return z;
  }
  // a/b = (ua/ub) * 10^(pb-pa).  Long division of the units, one digit at a
  // time, keeps every intermediate below |ub| * 10.
  int places = std::max({Decimal::kDivisionPlaces, a.Places(), b.Places()});
  int frac = places - a.Places() + b.Places();  // digits of ua/ub to produce
  i128 num = Abs(a.Units()), den = Abs(b.Units());
  i128 q = num / den, rem = num % den;
  int produced = 0;
  for (; produced < frac && q <= kSafeUnits / 10; ++produced) {
    rem *= 10;
    q = q * 10 + rem / den;
    rem %= den;
  }
  if (rem * 2 >= den) q += 1;
  bool negative = (a.Units() < 0) != (b.Units() < 0);
  Decimal r = Decimal::FromUnits(negative ? -q : q, produced + a.Places() - b.Places());
  r.overflow_ = r.overflow_ || a.overflow_ || b.overflow_;
  return r;
}

Decimal operator%(const Decimal& a, const Decimal& b) {
  if (b.IsZero()) {
    Decimal z;
    z.overflow_ = true;
    return z;
  }
  i128 x, y;
  int p = Align(a, b, &x, &y);
  if (y == 0) {
    Decimal z;
    z.overflow_ = true;
    return z;
  }
  Decimal r = Decimal::FromUnits(x % y, p);
  r.overflow_ = r.overflow_ || a.overflow_ || b.overflow_;
  return r;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  bool na = a.Units() < 0, nb = b.Units() < 0;
  if (a.Units() == 0 && b.Units() == 0) return std::strong_ordering::equal;
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  // Integer parts first, then fractions at common places: neither step can
  // overflow because a fraction is below 10^places <= 10^31.
  i128 ia = a.Units() / kPow10[a.Places()], fa = a.Units() % kPow10[a.Places()];
  i128 ib = b.Units() / kPow10[b.Places()], fb = b.Units() % kPow10[b.Places()];
  if (ia != ib) return ia < ib ? std::strong_ordering::less : std::strong_ordering::greater;
  int p = std::max(a.Places(), b.Places());
  fa *= kPow10[p - a.Places()];
  fb *= kPow10[p - b.Places()];
  if (fa == fb) return std::strong_ordering::equal;
  return fa < fb ? std::strong_ordering::less : std::strong_ordering::greater;
}

}  // namespace rt
