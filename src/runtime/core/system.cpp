/*
 * Converts calendar days and clock times to and from the runtime's numbers, sounds beeps, and asks
 * the system for the time and for host and login names. Dates go through a day count from 1970
 * that kEpoch shifts to the runtime's own start. Today and Clock read local time and finish in
 * DateFromYmd and TimeFromHms, so they also touch the error state. The beep hook and counter are
 * shared between threads.
 */
#include "runtime/core/system.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <pwd.h>
#include <unistd.h>

#include "runtime/core/error_state.h"

namespace rt {
namespace {

struct BeepState {
  std::mutex mu;
  std::function<void()> hook;
  std::atomic<long> count{0};
};

// Never deleted, so a beep during static destruction still finds its mutex and hook.
BeepState& Beeps() {
  static BeepState* b = new BeepState;
  return *b;
}

// Days since 1970-01-01 of a proleptic Gregorian day (H. Hinnant's method).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last. For
  // 1801-01-01, y becomes 1800, doy 306 and doe 73354, giving day -61726; kEpoch is -61730, hence
  // date 4.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr std::int64_t kEpoch = DaysFromCivil(1800, 12, 28);
static_assert(DaysFromCivil(1801, 1, 1) - kEpoch == kFirstDate);
static_assert(DaysFromCivil(9999, 12, 31) - kEpoch == kLastDate);

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}

}  // namespace

void Beep() {
  BeepState& b = Beeps();
  // Counts the beep even when no hook is installed.
  ++b.count;
  std::function<void()> hook;
  {
    std::lock_guard lock(b.mu);
    // Copied so that the hook runs without the lock and may itself call SetBeepHook. A hook just
    // replaced can therefore still run once more on another thread.
    hook = b.hook;
  }
  if (hook) hook();
}

void SetBeepHook(std::function<void()> hook) {
  BeepState& b = Beeps();
  std::lock_guard lock(b.mu);
  b.hook = std::move(hook);
}

long BeepCount() { return Beeps().count.load(); }

std::int32_t Today() {
  std::tm tm = LocalNow();
  return DateFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::int32_t Clock() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Taken from the same instant as the seconds, so the two cannot disagree; 987 ms gives 98
  // hundredths.
  auto centis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
  // A leap second, reported as 60, is held at 59 because TimeFromHms would refuse it and return 0.
  return TimeFromHms(tm.tm_hour, tm.tm_min, tm.tm_sec > 59 ? 59 : tm.tm_sec,
                     static_cast<int>(centis));
}

std::int32_t DateFromYmd(int year, int month, int day) {
  // The month test must come before DaysInMonth, which uses the month as an array index.
  if (year < 1801 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    SetError(ErrBadParameter, "no such date");
    return 0;
  }
  ClearError();
  return static_cast<std::int32_t>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch);
}

bool YmdFromDate(std::int32_t date, int& year, int& month, int& day) {
  // On failure the three outputs keep their old values.
  if (date < kFirstDate || date > kLastDate) return false;
  // Inverse of DaysFromCivil.
  std::int64_t z = date + kEpoch + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. Date 4 gives era 4 and doe 73354, so yoe is
  // 73306 / 365 = 200; doy 306 and mp 10 then lead to 1 January, and the year becomes 1600 + 200 +
  // 1 = 1801.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
  return true;
}

int DayOfWeek(std::int32_t date) {
  // Day 0 was a Sunday, so the remainder is the weekday. C++ remainders can be negative: -1 is
  // lifted to 6, Saturday. The range is not checked.
  int r = date % 7;
  return r < 0 ? r + 7 : r;
}

std::int32_t TimeFromHms(int hour, int minute, int second, int hundredths) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      hundredths < 0 || hundredths > 99) {
    SetError(ErrBadParameter, "no such time of day");
    return 0;
  }
  ClearError();
  // The added 1 keeps midnight apart from 0, the answer for a bad time; 12:30:00.00 gives 4500001.
  return ((hour * 60 + minute) * 60 + second) * 100 + hundredths + 1;
}

bool HmsFromTime(std::int32_t time, int& hour, int& minute, int& second, int& hundredths) {
  if (time < 1 || time > 8640000) return false;
  int t = time - 1;
  hundredths = t % 100;
  t /= 100;
  second = t % 60;
  t /= 60;
  minute = t % 60;
  hour = t / 60;
  return true;
}

std::int64_t UtcMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string IsoUtc(std::int64_t milliseconds) {
  std::int64_t ms = milliseconds % 1000;
  std::int64_t secs = milliseconds / 1000;
  // Division truncates toward zero, so times before 1970 borrow a second: -1 becomes second -1 and
  // 999 ms, printed as 1969-12-31T23:59:59.999Z.
  if (ms < 0) {
    ms += 1000;
    --secs;
  }
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return text;
}

std::string HostName() {
  char name[256] = {};
  // The last byte is held back and stays zero, because a truncated name may come without a
  // terminator.
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string LoginName() {
  char name[256] = {};
  if (::getlogin_r(name, sizeof name) == 0 && name[0] != 0) return name;
  // No controlling terminal (a desktop session, a service): the account.
  struct passwd pw;
  struct passwd* found = nullptr;
  char buffer[4096];
  // A missing account can return 0 with found left null, so both are tested. pw_name points into
  // buffer and is copied into the result before buffer goes away.
  if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
  return "";
}

}  // namespace rt
