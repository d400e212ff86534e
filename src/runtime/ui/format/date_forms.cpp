/*
 * Converts day serials and clock values to text and back under numbered forms, 1 to 18 for dates
 * and 1 to 8 for times. A serial counts days from 28 December 1800 and a clock value counts
 * hundredths of a second plus one, so 0 is free to mean no value in both. Formatting splits the
 * number into its parts and joins them as the form says. Parsing cuts the text into runs of digits
 * and letters and assigns them by position, so the separators typed need not match the form. The
 * desktop patterns are shared by all threads and are copied out under a mutex.
 */
#include "runtime/ui/format/date_forms.h"

#include <cctype>
#include <mutex>
#include <vector>

namespace rt {
namespace {

const char* const kMonthNames[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

constexpr long kMaxClock = 24L * 60 * 60 * 100;  // last value: 23:59:59.99 + 1

// Days from 1970-01-01 of a proleptic Gregorian date.
long DaysFromCivil(long y, int m, int d) {
  // January and February count as the end of the previous year, so a leap day falls on the last
  // day of the shifted year and moves no month after it.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // gives era -1 and yoe 399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Months run from March as 0, and the fraction gives the days before each: April is 1, and (153
  // + 2) / 5 is 31.
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01 era is 4 and doe 135080, so 584388 +
  // 135080 - 719468 gives 0.
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // Leap days are taken out before dividing by 365, or the last day of a cycle would spill into
  // the next year: doe 146096 becomes 145999, which gives 399 and not 400.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Undoes the month formula of DaysFromCivil. doy 306 gives mp 10, which is January, and day 306
  // - 306 + 1 = 1; the year then gains one because the shifted year began in March.
  const long mp = (5 * doy + 2) / 153;
  CivilDate c;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2));
  return c;
}

// Day 0 of the serials, which makes 1 January 1801 serial 4, the lowest that DateOfSerial accepts.
const long kEpoch = DaysFromCivil(1800, 12, 28);
const long kMaxSerial = DaysFromCivil(9999, 12, 31) - DaysFromCivil(1800, 12, 28);

// The month must be 1 to 12, as it indexes the table. 1900 has 28 days in February, 2000 has 29.
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

// Pads but does not cut: a number with more digits than asked for keeps them.
std::string Pad(long v, int digits) {
  std::string s = std::to_string(v);
  while (static_cast<int>(s.size()) < digits) s.insert(s.begin(), '0');
  return s;
}

// Two codes stand for separators other than themselves, the underscore for a space and the
// backquote for a comma.
char SeparatorChar(char sep) {
  switch (sep) {
    case '_': return ' ';
    case '`': return ',';
    default: return sep;
  }
}

// A local static is built on first use, so the forms can be read or set even while other static
// objects are still being initialised.
std::mutex& FormsMutex() {
  static std::mutex m;
  return m;
}
// Hands out a reference, so callers must hold FormsMutex for as long as they use it.
DesktopForms& FormsStore() {
  static DesktopForms forms;
  return forms;
}

// Renders a regional pattern such as "dddd, MMMM d, yyyy" or "h:mm:ss tt".
// Either part may be missing (a date pattern is given no time and the other
// way round); its letters then render as zero values.
std::string RenderPattern(const std::string& pattern, const CivilDate& date,
                          const ClockTime& time, int weekday) {
  std::string out;
  size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    // Quoted text is copied without its quotes; if the closing quote is missing, the rest of the
    // pattern is literal.
    if (c == '\'') {
      size_t end = pattern.find('\'', i + 1);
      if (end == std::string::npos) end = pattern.size();
      out.append(pattern, i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    int h12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
    switch (c) {
      case 'd':
        // The weekday (0 to 6) and the month (1 to 12) index the name tables, so callers must pass
        // valid ones even for a time pattern.
        if (run >= 4) out += kDayNames[weekday];
        else if (run == 3) out.append(kDayNames[weekday], 3);
        else out += Pad(date.day, static_cast<int>(run));
        break;
      case 'M':
        if (run >= 4) out += kMonthNames[date.month - 1];
        else if (run == 3) out.append(kMonthNames[date.month - 1], 3);
        else out += Pad(date.month, static_cast<int>(run));
        break;
      case 'y':
        if (run <= 2) out += Pad(date.year % 100, 2);
        else out += Pad(date.year, 4);
        break;
      case 'h': out += Pad(h12, run >= 2 ? 2 : 1); break;
      case 'H': out += Pad(time.hour, run >= 2 ? 2 : 1); break;
      case 'm': out += Pad(time.minute, run >= 2 ? 2 : 1); break;
      case 's': out += Pad(time.second, run >= 2 ? 2 : 1); break;
      case 't':
        if (run >= 2) out += time.hour < 12 ? "AM" : "PM";
        else out += time.hour < 12 ? 'A' : 'P';
        break;
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

// Order of day, month and year in a form: a string of 'd', 'm', 'y'.
std::string DateOrder(int form) {
  switch (form) {
    case 1: case 2: case 3: case 4: return "mdy";
    case 5: case 6: case 7: case 8: return "dmy";
    case 9: case 10: case 11: case 12: return "ymd";
    case 13: case 14: return "my";
    case 15: case 16: return "ym";
    case 17: case 18: {
      // The order follows the first appearance of each letter outside quotes: "M/d/yyyy" gives
      // "mdy".
      const DesktopForms f = CurrentDesktopForms();
      const std::string& p = form == 17 ? f.shortDate : f.longDate;
      std::string order;
      bool quoted = false;
      for (char c : p) {
        if (c == '\'') quoted = !quoted;
        if (quoted) continue;
        char k = c == 'd' ? 'd' : c == 'M' ? 'm' : c == 'y' ? 'y' : 0;
        if (k && order.find(k) == std::string::npos) order += k;
      }
      // Parts the pattern lacks are appended, so the result names all three; an empty pattern
      // gives "mdy".
      for (char k : std::string("mdy"))
        if (order.find(k) == std::string::npos) order += k;
      return order;
    }
    // The empty order tells ParseDate that the form is unknown.
    default: return "";
  }
}

struct Token {
  bool number = false;
  std::string text;
};

// Anything but digits and letters just ends a run, and a change between the two starts a new one:
// "12mar99" gives 12, mar and 99.
std::vector<Token> Tokenize(std::string_view text) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isdigit(c) || std::isalpha(c)) {
      bool num = std::isdigit(c);
      size_t j = i;
      while (j < text.size()) {
        unsigned char d = static_cast<unsigned char>(text[j]);
        if (num ? !std::isdigit(d) : !std::isalpha(d)) break;
        ++j;
      }
      out.push_back({num, std::string(text.substr(i, j - i))});
      i = j;
    } else {
      ++i;
    }
  }
  return out;
}

// The word typed may be shorter than the name but needs n letters: with n = 3 "Sept" matches
// September, "Se" and "Septx" do not.
bool StartsWithNoCase(const std::string& word, const char* name, size_t n) {
  if (word.size() < n) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (name[i] == '\0') return false;
    if (std::tolower(static_cast<unsigned char>(word[i])) !=
        std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  }
  return true;
}

long ToLong(const std::string& digits) {
  long v = 0;
  for (char c : digits) {
    // Checked before multiplying, so the value stays below about one billion and fits a 32-bit
    // long.
    if (v > 100000000) return -1;  // too long for any date part
    v = v * 10 + (c - '0');
  }
  return v;
}

int FullYear(const std::string& digits) {
  long y = ToLong(digits);
  // One or two digits are placed in 1950 to 2049: "49" is 2049 and "50" is 1950. Longer years are
  // taken literally.
  if (digits.size() <= 2) return static_cast<int>(y >= 50 ? 1900 + y : 2000 + y);
  return y > 9999 || y < 0 ? -1 : static_cast<int>(y);
}

}  // namespace

long DaySerial(int year, int month, int day) {
  // The month is checked before DaysInMonth uses it as an index. 0 reports an invalid date.
  if (year < 1801 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return 0;
  return DaysFromCivil(year, month, day) - kEpoch;
}

bool DateOfSerial(long serial, CivilDate* out) {
  // Serials 1 to 3 would be the last days of 1800, which DaySerial does not produce either. On
  // false the output is untouched.
  if (serial < 4 || serial > kMaxSerial) return false;
  *out = CivilFromDays(serial + kEpoch);
  return true;
}

long ClockValue(int hour, int minute, int second, int hundredths) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59 || hundredths < 0 || hundredths > 99)
    return 0;
  // The added 1 keeps midnight apart from 0, the value for an invalid time: 00:00 is 1 and 12:30
  // is 750 * 60 * 100 + 1 = 4500001.
  return ((hour * 60L + minute) * 60 + second) * 100 + hundredths + 1;
}

bool TimeOfClock(long clock, ClockTime* out) {
  if (clock < 1 || clock > kMaxClock) return false;
  long v = clock - 1;
  out->hundredths = static_cast<int>(v % 100);
  v /= 100;
  out->second = static_cast<int>(v % 60);
  v /= 60;
  out->minute = static_cast<int>(v % 60);
  out->hour = static_cast<int>(v / 60);
  return true;
}

DesktopForms CurrentDesktopForms() {
  // The copy is made under the lock, so a caller can render from it while another thread sets new
  // forms.
  std::lock_guard<std::mutex> lock(FormsMutex());
  return FormsStore();
}

void SetDesktopForms(const DesktopForms& forms) {
  std::lock_guard<std::mutex> lock(FormsMutex());
  FormsStore() = forms;
}

std::string FormatDate(long serial, int form, char separator) {
  CivilDate c;
  if (!DateOfSerial(serial, &c)) return {};
  const char sep = separator ? SeparatorChar(separator) : '/';
  // Forms 7 and 8 default to spaces where the other separated forms use a slash; a separator
  // passed in replaces both.
  const char blank = separator ? SeparatorChar(separator) : ' ';
  const std::string mm = Pad(c.month, 2), dd = Pad(c.day, 2);
  const std::string yy = Pad(c.year % 100, 2), yyyy = Pad(c.year, 4);
  const std::string mon(kMonthNames[c.month - 1], 3);
  switch (form) {
    case 1: return mm + sep + dd + sep + yy;
    case 2: return mm + sep + dd + sep + yyyy;
    case 3: return mon + ' ' + dd + ',' + yyyy;
    case 4: return std::string(kMonthNames[c.month - 1]) + ' ' +
                   std::to_string(c.day) + ", " + yyyy;
    case 5: return dd + sep + mm + sep + yy;
    case 6: return dd + sep + mm + sep + yyyy;
    case 7: return dd + blank + mon + blank + yy;
    case 8: return dd + blank + mon + blank + yyyy;
    case 9: return yy + sep + mm + sep + dd;
    case 10: return yyyy + sep + mm + sep + dd;
    case 11: return yy + mm + dd;
    case 12: return yyyy + mm + dd;
    case 13: return mm + sep + yy;
    case 14: return mm + sep + yyyy;
    case 15: return yy + sep + mm;
    case 16: return yyyy + sep + mm;
    case 17:
    case 18: {
      const DesktopForms f = CurrentDesktopForms();
      // Serial 0 was a Sunday (28 December 1800).
      const int weekday = static_cast<int>(serial % 7);
      return RenderPattern(form == 17 ? f.shortDate : f.longDate, c,
                           ClockTime{}, weekday);
    }
    default: return {};
  }
}

std::string FormatTime(long clock, int form, char separator) {
  ClockTime t;
  if (!TimeOfClock(clock, &t)) return {};
  const char sep = separator ? SeparatorChar(separator) : ':';
  const std::string hh = Pad(t.hour, 2), mm = Pad(t.minute, 2), ss = Pad(t.second, 2);
  // Hours 0 and 12 both show as 12, so five past midnight is 12:05AM in form 3.
  const std::string h12 = Pad(t.hour % 12 == 0 ? 12 : t.hour % 12, 2);
  const char* xm = t.hour < 12 ? "AM" : "PM";
  switch (form) {
    case 1: return hh + sep + mm;
    case 2: return hh + mm;
    case 3: return h12 + sep + mm + xm;
    case 4: return hh + sep + mm + sep + ss;
    case 5: return hh + mm + ss;
    case 6: return h12 + sep + mm + sep + ss + xm;
    case 7:
    case 8: {
      const DesktopForms f = CurrentDesktopForms();
      // The date merely fills the parameter with values that are valid table indexes; 1 January
      // 1801 is serial 4, a Thursday, hence weekday 4.
      return RenderPattern(form == 7 ? f.shortTime : f.longTime,
                           CivilDate{1801, 1, 1}, t, 4);
    }
    default: return {};
  }
}

bool ParseDate(std::string_view text, int form, long* serial) {
  *serial = 0;
  const std::string order = DateOrder(form);
  if (order.empty()) return false;
  std::vector<Token> tokens = Tokenize(text);
  // Blank text succeeds with serial 0, while text of nothing but punctuation fails.
  if (tokens.empty()) {
    for (char c : text)
      if (c != ' ') return false;
    return true;
  }
  int month = 0;
  std::vector<std::string> numbers;
  for (const Token& t : tokens) {
    if (t.number) {
      numbers.push_back(t.text);
      continue;
    }
    bool known = false;
    for (int m = 0; m < 12 && !known; ++m)
      if (StartsWithNoCase(t.text, kMonthNames[m], 3)) {
        // A month name may stand anywhere but once. Day names are accepted and ignored, without a
        // check against the date.
        if (month) return false;
        month = m + 1;
        known = true;
      }
    for (int d = 0; d < 7 && !known; ++d)
      if (StartsWithNoCase(t.text, kDayNames[d], 3)) known = true;
    if (!known) return false;
  }
  // Forms without separators arrive as one run of digits.
  if (numbers.size() == 1 && !month && (form == 11 || form == 12)) {
    const std::string s = numbers[0];
    const size_t ylen = form == 11 ? 2 : 4;
    // The length must fit exactly: form 11 splits "240301" into 24, 03 and 01, form 12 needs eight
    // digits.
    if (s.size() != ylen + 4) return false;
    numbers = {s.substr(0, ylen), s.substr(ylen, 2), s.substr(ylen + 2, 2)};
  }
  // Forms 13 to 16 have no day and yield the first of the month.
  int day = order.find('d') == std::string::npos ? 1 : 0;
  int year = -1;
  size_t next = 0;
  for (char part : order) {
    // A month given by name uses up no number, so "1 Mar 2024" in month-first form 4 reads 1 as
    // the day and 2024 as the year.
    if (part == 'm' && month) continue;
    if (next >= numbers.size()) return false;
    const std::string& n = numbers[next++];
    if (n.size() > 4) return false;
    if (part == 'd') day = static_cast<int>(ToLong(n));
    else if (part == 'm') month = static_cast<int>(ToLong(n));
    else year = FullYear(n);
  }
  // Numbers left over make the text invalid, just as missing ones do above.
  if (next != numbers.size()) return false;
  *serial = DaySerial(year, month, day);
  return *serial != 0;
}

bool ParseTime(std::string_view text, int form, long* clock) {
  *clock = 0;
  // The form is checked for range and has no further effect: the same text reads alike under each
  // of the eight.
  if (form < 1 || form > 8) return false;
  std::vector<Token> tokens = Tokenize(text);
  if (tokens.empty()) {
    for (char c : text)
      if (c != ' ') return false;
    return true;
  }
  int pm = -1;  // -1 no marker, 0 AM, 1 PM
  std::vector<std::string> numbers;
  for (const Token& t : tokens) {
    if (t.number) {
      if (pm != -1) return false;  // digits after the AM/PM marker
      numbers.push_back(t.text);
      continue;
    }
    std::string w;
    for (char c : t.text) w += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (pm != -1) return false;
    if (w == "AM" || w == "A") pm = 0;
    else if (w == "PM" || w == "P") pm = 1;
    else return false;
  }
  if (numbers.size() == 1 && numbers[0].size() > 2) {
    // hhmm or hhmmss typed without separators.
    const std::string s = numbers[0];
    if (s.size() != 3 && s.size() != 4 && s.size() != 5 && s.size() != 6) return false;
    // An odd count of digits means a one-digit hour: "930" is 9:30, "12345" is 1:23:45, and "1230"
    // is 12:30.
    const size_t hl = s.size() % 2 == 1 ? 1 : 2;
    numbers = {s.substr(0, hl), s.substr(hl, 2)};
    if (s.size() > hl + 2) numbers.push_back(s.substr(hl + 2));
  }
  if (numbers.empty() || numbers.size() > 4) return false;
  // Parts not typed stay 0, so "9" means 9:00.
  long part[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i].size() > 2) return false;
    part[i] = ToLong(numbers[i]);
  }
  if (numbers.size() == 4 && numbers[3].size() == 1) part[3] *= 10;  // ".5" is 50
  if (pm != -1) {
    // With a marker the hour must be 1 to 12. The remainder turns 12 AM into 0 and 12 PM into 12,
    // and 3 PM becomes 15.
    if (part[0] < 1 || part[0] > 12) return false;
    part[0] = part[0] % 12 + (pm == 1 ? 12 : 0);
  }
  *clock = ClockValue(static_cast<int>(part[0]), static_cast<int>(part[1]),
                      static_cast<int>(part[2]), static_cast<int>(part[3]));
  // ClockValue does the range check, so "25:00" fails here and leaves 0 in the output.
  return *clock != 0;
}

}  // namespace rt
