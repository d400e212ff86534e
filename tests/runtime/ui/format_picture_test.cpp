/*
 * Checks both directions of a picture, the short format string that Picture::Parse turns into a
 * Picture: Format makes shown text from a raw value, and Deformat makes a raw value from shown or
 * typed text. Most tests walk tables of such pairs, and a last group checks the day and clock
 * numbers beneath the date and time pictures. The number separators and the desktop's date and
 * time forms are settings that outlive a test, so the tests that change them save them first and
 * put them back at the end.
 */
#include "runtime/ui/format/picture.h"

#include <gtest/gtest.h>

#include "runtime/ui/format/date_forms.h"

namespace rt {
namespace {

// `value` is raw text, with dates as day serials and times as hundredths of a second plus one.
// `display` must match to the last blank, because padding is part of the result.
struct FormatCase {
  const char* picture;
  const char* value;
  const char* display;
};

// A number is rounded first and measured afterwards, sign and separators included. In nine places,
// 999999.999 becomes 1000000.00, ten characters, and so shows as nine #, while -99999.99 just
// fits. A clock value such as 6120001 is 17 * 3600 * 100 hundredths plus one, hence 17:00:00.
TEST(PictureTest, FormatsValues) {
  const FormatCase cases[] = {
      // The list columns' number pictures.
      {"@n-_9.2", "-1234.5", " -1234.50"},
      {"@n-_9.2", "1234.5", "  1234.50"},
      {"@n-_9.2", "0", "     0.00"},
      {"@n-_9.2", "", "     0.00"},
      {"@n-_9.2", "-0.004", "     0.00"},  // rounds to zero: no minus
      {"@n-_9.2", "2.675", "     2.68"},   // halves away from zero
      {"@n-_9.2", "-2.675", "    -2.68"},
      {"@n-_9.2", "999999.999", "#########"},
      {"@n-_9.2", "-99999.99", "-99999.99"},
      {"@n_3", "12", " 12"},
      {"@n_3", "-12", "-12"},
      {"@n_3", "1234", "###"},
      {"@n6b", "0", "      "},
      {"@n6b", "12", "    12"},
      {"@n6b", "1234", " 1,234"},
      {"@n6b", "0.4", "      "},  // zero once rounded to 0 places
      {"n6b", "7", "     7"},     // window definitions omit the '@'
      // Grouping, fill, currency and sign placements.
      {"@n12.2", "1234567.891", "1,234,567.89"},
      {"@n12.2", "-1234567.891", "############"},
      {"@n$10.2", "1234.5", " $1,234.50"},
      {"@n-$10.2", "-1234.5", "-$1,234.50"},
      {"@n010.2", "-1234.5", "-001234.50"},
      {"@n*10.2", "1234.5", "**1,234.50"},
      {"@n9.2-", "-1234.5", "1,234.50-"},
      {"@n9.2-", "1234.5", "1,234.50 "},
      {"@n(10.2)", "-1234.5", "(1,234.50)"},
      {"@n(10.2)", "1234.5", " 1,234.50 "},
      {"@n10.2~ EUR~", "5", "  5.00 EUR"},
      {"@N-_9.2", "1", "     1.00"},
      // Strings cut or pad to their width.
      {"@s16", "ABC", "ABC             "},
      {"@s3", "ABCDEF", "ABC"},
      {"@S1", "M", "M"},
      // Dates: day 4 is 1 January 1801; 0 is no date.
      {"@d1", "4", "01/01/01"},
      {"@d2", "80001", "01/10/2020"},
      {"@d3", "80001", "Jan 10,2020"},
      {"@d4", "80001", "January 10, 2020"},
      {"@d6", "80001", "10/01/2020"},
      {"@d6.", "80001", "10.01.2020"},
      {"@d8", "80001", "10 Jan 2020"},
      {"@d10-", "80001", "2020-01-10"},
      {"@d12", "80001", "20200110"},
      {"@d14", "80001", "01/2020"},
      {"@d17", "80001", "1/10/2020"},
      {"@d18", "80001", "Friday, January 10, 2020"},
      {"@d2", "0", ""},
      // Times: hundredths since midnight plus one.
      {"@t1", "1", "00:00"},
      {"@t4", "6120001", "17:00:00"},
      {"@t3", "6120001", "05:00PM"},
      {"@t6", "4500001", "12:30:00PM"},
      {"@t5", "4500001", "123000"},
      {"@t8", "6123401", "5:00:34 PM"},
      {"@t7", "1", "12:00 AM"},
      {"@t4", "0", ""},
  };
  for (const FormatCase& c : cases) {
    Picture p = Picture::Parse(c.picture);
    // A picture that failed to parse would hand the value back unchanged, so rows whose display
    // equals their value, such as "-12" under "@n_3", would pass without this check.
    EXPECT_TRUE(p.valid()) << c.picture;
    EXPECT_EQ(p.Format(c.value), c.display) << c.picture << " of \"" << c.value << "\"";
  }
}

// The underscore is what turns grouping off, stored as '\0'; a picture without it groups with a
// comma. Leaving out the decimals gives 0 places.
TEST(PictureTest, ParsesNumberPictureParts) {
  Picture p = Picture::Parse("@n-_9.2");
  ASSERT_EQ(p.kind, PictureKind::Number);
  EXPECT_EQ(p.width, 9);
  EXPECT_EQ(p.places, 2);
  EXPECT_EQ(p.grouping, '\0');
  EXPECT_FALSE(p.blankWhenZero);
  EXPECT_EQ(p.text, "@n-_9.2");

  Picture b = Picture::Parse("@n6b");
  EXPECT_EQ(b.width, 6);
  EXPECT_EQ(b.places, 0);
  EXPECT_EQ(b.grouping, ',');
  EXPECT_TRUE(b.blankWhenZero);
}

// A picture is refused as a whole, and then both directions return their input untouched, inner
// and leading blanks included. The date forms end at 18 and the time forms at 8, so "@d19" and
// "@t9" fail, as does a good picture with letters left over, such as "@n9.2q".
TEST(PictureTest, MalformedPicturesShowTheRawValue) {
  for (const char* bad : {"", "@", "@x12", "@s", "@s-3", "@n", "@n.2", "@n9.9", "@n9.2q",
                          "@n--9", "@n~EUR9.2", "@d", "@d0", "@d19", "@t9", "@t4zz",
                          "@s99999999999", "@n300"}) {
    Picture p = Picture::Parse(bad);
    EXPECT_FALSE(p.valid()) << bad;
    EXPECT_EQ(p.Format("-12.5"), "-12.5") << bad;
    EXPECT_EQ(p.Deformat(" 1,2 x"), " 1,2 x") << bad;
  }
  EXPECT_EQ(FormatWithPicture("@q", "raw"), "raw");
}

// The picture is fine here and the value is not: it is shown as it stands rather than as # or
// blanks, so bad data stays visible.
TEST(PictureTest, ValuesThatAreNoNumbersOrDatesShowRaw) {
  EXPECT_EQ(Picture::Parse("@n-_9.2").Format("12abc"), "12abc");
  EXPECT_EQ(Picture::Parse("@n-_9.2").Format("1.2.3"), "1.2.3");
  EXPECT_EQ(Picture::Parse("@d2").Format("5x"), "5x");
}

// Unlike junk text, a whole number outside the range shows as nothing. Serials start at 4, so 3 is
// blank, and 2994627 would be 1 January 10000, a year of five digits. The last hundredth of a day
// is 8640000, which 8640002 passes. The twelve-digit values do not fit in 32 bits.
TEST(PictureTest, DaysAndTimesOutOfRangeShowBlank) {
  for (const char* v : {"-5", "3", "99999999", "2994627", "999999999999"})
    EXPECT_EQ(Picture::Parse("@d2").Format(v), "") << v;
  for (const char* v : {"-1", "8640002", "999999999999"})
    EXPECT_EQ(Picture::Parse("@t4").Format(v), "") << v;
}

// `value` is compared just for rows with `ok` true; in refused rows it is a filler.
struct DeformatCase {
  const char* picture;
  const char* display;
  const char* value;
  bool ok;
};

// The separators are passed in, so these tables give the same result whatever the station is set
// to.
void ExpectDeformats(const DeformatCase& c, const NumberSeparators& seps) {
  // Starts as the opposite of what is expected, so a Deformat that never sets the flag fails the
  // row.
  bool ok = !c.ok;
  const std::string value = Picture::Parse(c.picture).Deformat(c.display, seps, &ok);
  EXPECT_EQ(ok, c.ok) << c.picture << " of \"" << c.display << "\" with '" << seps.decimal << "'";
  if (c.ok) {
    EXPECT_EQ(value, c.value) << c.picture << " of \"" << c.display << "\"";
  }
}

// Reading is more lenient than showing, yet shown text may lose information: day 4 displays as
// 01/01/01 under "@d1", but that text reads back as 73053, the first day of 2001. Where a form has
// no day, the first of the month is taken, so 01/2020 gives 79992, nine days before 80001. Half a
// second adds 50 hundredths, as in 6120051.
TEST(PictureTest, DeformatsTypedAndShownText) {
  const DeformatCase cases[] = {
      {"@n-_9.2", " -1234.50", "-1234.5", true},
      {"@n-_9.2", "1234", "1234", true},
      {"@n-_9.2", "", "0", true},
      {"@n-_9.2", "   -0.00", "0", true},
      {"@n-_9.2", "+5", "5", true},
      {"@n-_9.2", ".5", "0.5", true},
      {"@n-_9.2", "12.", "12", true},
      {"@n12.2", "1,234,567.89", "1234567.89", true},
      {"@n9.2-", "1,234.50-", "-1234.5", true},
      {"@n9.2-", "-1,234.50", "-1234.5", true},  // a leading sign is always understood
      {"@n(10.2)", "(1,234.50)", "-1234.5", true},
      {"@n$10.2", " $1,234.50", "1234.5", true},
      {"@n-$10.2", "-$1,234.50", "-1234.5", true},
      {"@n10.2~ EUR~", "  5.00 EUR", "5", true},
      {"@n010.2", "-001234.50", "-1234.5", true},
      {"@n*10.2", "**1,234.50", "1234.5", true},
      {"@n6b", "      ", "0", true},
      {"@n_3", "007", "7", true},
      {"@n-_9.2", "12.345", "12.345", true},  // the field decides its places
      // Anything but one number in the picture's form is refused.
      {"@n-_9.2", "12x4", "", false},
      {"@n-_9.2", "abc", "", false},
      {"@n-_9.2", "1.2.3", "", false},
      {"@n-_9.2", "12,5", "", false},   // a comma groups threes, it is no point
      {"@n-_9.2", "1,2,3", "", false},
      {"@n-_9.2", "1,23", "", false},
      {"@n-_9.2", "1234,567", "", false},
      {"@n-_9.2", ",123", "", false},
      {"@n-_9.2", "1,234,", "", false},
      {"@n-_9.2", "1-2", "", false},
      {"@n-_9.2", "1 2", "", false},
      {"@n-_9.2", "--5", "", false},
      {"@n-_9.2", "-+5", "", false},
      {"@n-_9.2", "5)", "", false},
      {"@n-_9.2", "(5)", "", false},    // not this picture's sign
      {"@n-_9.2", "5-", "", false},
      {"@n(10.2)", "(5", "", false},
      {"@n(10.2)", "-(5)", "", false},
      {"@n9.2-", "-5-", "", false},
      {"@n-_9.2", "-", "", false},
      {"@n-_9.2", ".", "", false},
      {"@n-_9.2", "- 5", "", false},
      {"@n-_9.2", "1e3", "", false},
      // A number too wide for the picture is refused like junk.
      {"@n-_9.2", "999999.99", "999999.99", true},  // nine characters: it shows
      {"@n-_9.2", "-100000", "", false},
      {"@n-_9.2", "123456789012", "", false},
      {"@n_3", "1234", "", false},
      {"@n6b", "-9999", "-9999", true},      // "-9,999"
      {"@n6b", "-99999", "", false},   // "-99,999" is seven
      // Strings cut to the width; trailing blanks are layout.
      {"@s16", "ABC             ", "ABC", true},
      {"@s3", "ABCDEF", "ABC", true},
      {"@s3", " A", " A", true},
      // Dates and times back to serials.
      {"@d1", "01/01/01", "73053", true},  // 2001: two-digit years below 50
      {"@d1", "01/01/99", "72322", true},
      {"@d2", "1/10/2020", "80001", true},
      {"@d6.", "10.01.2020", "80001", true},
      {"@d3", "jan 10,2020", "80001", true},
      {"@d4", "January 10, 2020", "80001", true},
      {"@d12", "20200110", "80001", true},
      {"@d14", "01/2020", "79992", true},
      {"@d18", "Friday, January 10, 2020", "80001", true},
      {"@d2", "", "0", true},
      {"@d2", "02/30/2020", "0", false},
      {"@d2", "hello", "0", false},
      {"@d2", "1/2/3/4", "0", false},
      {"@t4", "17:00:00", "6120001", true},
      {"@t1", "17:00", "6120001", true},
      {"@t6", "12:30:00PM", "4500001", true},
      {"@t3", "12:00AM", "1", true},
      {"@t8", "5:00:34 PM", "6123401", true},
      {"@t2", "1700", "6120001", true},
      {"@t4", "17:00:00.5", "6120051", true},
      {"@t4", "", "0", true},
      {"@t4", "25:00", "0", false},
      {"@t4", "13:00 PM", "0", false},
  };
  for (const DeformatCase& c : cases) ExpectDeformats(c, NumberSeparators{'.', ','});
}

// Where the station writes a decimal comma, the comma is the point and the
// point groups threes; what the pictures show reads back all the same.
TEST(PictureTest, ReadsTypedNumbersWithTheStationsDecimalComma) {
  const NumberSeparators comma{',', '.'};
  const DeformatCase cases[] = {
      {"@n-_9.2", "12,5", "12.5", true},
      {"@n-_9.2", "-12,50", "-12.5", true},
      {"@n-_9.2", "1.234,5", "1234.5", true},
      {"@n12.2", "1.234.567,89", "1234567.89", true},
      {"@n-_9.2", ",5", "0.5", true},
      {"@n-_9.2", "0,004", "0.004", true},
      {"@n-_9.2", "12.5", "", false},   // a point groups threes here
      {"@n-_9.2", "1,2,3", "", false},
      {"@n-_9.2", "1.2.3", "", false},
      {"@n-_9.2", "1 2", "", false},
      {"@n-_9.2", ",", "", false},
  };
  for (const DeformatCase& c : cases) ExpectDeformats(c, comma);

  const NumberSeparators saved = StationSeparators();
  // From here on Deformat is called without separators and so takes the station's.
  SetStationSeparators(comma);
  Picture n = Picture::Parse("@n12.2");
  bool ok = false;
  EXPECT_EQ(n.Deformat("2,5", &ok), "2.5");
  EXPECT_TRUE(ok);
  // DeformatShown is for text that Format made. The two must agree on the separators, so the value
  // comes back even with a decimal comma set.
  EXPECT_EQ(n.DeformatShown(n.Format("1234.5"), &ok), "1234.5");
  EXPECT_TRUE(ok);
  SetStationSeparators(NumberSeparators{'.', ','});
  // The same text is now refused, since a comma groups threes and one digit follows it. A refused
  // number comes back as "0", so callers have to look at the flag to tell it from a real zero.
  EXPECT_EQ(n.Deformat("2,5", &ok), "0");
  EXPECT_FALSE(ok);
  // The checks above are EXPECTs, which carry on after a failure, so this line is still reached.
  // The round trips below also read with the station's separators and need the decimal point.
  SetStationSeparators(saved);
}

TEST(PictureTest, NumbersAndDatesSurviveARoundTrip) {
  const char* numbers[] = {"0", "-1234.5", "99999.99", "-0.01", "17"};
  Picture n = Picture::Parse("@n-_9.2");
  // The raw form has no trailing zeros: 17 shows as 17.00 and must come back as 17.
  for (const char* v : numbers) EXPECT_EQ(n.Deformat(n.Format(v)), v);

  for (int form = 1; form <= 18; ++form) {
    // 80023 is 1 February 2020, 22 days after 80001. Its year also survives the two-digit forms,
    // because 20 lies below 50 and is read as 2020.
    Picture d = Picture::Parse("@d" + std::to_string(form));
    // The first of a month survives even the forms without a day.
    EXPECT_EQ(d.Deformat(d.Format("80023")), "80023") << "form " << form;
  }
  for (int form = 1; form <= 8; ++form) {
    // Forms 2 and 5 are left out of the round trip; the tables above cover "@t2" when reading and
    // "@t5" when formatting.
    if (form == 2 || form == 5) continue;
    Picture t = Picture::Parse("@t" + std::to_string(form));
    // Exactly 17:00:00 is used because forms that stop at the minutes then lose nothing.
    EXPECT_EQ(t.Deformat(t.Format("6120001")), "6120001") << "form " << form;
  }
}

// 0 stands for a date or time that does not exist. The day before the first serial therefore gives
// 0, not 3, and month 13 does not roll over into the next year.
TEST(DateFormsTest, SerialsMatchTheCalendar) {
  EXPECT_EQ(DaySerial(1801, 1, 1), 4);
  EXPECT_EQ(DaySerial(2000, 2, 29), DaySerial(2000, 2, 28) + 1);
  EXPECT_EQ(DaySerial(1900, 2, 29), 0);  // 1900 was no leap year
  EXPECT_EQ(DaySerial(1800, 12, 31), 0);
  EXPECT_EQ(DaySerial(2020, 13, 1), 0);
  CivilDate c;
  ASSERT_TRUE(DateOfSerial(80001, &c));
  EXPECT_EQ(c.year, 2020);
  EXPECT_EQ(c.month, 1);
  EXPECT_EQ(c.day, 10);
  EXPECT_FALSE(DateOfSerial(3, &c));
  // The last hundredth of the day is number 8639999 counted from 0, plus one. Hour 24 is refused
  // and does not wrap to midnight, which would be 1.
  EXPECT_EQ(ClockValue(23, 59, 59, 99), 8640000);
  EXPECT_EQ(ClockValue(24, 0, 0), 0);
}

// Date form 17 and time form 8 follow the desktop's patterns, in both directions for the date. The
// pictures are parsed after the new forms are set, and are written here without '@' and in
// capitals.
TEST(DateFormsTest, DesktopFormsCanBeReplaced) {
  const DesktopForms saved = CurrentDesktopForms();
  DesktopForms iso;
  iso.shortDate = "yyyy-MM-dd";
  iso.longTime = "HH:mm:ss";
  SetDesktopForms(iso);
  EXPECT_EQ(Picture::Parse("D17").Format("80001"), "2020-01-10");
  EXPECT_EQ(Picture::Parse("T8").Format("6123401"), "17:00:34");
  EXPECT_EQ(Picture::Parse("D17").Deformat("2020-01-10"), "80001");
  // Without this, the tables above that expect 1/10/2020 and 5:00:34 PM from the same two forms
  // would fail if they ran later in this process.
  SetDesktopForms(saved);
}

}  // namespace
}  // namespace rt
