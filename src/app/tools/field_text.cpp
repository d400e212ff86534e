/*
 * Turns record fields into the text of CSV cells and back, and finds the field a header cell
 * names. FieldText writes a value. TakeFieldText reads one and finishes its checks before it
 * stores, so a refused text leaves the field as it was. Both send the two date fields through
 * IsoDate and ParseIsoDate, which count from the same day zero. Nothing is kept between calls, and
 * a refusal comes back as the sentence to show the user.
 */
#include "app/tools/field_text.h"

#include <cctype>
#include <chrono>
#include <cstdio>

#include "dictionary/pidetail.h"
#include "runtime/data/decimal.h"
#include "runtime/data/utf8.h"

namespace app::tools {
namespace {

// The cast to unsigned char matters: toupper is undefined for the negative values a plain char can
// hold, as in the bytes of UTF-8 letters.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The result is a view into the caller's text, so it must not outlive it. The test for npos keeps
// a blank text from reaching substr, which throws on a start past the end.
std::string_view Trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  return b == std::string_view::npos ? std::string_view() : s.substr(b, e - b + 1);
}

// Day 0 is 28 December 1800, so 1801-01-01 is day 4. Day 0 itself stands for no date.
constexpr std::chrono::sys_days kDayZero{std::chrono::year(1800) / std::chrono::December / 28};

// An empty text is refused, and so is a sign, which lets ParseIsoDate hand the parts to stoi
// without it throwing.
bool Digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return !s.empty();
}

}  // namespace

// " pid:Sku " is trimmed and raised to "PID:SKU", loses its prefix and is matched as "SKU". Fields
// are numbered from 1, which leaves 0 free to mean none.
int FieldOfHeader(const rt::RecordLayout& layout, std::string_view name) {
  std::string n = Upper(Trimmed(name));
  if (n.rfind("PID:", 0) == 0) n = n.substr(4);
  for (int f = 1; f <= layout.FieldCount(); ++f) {
    if (Upper(rt::RecordLayout::BareLabel(layout.Field(f)->label)) == n) return f;
  }
  return 0;
}

bool IsDateField(int field) { return field == PID::OLDDATE || field == PID::NEWDATE; }

std::optional<int32_t> ParseIsoDate(std::string_view t) {
  // The length is tested first, so that the fixed positions after it can be indexed.
  if (t.size() != 10 || t[4] != '-' || t[7] != '-' || !Digits(t.substr(0, 4)) || !Digits(t.substr(5, 2)) ||
      !Digits(t.substr(8, 2))) {
    return std::nullopt;
  }
  auto num = [&](size_t at, size_t n) { return std::stoi(std::string(t.substr(at, n))); };
  std::chrono::year_month_day d{std::chrono::year(num(0, 4)), std::chrono::month(static_cast<unsigned>(num(5, 2))),
                                std::chrono::day(static_cast<unsigned>(num(8, 2)))};
  // Without this test the conversion to days would carry an impossible day over: 2023-02-30 would
  // be taken as 2023-03-02.
  if (!d.ok()) return std::nullopt;
  return static_cast<int32_t>((std::chrono::sys_days(d) - kDayZero).count());
}

std::string IsoDate(int32_t day) {
  // The empty cell reads back as zero in TakeFieldText, so no date survives the round trip.
  if (day == 0) return "";
  std::chrono::year_month_day d{kDayZero + std::chrono::days(day)};
  int y = static_cast<int>(d.year());
  // Years ISO's four digits cannot hold keep the day number, which reads back the same.
  if (y < 1 || y > 9999) return std::to_string(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", y, static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return text;
}

std::string FieldText(int field, const rt::AnyRef& ref) {
  if (!rt::IsNumeric(ref.Type())) {
    std::string s = ref.Text();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // The date test comes before the type tests, or a date would be written as its bare day number.
  if (IsDateField(field)) return IsoDate(static_cast<int32_t>(ref.Number().ToInt()));
  if (ref.Type() == rt::FieldType::Decimal) return ref.Number().ToFixed(ref.Places());
  return ref.Text();
}

std::optional<std::string> TakeFieldText(int field, const rt::FieldDesc& f, rt::AnyRef ref, std::string_view text) {
  if (!rt::IsNumeric(f.type)) {
    // Stored byte for byte, text in another encoding would come out of
    // every export and list as something else.
    if (!rt::IsUtf8(text)) return "the text for " + f.label + " is not UTF-8 text";
    // The limit is in bytes, not letters: an "é" takes two in UTF-8, so a field of 10 bytes holds
    // five of them.
    if (text.size() > f.size) {
      return "the text for " + f.label + " is " + std::to_string(text.size()) + " bytes long; it holds " +
             std::to_string(f.size);
    }
    ref.SetText(text);
    return std::nullopt;
  }
  std::string_view t = Trimmed(text);
  auto quoted = [&] {
    std::string q = "\"";
    q.append(t);
    q += '"';
    return q;
  };
  if (t.empty()) {
    // Every record is found by its sort number; a blank one is not zero.
    if (field == PID::SORTNUMBER) return "the sort number (" + f.label + ") is blank";
    ref.SetNumber(rt::Decimal());
    return std::nullopt;
  }
  // The search starts at the second character so that a leading minus does not make a date: "-5"
  // goes on as a day number, "2024-01-05" is read as a calendar day.
  if (IsDateField(field) && t.find('-', 1) != std::string_view::npos) {
    std::optional<int32_t> day = ParseIsoDate(t);
    if (!day) return quoted() + " is not a date (" + f.label + " takes YYYY-MM-DD)";
    ref.SetNumber(rt::Decimal::FromInt(*day));
    return std::nullopt;
  }
  std::optional<rt::Decimal> d = rt::Decimal::Parse(t);
  if (!d) return quoted() + " is not a number (" + f.label + ")";
  // The places and the range are judged on the normalized value, while the value stored at the end
  // is the one parsed.
  rt::Decimal n = d->Normalized();
  int places = f.type == rt::FieldType::Decimal ? f.places : 0;
  if (n.Places() > places) {
    return places == 0 ? quoted() + " is not a whole number (" + f.label + ")"
                       : quoted() + " has more than " + std::to_string(places) + " decimal places (" + f.label + ")";
  }
  bool fits;
  switch (f.type) {
    case rt::FieldType::Long: fits = n >= rt::Decimal::FromInt(INT32_MIN) && n <= rt::Decimal::FromInt(INT32_MAX); break;
    case rt::FieldType::Short: fits = n >= rt::Decimal::FromInt(INT16_MIN) && n <= rt::Decimal::FromInt(INT16_MAX); break;
    case rt::FieldType::UShort: fits = n >= rt::Decimal::FromInt(0) && n <= rt::Decimal::FromInt(UINT16_MAX); break;
    case rt::FieldType::Byte: fits = n >= rt::Decimal::FromInt(0) && n <= rt::Decimal::FromInt(255); break;
    default: {
      // The value is compared in units of its last decimal place. With 5 digits and 2 places the
      // limit is 100000: 999.99 is 99999 units and fits, 1000 is 100000 and does not.
      __int128 limit = 1;
      for (int i = 0; i < f.Digits(); ++i) limit *= 10;
      __int128 units = n.Rescaled(places).Units();
      fits = units < limit && -units < limit;
    }
  }
  if (!fits) return quoted() + " is too large for " + f.label;
  ref.SetNumber(*d);
  return std::nullopt;
}

}  // namespace app::tools
