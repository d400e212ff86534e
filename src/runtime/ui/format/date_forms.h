// Calendar arithmetic and the date and time forms of display pictures.
//
// Day serials count days from 28 December 1800 (serial 4 = 1 January 1801),
// valid for the years 1801 to 9999.  Clock values are hundredths of a second
// since midnight plus one (1 = midnight, 8640000 = 23:59:59.99); 0 is "no
// time".
//
// Date forms (mm month, dd day, yy/yyyy year, mmm "Jan", mmmm "January"):
//    1 mm/dd/yy       2 mm/dd/yyyy     3 mmm dd,yyyy    4 mmmm d, yyyy
//    5 dd/mm/yy       6 dd/mm/yyyy     7 dd mmm yy      8 dd mmm yyyy
//    9 yy/mm/dd      10 yyyy/mm/dd    11 yymmdd        12 yyyymmdd
//   13 mm/yy         14 mm/yyyy       15 yy/mm         16 yyyy/mm
//   17 desktop short date             18 desktop long date
// (mm and dd with a leading zero, mmm "Jan"; the separator of a picture
// replaces the '/' of forms 1, 2, 5, 6, 9, 10 and 13 to 16 and the blanks
// of forms 7 and 8.)
// Time forms:
//    1 hh:mm          2 hhmm           3 hh:mmXM        4 hh:mm:ss
//    5 hhmmss         6 hh:mm:ssXM     7 desktop short time
//    8 desktop long time
// (hh with a leading zero, 00 to 23, or 01 to 12 in the XM forms, which end
// in "AM" or "PM"; the separator of a picture replaces the ':'.)
//
// The desktop forms are patterns in the usual regional notation (d dd ddd
// dddd, M MM MMM MMMM, yy yyyy, h hh H HH, m mm, s ss, tt, quoted 'text');
// the defaults are the US English ones.  A presenter that knows the real
// desktop's settings may replace them once at start-up.

#pragma once

#include <string>
#include <string_view>

namespace rt {

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

struct ClockTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// 0 when the date does not exist or lies outside 1801..9999.
long DaySerial(int year, int month, int day);
// false for serials outside 4..(31 December 9999).
bool DateOfSerial(long serial, CivilDate* out);
// 0 when a part is out of range.
long ClockValue(int hour, int minute, int second, int hundredths = 0);
// false for values outside 1..8640000.
bool TimeOfClock(long clock, ClockTime* out);

struct DesktopForms {
  std::string shortDate = "M/d/yyyy";
  std::string longDate = "dddd, MMMM d, yyyy";
  std::string shortTime = "h:mm tt";
  std::string longTime = "h:mm:ss tt";
};

// The forms in use; safe to call from any thread.
DesktopForms CurrentDesktopForms();
void SetDesktopForms(const DesktopForms& forms);

// Display text of a date or time in a form (see above).  Empty for the value
// 0, an invalid value or an unknown form.  separator '\0' keeps the form's.
std::string FormatDate(long serial, int form, char separator = '\0');
std::string FormatTime(long clock, int form, char separator = '\0');

// Reads text written in a form back into a serial or clock value.  Blank
// text gives 0 and true; text that is no valid date or time gives 0 and
// false.  Two-digit years are 19yy for yy >= 50, 20yy otherwise.
bool ParseDate(std::string_view text, int form, long* serial);
bool ParseTime(std::string_view text, int form, long* clock);

}  // namespace rt
