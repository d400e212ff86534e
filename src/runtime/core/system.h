// BEEP, TODAY, CLOCK and the runtime's standard date and time.
//
// A standard date counts days from December 28, 1800: 1801-01-01 is 4, and
// dates run from there to 9999-12-31.  0 means no date.  A standard time
// counts hundredths of a second since midnight plus one: midnight is 1,
// 23:59:59.99 is 8640000, and 0 means no time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace rt {

// BEEP: sounds through the hook the presenter installed (none by default)
// and counts the beep.
void Beep();
// Replaces the hook; an empty function removes it.  Any thread.
void SetBeepHook(std::function<void()> hook);
// Beeps sounded since the process started.
long BeepCount();

// TODAY: the local date as a standard date.
std::int32_t Today();
// CLOCK: the local time of day as a standard time.
std::int32_t Clock();

inline constexpr std::int32_t kFirstDate = 4;        // 1801-01-01
inline constexpr std::int32_t kLastDate = 2994626;   // 9999-12-31

// The standard date of a calendar day, or 0 (error state set) when the
// day does not exist or lies outside 1801-01-01 .. 9999-12-31.
std::int32_t DateFromYmd(int year, int month, int day);
// The calendar day of a standard date; false when date is out of range.
bool YmdFromDate(std::int32_t date, int& year, int& month, int& day);
// 0 Sunday .. 6 Saturday.
int DayOfWeek(std::int32_t date);

// The standard time of a time of day, or 0 (error state set) when a part
// is out of range.
std::int32_t TimeFromHms(int hour, int minute, int second, int hundredths = 0);
// The parts of a standard time; false when time is not 1 .. 8640000.
bool HmsFromTime(std::int32_t time, int& hour, int& minute, int& second, int& hundredths);

// The time now, in milliseconds since 1970-01-01 00:00 UTC.
std::int64_t UtcMilliseconds();
// A time in milliseconds since 1970 as ISO 8601 UTC with milliseconds:
// "2027-01-04T06:12:30.125Z".
std::string IsoUtc(std::int64_t milliseconds);

// The machine's host name, and the login name of the user the program
// runs for (the account's name where no login is recorded); "" when
// neither can be found.
std::string HostName();
std::string LoginName();

}  // namespace rt
