/*
 * Checks the conversions between calendar days or clock times and the runtime's day and time
 * numbers, and the beep hook. Days count up from 4 for 1 January 1801, and times count hundredths
 * of a second from 1 at midnight. The number 0 stands for no value in both, so it can serve as the
 * failure result, with the reason left in the error state.
 */
#include "runtime/core/system.h"

#include <gtest/gtest.h>

#include <ctime>

#include "runtime/core/error_state.h"

namespace {

TEST(DateTest, KnownDays) {
  struct Case {
    int y, m, d;
    std::int32_t date;
  };
  // The cases sit around the leap year rule: 1900 has no 29 February, so 1 March is day 60 of that
  // year, while 2000 has one. In 1801 the last day is 4 + 364 = 368.
  const Case cases[] = {
      {1801, 1, 1, 4},         {1801, 1, 2, 5},         {1801, 12, 31, 368},
      {1900, 3, 1, 36222},     {2000, 2, 29, 72746},    {2000, 1, 1, 72687},     {2026, 12, 22, 82539},
      {9999, 12, 31, 2994626},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::DateFromYmd(c.y, c.m, c.d), c.date) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    ASSERT_TRUE(rt::YmdFromDate(c.date, y, m, d));
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{c.y, c.m, c.d}));
  }
  EXPECT_EQ(rt::DayOfWeek(4), 4) << "1801-01-01 was a Thursday";
  // Both results equal the date modulo 7: 82539 is 7 x 11791 + 2.
  EXPECT_EQ(rt::DayOfWeek(rt::DateFromYmd(2026, 12, 22)), 2) << "a Tuesday";
}

TEST(DateTest, NoSuchDay) {
  struct Case {
    int y, m, d;
  };
  for (Case c : {Case{1800, 12, 31}, Case{10000, 1, 1}, Case{1900, 2, 29}, Case{2001, 2, 29},
                 Case{2024, 4, 31}, Case{2024, 0, 1}, Case{2024, 13, 1}, Case{2024, 1, 0}}) {
    // Cleared for each case, so that an error left by the case before cannot pass for this one's.
    rt::ClearError();
    EXPECT_EQ(rt::DateFromYmd(c.y, c.m, c.d), 0) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(rt::ErrorCodeNow(), rt::ErrBadParameter);
  }
  int y = -1, m = -1, d = -1;
  // The first valid date is 4, so 3 is the nearest one below the range and kLastDate + 1 the
  // nearest above.
  for (std::int32_t bad : {0, 3, -5, rt::kLastDate + 1})
    EXPECT_FALSE(rt::YmdFromDate(bad, y, m, d)) << bad;
  // A refused date leaves the caller's variable as it was.
  EXPECT_EQ(y, -1);
}

// Every date of the range converts there and back, and consecutive dates
// are consecutive calendar days.
TEST(DateTest, EveryDateRoundTrips) {
  // The day before the first date, so that the first step is checked as a change of year like the
  // later ones.
  int py = 1800, pm = 12, pd = 31;
  for (std::int32_t date = rt::kFirstDate; date <= rt::kLastDate; ++date) {
    int y, m, d;
    // ASSERT stops at the first bad date; going on could report nearly three million failures.
    ASSERT_TRUE(rt::YmdFromDate(date, y, m, d)) << date;
    ASSERT_EQ(rt::DateFromYmd(y, m, d), date);
    bool next = (y == py && m == pm && d == pd + 1) || (y == py && m == pm + 1 && d == 1) ||
                (y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31);
    ASSERT_TRUE(next) << date << ": " << y << "-" << m << "-" << d;
    py = y, pm = m, pd = d;
  }
}

TEST(TimeTest, HundredthsSinceMidnightPlusOne) {
  struct Case {
    int h, m, s, cs;
    std::int32_t time;
  };
  // The number is ((h x 60 + m) x 60 + s) x 100 + cs + 1. Half past twelve is 45000 seconds, which
  // gives 4500001, and the last hundredth of the day gives 8640000.
  for (Case c : {Case{0, 0, 0, 0, 1}, Case{0, 0, 1, 0, 101}, Case{12, 30, 0, 0, 4500001},
                 Case{23, 59, 59, 99, 8640000}}) {
    EXPECT_EQ(rt::TimeFromHms(c.h, c.m, c.s, c.cs), c.time);
    int h, m, s, cs;
    ASSERT_TRUE(rt::HmsFromTime(c.time, h, m, s, cs));
    EXPECT_EQ((std::vector<int>{h, m, s, cs}), (std::vector<int>{c.h, c.m, c.s, c.cs}));
  }
  // Each case has one part just outside its range; the fifth number is not used here.
  for (Case c : {Case{24, 0, 0, 0, 0}, Case{0, 60, 0, 0, 0}, Case{0, 0, 60, 0, 0},
                 Case{0, 0, 0, 100, 0}, Case{-1, 0, 0, 0, 0}}) {
    rt::ClearError();
    EXPECT_EQ(rt::TimeFromHms(c.h, c.m, c.s, c.cs), 0);
    EXPECT_EQ(rt::ErrorCodeNow(), rt::ErrBadParameter);
  }
  int h, m, s, cs;
  EXPECT_FALSE(rt::HmsFromTime(0, h, m, s, cs));
  EXPECT_FALSE(rt::HmsFromTime(8640001, h, m, s, cs));
}

TEST(TodayTest, MatchesTheLocalCalendar) {
  // Read before Today, so if midnight falls between the two, Today can only be the later day.
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::int32_t today = rt::Today();
  int y, m, d;
  ASSERT_TRUE(rt::YmdFromDate(today, y, m, d));
  // A run across midnight may see tomorrow.
  EXPECT_TRUE(today == rt::DateFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) ||
              today == rt::DateFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) + 1);
  std::int32_t clock = rt::Clock();
  EXPECT_GE(clock, 1);
  EXPECT_LE(clock, 8640000);
}

TEST(BeepTest, SoundsThroughTheHookAndCounts) {
  int sounded = 0;
  // The count runs for the whole process, so only the difference is checked.
  long before = rt::BeepCount();
  rt::Beep();  // no hook: counted, nothing else
  rt::SetBeepHook([&] { ++sounded; });
  rt::Beep();
  rt::Beep();
  // The hook refers to a local variable and must be gone before the test returns. Beeps after this
  // are still counted, which makes four counted but two sounded.
  rt::SetBeepHook({});
  rt::Beep();
  EXPECT_EQ(sounded, 2);
  EXPECT_EQ(rt::BeepCount() - before, 4);
}

}  // namespace
