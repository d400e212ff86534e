#include "runtime/ui/format/picture.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <mutex>
#include <optional>

#include "runtime/data/utf8.h"
#include "runtime/ui/format/date_forms.h"

namespace rt {
namespace {

// Widths beyond these are certainly typing errors; refusing them keeps a
// stray "@s999999999" from allocating gigabytes.
constexpr int kMaxStringWidth = 65535;
constexpr int kMaxNumberWidth = 255;

// tolower is undefined for negative values other than EOF, so a char above 0x7F must go through
// unsigned char first.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads digits at s[*i]; false when there are none or the value exceeds max.
bool ReadInt(std::string_view s, size_t* i, int max, int* out) {
  if (*i >= s.size() || !IsDigit(s[*i])) return false;
  long v = 0;
  while (*i < s.size() && IsDigit(s[*i])) {
    v = v * 10 + (s[*i] - '0');
    // Tested after each digit, so v cannot overflow however long the text is: with max 255, "2560"
    // already stops at 256.
    if (v > max) return false;
    ++*i;
  }
  *out = static_cast<int>(v);
  return true;
}

// Reads "~text~" at s[*i].
bool ReadQuoted(std::string_view s, size_t* i, std::string* out) {
  // Without a closing '~' neither *i nor *out is changed. "~~" succeeds with an empty text, which
  // is why ParseNumber also tests for an empty currency.
  size_t end = s.find('~', *i + 1);
  if (end == std::string_view::npos) return false;
  *out = std::string(s.substr(*i + 1, end - *i - 1));
  *i = end + 1;
  return true;
}

// Starts just behind the 'n' and writes into *p as it goes, so after false *p is half filled and
// Parse discards it.
bool ParseNumber(std::string_view s, size_t i, Picture* p) {
  bool sign = false, fill = false;
  // Prefixes come in any order, each kind once. In "n09.2" the '0' is the fill and the width is 9;
  // in "n10.2" the '1' ends the loop and the width is 10.
  for (;;) {
    if (i >= s.size()) return false;
    char c = s[i];
    if ((c == '-' || c == '(') && !sign) {
      sign = true;
      p->parentheses = c == '(';
      ++i;
    } else if ((c == '$' || c == '~') && p->currency.empty()) {
      if (c == '$') {
        p->currency = "$";
        ++i;
      } else if (!ReadQuoted(s, &i, &p->currency) || p->currency.empty()) {
        return false;
      }
    } else if ((c == '0' || c == '*' || c == '_') && !fill) {
      fill = true;
      if (c == '0') { p->fill = '0'; p->grouping = '\0'; }
      if (c == '*') p->fill = '*';
      if (c == '_') p->grouping = '\0';
      ++i;
    } else {
      break;
    }
  }
  if (!ReadInt(s, &i, kMaxNumberWidth, &p->width) || p->width == 0) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    // The digits after the point are optional, so "n9." has no places. ReadInt is reached only on
    // a digit, so false here means too large a number.
    if (i < s.size() && IsDigit(s[i]) && !ReadInt(s, &i, kMaxNumberWidth, &p->places))
      return false;
  }
  // "n4.4" is refused because point and places cannot fit into four characters.
  if (p->places >= p->width && p->places > 0) return false;
  while (i < s.size()) {
    char c = Lower(s[i]);
    // sign carries over from the prefix loop, so "n-9.2-" is refused for having two signs.
    if (c == '-' && !sign) {
      sign = true;
      p->trailingMinus = true;
      ++i;
    } else if (c == ')' && p->parentheses) {
      p->parentheses = true;
      ++i;
    } else if (c == 'b' && !p->blankWhenZero) {
      p->blankWhenZero = true;
      ++i;
    } else if (c == '~' && p->currency.empty()) {
      if (!ReadQuoted(s, &i, &p->currency) || p->currency.empty()) return false;
      p->currencyAfter = true;
    } else {
      return false;
    }
  }
  return true;
}

bool ParseDateTime(std::string_view s, size_t i, int maxForm, Picture* p) {
  // Forms count from 1 and maxForm is the last one allowed. "d6-b" gives form 6 and separator '-',
  // and the 'b' is only skipped.
  if (!ReadInt(s, &i, maxForm, &p->form) || p->form == 0) return false;
  if (i < s.size() && (s[i] == '.' || s[i] == '-' || s[i] == '_' || s[i] == '`')) {
    p->separator = s[i];
    ++i;
  }
  if (i < s.size() && Lower(s[i]) == 'b') ++i;  // dates are blank at zero anyway
  return i == s.size();
}

// A number in canonical or loosely written form.
struct Digits {
  bool negative = false;
  std::string whole;     // without leading zeros
  std::string fraction;  // without trailing zeros
};

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// Gives equal numbers equal strings: "007.50" becomes "7" and "5". Zero ends as two empty strings
// without a sign, and FormatNumber recognises zero by that.
void Normalise(Digits* d) {
  size_t z = 0;
  while (z < d->whole.size() && d->whole[z] == '0') ++z;
  d->whole.erase(0, z);
  while (!d->fraction.empty() && d->fraction.back() == '0') d->fraction.pop_back();
  if (d->whole.empty() && d->fraction.empty()) d->negative = false;
}

// Strict reading of a value handed to Format: [blanks][+|-]digits[.digits]
// [blanks], or blank for zero.
bool ReadValue(std::string_view text, Digits* d) {
  std::string s = Trim(text);
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) d->negative = s[i++] == '-';
  bool any = false;
  while (i < s.size() && IsDigit(s[i])) { d->whole += s[i++]; any = true; }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) { d->fraction += s[i++]; any = true; }
  }
  if (i != s.size()) return false;
  // A lone "-" or "." is refused, while blank text passes with both strings empty, which means
  // zero.
  if (!any && !s.empty()) return false;
  Normalise(d);
  return true;
}

// Rounds to places, half away from zero.
void Round(Digits* d, int places) {
  if (static_cast<int>(d->fraction.size()) <= places) return;
  const bool up = d->fraction[places] >= '5';
  d->fraction.resize(places);
  // The carry runs through whole and fraction as one string. 9.995 to two places: "999" turns into
  // "000", gets a '1' in front, and "1000" is split again into "10" and "00".
  if (up) {
    std::string all = d->whole + d->fraction;
    int k = static_cast<int>(all.size()) - 1;
    while (k >= 0 && all[k] == '9') all[k--] = '0';
    if (k >= 0) ++all[k];
    else all.insert(all.begin(), '1');
    const size_t wl = all.size() - d->fraction.size();
    d->whole = all.substr(0, wl);
    d->fraction = all.substr(wl);
  }
  Normalise(d);
}

std::string Canonical(const Digits& d) {
  std::string out = d.negative ? "-" : "";
  out += d.whole.empty() ? "0" : d.whole;
  if (!d.fraction.empty()) out += "." + d.fraction;
  return out;
}

std::string FormatNumber(const Picture& p, std::string_view value) {
  Digits d;
  // A value that is not a number is shown as it is, without padding or cutting.
  if (!ReadValue(value, &d)) return std::string(value);
  Round(&d, p.places);
  const size_t width = static_cast<size_t>(p.width);
  // Tested after rounding, so with two places 0.004 is blank too.
  if (p.blankWhenZero && d.whole.empty() && d.fraction.empty())
    return std::string(width, ' ');

  std::string whole = d.whole.empty() ? "0" : d.whole;
  if (p.grouping) {
    std::string grouped;
    const size_t n = whole.size();
    for (size_t k = 0; k < n; ++k) {
      // A separator goes where the number of digits still to come is a multiple of three: in
      // 1234567 before the 2 and the 5.
      if (k > 0 && (n - k) % 3 == 0) grouped += p.grouping;
      grouped += whole[k];
    }
    whole = grouped;
  }
  std::string digits = whole;
  if (p.places > 0) {
    std::string frac = d.fraction;
    frac.resize(p.places, '0');
    digits += "." + frac;
  }

  std::string lead, trail;
  // A value that is not negative keeps a blank in the closing position, so the digits of all rows
  // line up.
  if (p.parentheses) {
    lead = d.negative ? "(" : "";
    trail = d.negative ? ")" : " ";
  } else if (p.trailingMinus) {
    trail = d.negative ? "-" : " ";
  } else if (d.negative) {
    lead = "-";
  }
  std::string before = p.currencyAfter ? "" : p.currency;
  std::string after = p.currencyAfter ? p.currency : "";

  const size_t used = lead.size() + before.size() + digits.size() + after.size() + trail.size();
  // With width 9 and two places, -1234.5 just fits as "-1,234.50", but -12345.6 needs ten
  // characters and shows as nine '#'.
  if (used > width) return std::string(width, '#');
  const std::string pad(width - used, p.fill);
  // Blanks go outside the sign and currency, other fills go between them and the digits: -5 in
  // "n-05" is "-0005".
  if (p.fill == ' ') return pad + lead + before + digits + after + trail;
  return lead + before + pad + digits + after + trail;
}

// Reads digits with the separators' grouping between groups of three and
// one decimal separator: "1,234.5", "1234.5", ".5", "12."; false for
// anything else ("12,5" where the point is decimal, "1,2,3", "1 2", ".").
bool ReadBody(std::string_view s, const NumberSeparators& seps, Digits* d) {
  size_t i = 0;
  bool any = false;
  int group = 0;       // digits since the last grouping character
  bool grouped = false;
  while (i < s.size() && (IsDigit(s[i]) || s[i] == seps.grouping)) {
    if (s[i] == seps.grouping) {
      // Grouping only after digits, and every group after it of three.
      if (group == 0 || (grouped && group != 3) || (!grouped && group > 3)) return false;
      grouped = true;
      group = 0;
    } else {
      d->whole += s[i];
      any = true;
      ++group;
    }
    ++i;
  }
  if (grouped && group != 3) return false;
  if (i < s.size() && s[i] == seps.decimal) {
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      d->fraction += s[i++];
      any = true;
    }
  }
  return any && i == s.size();
}

// Strict reading of typed or displayed number text: blanks around it, the
// picture's currency and fill, one sign where the picture may put it
// (leading, or its own trailing minus or parentheses), then the body.
std::string DeformatNumber(const Picture& p, std::string_view display,
                           const NumberSeparators& seps, bool* ok) {
  std::string s(display);
  if (!p.currency.empty()) {
    size_t at = s.find(p.currency);
    if (at != std::string::npos) s.erase(at, p.currency.size());
  }
  s = Trim(s);
  if (ok) *ok = true;
  if (s.empty()) return "0";
  Digits d;
  std::string_view body = s;
  if (body.front() == '-' || body.front() == '+') {
    d.negative = body.front() == '-';
    body.remove_prefix(1);
  } else if (p.parentheses && body.front() == '(' && body.back() == ')') {
    d.negative = true;
    body = body.substr(1, body.size() - 2);
  } else if (p.trailingMinus && body.back() == '-') {
    d.negative = true;
    body.remove_suffix(1);
  }
  if (p.fill == '*') {
    while (!body.empty() && body.front() == '*') body.remove_prefix(1);
  }
  if (!ReadBody(body, seps, &d)) {
    if (ok) *ok = false;
    return "0";
  }
  Normalise(&d);
  std::string value = Canonical(d);
  // A number the picture cannot show is refused like text it cannot read:
  // taking it would store a value the user never sees.
  if (ok && FormatNumber(p, value) == std::string(static_cast<size_t>(p.width), '#')) *ok = false;
  return value;
}

NumberSeparators SeparatorsOfEnvironment() {
  NumberSeparators seps;
  // The station's own LC_NUMERIC, whatever the process set with setlocale:
  // the runtime never changes the C library's global locale.
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return seps;
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  if (radix != nullptr && std::string_view(radix) == ",") seps = {',', '.'};
  freelocale(loc);
  return seps;
}

std::mutex& SeparatorsMutex() {
  static std::mutex mu;
  return mu;
}

std::optional<NumberSeparators>& SeparatorsSlot() {
  static std::optional<NumberSeparators> slot;
  return slot;
}

// A day or time number; one out of any range (negative, or too long to
// read) comes back as -1, which names no day and no time.
bool ReadSerial(std::string_view value, long* out) {
  std::string s = Trim(value);
  if (s.empty()) { *out = 0; return true; }
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  long v = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    if (v <= 100000000) v = v * 10 + (s[i] - '0');
  }
  *out = s[0] == '-' || v > 100000000 ? -1 : v;
  return true;
}

}  // namespace

Picture Picture::Parse(std::string_view text) {
  Picture p;
  p.text = std::string(text);
  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!s.empty() && s.front() == '@') s.remove_prefix(1);
  if (s.empty()) return p;
  bool ok = false;
  switch (Lower(s[0])) {
    case 's': {
      size_t i = 1;
      ok = ReadInt(s, &i, kMaxStringWidth, &p.width) && i == s.size();
      if (ok) p.kind = PictureKind::String;
      break;
    }
    case 'n':
      ok = ParseNumber(s, 1, &p);
      if (ok) p.kind = PictureKind::Number;
      break;
    case 'd':
      ok = ParseDateTime(s, 1, 18, &p);
      if (ok) p.kind = PictureKind::Date;
      break;
    case 't':
      ok = ParseDateTime(s, 1, 8, &p);
      if (ok) p.kind = PictureKind::Time;
      break;
    default:
      break;
  }
  if (!ok) {
    // A fresh Picture is returned so that no half-parsed field of p gets out.
    Picture bad;
    bad.text = std::string(text);
    return bad;
  }
  return p;
}

std::string Picture::Format(std::string_view value) const {
  switch (kind) {
    case PictureKind::String: {
      std::string s(value.substr(0, Utf8Prefix(value, static_cast<size_t>(width))));
      s.resize(static_cast<size_t>(width), ' ');
      return s;
    }
    case PictureKind::Number:
      return FormatNumber(*this, value);
    case PictureKind::Date:
    case PictureKind::Time: {
      long v = 0;
      if (!ReadSerial(value, &v)) return std::string(value);
      if (v == 0) return {};
      // A stored day or time that names none (a damaged or foreign value)
      // shows blank rather than as a number the user would take for one.
      return kind == PictureKind::Date ? FormatDate(v, form, separator)
                                       : FormatTime(v, form, separator);
    }
    case PictureKind::Invalid:
      break;
  }
  return std::string(value);
}

std::string Picture::Deformat(std::string_view display, bool* ok) const {
  return Deformat(display, StationSeparators(), ok);
}

std::string Picture::DeformatShown(std::string_view display, bool* ok) const {
  return Deformat(display, NumberSeparators{}, ok);
}

std::string Picture::Deformat(std::string_view display, const NumberSeparators& seps,
                              bool* ok) const {
  if (ok) *ok = true;
  switch (kind) {
    case PictureKind::String: {
      // The width is in bytes; a character is never cut in two.
      std::string s(display.substr(0, Utf8Prefix(display, static_cast<size_t>(width))));
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    }
    case PictureKind::Number:
      return DeformatNumber(*this, display, seps, ok);
    case PictureKind::Date:
    case PictureKind::Time: {
      long v = 0;
      bool good = kind == PictureKind::Date ? ParseDate(display, form, &v)
                                            : ParseTime(display, form, &v);
      if (ok) *ok = good;
      return std::to_string(v);
    }
    case PictureKind::Invalid:
      break;
  }
  return std::string(display);
}

NumberSeparators StationSeparators() {
  std::lock_guard<std::mutex> lock(SeparatorsMutex());
  std::optional<NumberSeparators>& slot = SeparatorsSlot();
  if (!slot) slot = SeparatorsOfEnvironment();
  return *slot;
}

void SetStationSeparators(std::optional<NumberSeparators> seps) {
  std::lock_guard<std::mutex> lock(SeparatorsMutex());
  SeparatorsSlot() = seps;
}

// Parses the picture on each call; code that formats many values should keep a Picture.
std::string FormatWithPicture(std::string_view picture, std::string_view value) {
  return Picture::Parse(picture).Format(value);
}

}  // namespace rt
