// Display pictures: how a value is shown in a control or a list cell, and
// how the text a user typed is turned back into a value.
//
// A picture is parsed once (Picture::Parse) and then applied any number of
// times.  Values travel as plain text in the runtime's canonical forms:
//
//   numbers  "-1234.5", "0", "12"     (optional '-', digits, optional '.')
//   dates    the day serial as digits (day 4 = 1 January 1801; 0 = none)
//   times    hundredths of a second since midnight plus one, as digits
//            (1 = 00:00:00.00; 0 = none)
//   strings  any text
//
// Grammar (the leading '@' is optional and letters are case-insensitive, so
// "@n-_9.2", "n-_9.2" and "N-_9.2" are the same picture):
//
//   string   s<width>                    "@s16": cut or blank-pad to 16
//   number   n [sign] [currency] [fill] <width> [.<places>] [trail] [b]
//            sign      '-'  leading minus for negatives (also the default)
//                      '('  negatives in parentheses, "(1,234.50)"
//            currency  '$' or ~text~, written before the digits; a ~text~
//                      after the places is written after them instead
//            fill      '0'  zero fill, no grouping character
//                      '*'  asterisk fill, ',' grouping
//                      '_'  blank fill, no grouping character
//                      none blank fill, ',' grouping
//            width     total characters, sign, currency and point included
//            trail     '-'  trailing minus instead of a leading one
//                      ')'  closes a '(' sign
//            b         blank when the rounded value is zero
//   date     d<form>[sep]                forms 1..18 (see date_forms.h)
//   time     t<form>[sep]                forms 1..8  (see date_forms.h)
//            sep: '.' '-' '_' (blank) or '`' (comma) instead of the form's
//            own separator
//
// A number is rounded half away from zero to the picture's places.  One that
// does not fit the width shows as '#' repeated width times.  A date or time
// whose number names no day or time shows blank.  A malformed
// picture (Picture::valid() false) formats every value as the raw value and
// deformats display text unchanged, so nothing is ever hidden or lost.

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rt {

// The characters a number is written with.  Typed text is read with the
// station's (its LC_NUMERIC locale names the decimal separator; grouping is
// the other of '.' and ','); pictures always show a point and commas.
struct NumberSeparators {
  char decimal = '.';
  char grouping = ',';
};

NumberSeparators StationSeparators();
// Replaces the station's separators (tests); nullopt reads the locale again.
void SetStationSeparators(std::optional<NumberSeparators> seps);

enum class PictureKind { Invalid, String, Number, Date, Time };

struct Picture {
  PictureKind kind = PictureKind::Invalid;
  std::string text;  // the picture as given, for PropColumnPicture and errors

  int width = 0;     // String and Number: display width in characters

  // Number pictures.
  int places = 0;
  char fill = ' ';          // ' ', '0' or '*'
  char grouping = ',';      // '\0' for none
  bool parentheses = false;
  bool trailingMinus = false;
  bool blankWhenZero = false;
  std::string currency;
  bool currencyAfter = false;

  // Date and time pictures.
  int form = 0;
  char separator = '\0';    // '\0' keeps the form's own separator

  static Picture Parse(std::string_view text);
  bool valid() const { return kind != PictureKind::Invalid; }

  // Display text of a canonical value (see above).
  std::string Format(std::string_view value) const;

  // Canonical value of typed text, read with the station's separators.
  // Numbers are read strictly: blanks around them, the picture's currency
  // and fill, one sign (leading, or the picture's own trailing minus or
  // parentheses), digits with grouping only between groups of three, one
  // decimal separator; blank is zero.  Anything else, or a number too wide
  // for the picture to show, sets *ok (if given) to false and gives "0".
  std::string Deformat(std::string_view display, bool* ok = nullptr) const;
  // The same for the text the picture itself showed (point and commas).
  std::string DeformatShown(std::string_view display, bool* ok = nullptr) const;
  std::string Deformat(std::string_view display, const NumberSeparators& seps,
                       bool* ok = nullptr) const;
};

// Format(value) with a picture given as text; the raw value when the picture
// is malformed.
std::string FormatWithPicture(std::string_view picture, std::string_view value);

}  // namespace rt
