/*
 * Tests that reading, writing, clearing, comparing and assigning typed fields through AnyRef give
 * the expected bytes, text and results, and that writes stay inside the field. Desc describes a
 * field, Guarded owns the bytes it lies in, and Ref hands out the AnyRef under test, which writes
 * straight into that buffer. Checks then go two ways: Bytes looks at the raw storage, while Text
 * reads back through the reference itself. D turns literals into Decimal values for the numeric
 * setters.
 */
#include "runtime/data/any_ref.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace rt {
namespace {

// The places count matters for Decimal fields; the other types here leave it at 0. It is narrowed
// to eight bits, so keep it small.
FieldDesc Desc(FieldType type, uint32_t size, int places = 0) {
  FieldDesc d;
  d.type = type;
  d.size = size;
  d.places = static_cast<uint8_t>(places);
  return d;
}

// One field in the middle of a buffer filled with guard bytes, so that a
// write past either end shows.
struct Guarded {
  static constexpr int kGuard = 8;
  // Differs from 0x00, blank and 0xFF, the bytes that clearing a string writes, so a clear that
  // runs too far changes a guard byte.
  static constexpr std::byte kFill{0xA5};
  // A 4-byte field gets a 20-byte buffer: 8 guard bytes, the field, 8 guard bytes. The field
  // itself also starts as fill, not as zero, so a test must write it before its value means
  // anything.
  explicit Guarded(FieldDesc d) : desc(d), buf(d.size + 2 * kGuard, kFill) {}
  // The reference points into buf, so the Guarded must outlive it and buf must not be resized
  // meanwhile.
  AnyRef Ref() { return AnyRef(buf.data() + kGuard, desc); }
  bool GuardsIntact() const {
    // Walks inwards from both ends at once. With a 4-byte field it checks bytes 0 to 7 and 19 down
    // to 12, leaving the field at 8 to 11 alone.
    for (int i = 0; i < kGuard; ++i) {
      if (buf[i] != kFill || buf[buf.size() - 1 - i] != kFill) return false;
    }
    return true;
  }
  std::vector<unsigned> Bytes() const {
    std::vector<unsigned> out;
    // std::byte does not convert to a number by itself; as unsigned, the bytes compare with plain
    // literals and print readably when a test fails.
    for (uint32_t i = 0; i < desc.size; ++i) out.push_back(static_cast<unsigned>(buf[kGuard + i]));
    return out;
  }
  FieldDesc desc;
  std::vector<std::byte> buf;
};

// The parse result is dereferenced unchecked, so pass only literals that are valid numbers.
Decimal D(const char* t) { return *Decimal::Parse(t); }

TEST(PackedDecimal, ByteLayout) {
  // Four bytes are eight half-bytes: the first holds the sign, 0 or F, and the other seven hold
  // digits. With two places, 12345.67 is stored as the digits 1234567, and -12.5 as F followed by
  // 0001250.
  Guarded g(Desc(FieldType::Decimal, 4, 2));  // DECIMAL(7,2)
  g.Ref().SetNumber(D("12345.67"));
  EXPECT_EQ(g.Bytes(), (std::vector<unsigned>{0x01, 0x23, 0x45, 0x67}));
  g.Ref().SetNumber(D("-12.5"));
  EXPECT_EQ(g.Bytes(), (std::vector<unsigned>{0xF0, 0x00, 0x12, 0x50}));
  g.Ref().SetNumber(D("-0.001"));  // rounds to zero, which has no sign
  EXPECT_EQ(g.Bytes(), (std::vector<unsigned>{0x00, 0x00, 0x00, 0x00}));
  EXPECT_TRUE(g.GuardsIntact());
}

TEST(PackedDecimal, RoundTrips) {
  // A field of n bytes holds 2n-1 digits, places included: 4 bytes with 2 places reach 99999.99,
  // and 16 bytes hold 31 digits. Extra places are rounded half away from zero, so 1.005 comes back
  // as 1.01.
  struct Case {
    uint32_t size;
    int places;
    const char* in;
    const char* back;
  } cases[] = {
      {4, 2, "99999.99", "99999.99"},
      {4, 2, "-99999.99", "-99999.99"},
      {4, 2, "1.005", "1.01"},
      {4, 2, "-1.005", "-1.01"},
      {4, 2, "123456", "99999.99"},    // too many digits: all nines, same sign
      {4, 2, "-123456", "-99999.99"},
      {7, 3, "1234567890.123", "1234567890.123"},
      {7, 3, "-0.0005", "-0.001"},
      {1, 0, "-9", "-9"},
      {1, 0, "42", "9"},
      {16, 0, "9999999999999999999999999999999", "9999999999999999999999999999999"},
      {16, 0, "18446744073709551615", "18446744073709551615"},  // either side of 64 bits
      {16, 0, "-18446744073709551616", "-18446744073709551616"},
      {16, 0, "-9999999999999999999999999999999", "-9999999999999999999999999999999"},
      {16, 31, "-0.9999999999999999999999999999999", "-0.9999999999999999999999999999999"},
      {16, 10, "1e40", "999999999999999999999.9999999999"},
  };
  for (const auto& c : cases) {
    Guarded g(Desc(FieldType::Decimal, c.size, c.places));
    g.Ref().SetNumber(D(c.in));
    EXPECT_EQ(g.Ref().Text(), c.back) << c.in;
    EXPECT_TRUE(g.GuardsIntact()) << c.in;
  }
}

TEST(PackedDecimal, DamagedFieldReadsWithoutFailing) {
  Guarded g(Desc(FieldType::Decimal, 4, 2));
  const unsigned char damaged[] = {0x3A, 0x1B, 0xC2, 0xFF};  // sign 3: positive
  // Copied straight into the storage, because the setters would never produce such digits.
  std::memcpy(g.buf.data() + Guarded::kGuard, damaged, 4);
  EXPECT_EQ(g.Ref().Text(), "1002");  // digits A1BC2FF read as 0100200
  // The digits 0000100 with two places make 1.00, and the sign F makes it negative; Text drops the
  // trailing zeros.
  const unsigned char negative[] = {0xF0, 0x00, 0x01, 0x00};
  std::memcpy(g.buf.data() + Guarded::kGuard, negative, 4);
  EXPECT_EQ(g.Ref().Text(), "-1");
}

TEST(IntegerFields, LittleEndianAndClamped) {
  Guarded l(Desc(FieldType::Long, 4));
  l.Ref().SetNumber(Decimal::FromInt(0x01020304));
  EXPECT_EQ(l.Bytes(), (std::vector<unsigned>{0x04, 0x03, 0x02, 0x01}));

  // Out-of-range values stop at the nearest limit, and fractions are cut, not rounded: -12.9 gives
  // -12. Text is read as far as it looks like a number, after leading blanks, and counts as 0 when
  // it does not start with one.
  struct Case {
    FieldType type;
    uint32_t size;
    const char* in;
    const char* out;
  } cases[] = {
      {FieldType::Byte, 1, "255", "255"},         {FieldType::Byte, 1, "256", "255"},
      {FieldType::Byte, 1, "-1", "0"},            {FieldType::Short, 2, "-32769", "-32768"},
      {FieldType::Short, 2, "32768", "32767"},    {FieldType::Short, 2, "-12.9", "-12"},
      {FieldType::UShort, 2, "65536", "65535"},   {FieldType::UShort, 2, "-5", "0"},
      {FieldType::Long, 4, "2147483648", "2147483647"},
      {FieldType::Long, 4, "-1e30", "-2147483648"},
      {FieldType::Long, 4, "12.99", "12"},
      {FieldType::Long, 4, "12abc", "12"},        {FieldType::Long, 4, "abc", "0"},
      {FieldType::Long, 4, "  -7 items", "-7"},
  };
  for (const auto& c : cases) {
    Guarded g(Desc(c.type, c.size));
    g.Ref().SetText(c.in);
    EXPECT_EQ(g.Ref().Text(), c.out) << FieldTypeName(c.type) << " " << c.in;
    EXPECT_TRUE(g.GuardsIntact()) << FieldTypeName(c.type) << " " << c.in;
  }
}

// A value the field cannot hold is stored clamped or cut, and the setter
// says so; Holds gives the same answer without writing.
TEST(AnyRef, SettersTellWhenTheFieldCouldNotHoldTheValue) {
  // Only a value out of range or text that is cut counts as not held. Losing a fraction is fine,
  // so -12.9 fits a Short, and so is losing trailing blanks. A 4-byte CString holds three
  // characters, as the last byte is for the terminator.
  struct Case {
    FieldType type;
    uint32_t size;
    int places;
    const char* in;
    bool holds;
  } cases[] = {
      {FieldType::Decimal, 4, 2, "99999.99", true},    {FieldType::Decimal, 4, 2, "-99999.99", true},
      {FieldType::Decimal, 4, 2, "100000", false},     {FieldType::Decimal, 4, 2, "-100000", false},
      {FieldType::Decimal, 4, 2, "999999.99", false},  {FieldType::Decimal, 4, 2, "123456789012", false},
      {FieldType::Decimal, 4, 2, "99999.994", true},   // rounds to the places, still fits
      {FieldType::Decimal, 4, 2, "99999.995", false},  // rounds past the largest value
      {FieldType::Short, 2, 0, "32767", true},         {FieldType::Short, 2, 0, "32768", false},
      {FieldType::Short, 2, 0, "-12.9", true},         {FieldType::Byte, 1, 0, "-1", false},
      {FieldType::Long, 4, 0, "2147483648", false},    {FieldType::UShort, 2, 0, "65535", true},
      {FieldType::String, 3, 0, "abc  ", true},        {FieldType::String, 3, 0, "abcd", false},
      {FieldType::CString, 4, 0, "abc", true},         {FieldType::CString, 4, 0, "abcd", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FieldTypeName(c.type)) + " " + c.in);
    Guarded g(Desc(c.type, c.size, c.places));
    // Asked before the write, while the field still holds fill, so the answer cannot depend on the
    // value being stored already.
    EXPECT_EQ(g.Ref().HoldsText(c.in), c.holds);
    EXPECT_EQ(g.Ref().SetText(c.in), c.holds);
    EXPECT_TRUE(g.GuardsIntact());
    // Repeats the check through the Decimal setters on a fresh buffer. Text types are left out
    // because their inputs are not numbers for D to parse.
    if (IsNumeric(c.type)) {
      Guarded n(Desc(c.type, c.size, c.places));
      EXPECT_EQ(n.Ref().Holds(D(c.in)), c.holds);
      EXPECT_EQ(n.Ref().SetNumber(D(c.in)), c.holds);
    }
  }
}

TEST(StringFields, CutPaddedTerminated) {
  Guarded s(Desc(FieldType::String, 5));
  s.Ref().SetText("abcdefg");
  EXPECT_EQ(s.Ref().Text(), "abcde");
  s.Ref().SetText("ab");
  EXPECT_EQ(s.Ref().Text(), "ab   ");
  s.Ref().SetNumber(D("-12.50"));
  EXPECT_EQ(s.Ref().Text(), "-12.5");
  EXPECT_EQ(s.Ref().Number().ToString(), "-12.5");
  EXPECT_TRUE(s.GuardsIntact());

  Guarded c(Desc(FieldType::CString, 5));
  c.Ref().SetText("abcdefg");
  EXPECT_EQ(c.Ref().Text(), "abcd");
  EXPECT_EQ(c.Bytes().back(), 0u);
  c.Ref().SetText("a");
  EXPECT_EQ(c.Ref().Text(), "a");
  // The rest of the field is zeroed too; nothing of the longer "abcd" stays behind the terminator.
  EXPECT_EQ(c.Bytes(), (std::vector<unsigned>{'a', 0, 0, 0, 0}));
  EXPECT_TRUE(c.GuardsIntact());
}

// Every kind of write and clear on every type stays inside the field.
TEST(AnyRef, NoWriteLeavesTheField) {
  // Includes one-byte fields, the tightest cases: a Decimal with a single digit and a CString with
  // room for its terminator alone.
  const FieldDesc descs[] = {Desc(FieldType::Byte, 1),    Desc(FieldType::Short, 2),
                             Desc(FieldType::UShort, 2),  Desc(FieldType::Long, 4),
                             Desc(FieldType::Decimal, 1), Desc(FieldType::Decimal, 4, 2),
                             Desc(FieldType::Decimal, 16, 4), Desc(FieldType::String, 1),
                             Desc(FieldType::String, 7),  Desc(FieldType::CString, 1),
                             Desc(FieldType::CString, 6)};
  const std::string longText(300, '7');
  for (const auto& d : descs) {
    Guarded g(d);
    AnyRef r = g.Ref();
    r.SetText(longText);
    r.SetText("-" + longText);
    r.SetNumber(D("-1e35"));
    r.SetNumber(D("0.00000000000000000000000000000015"));
    r.Set(Value("xyz"));
    // Runs after the oversized writes, on the same field, and the guards are checked once at the
    // end for the whole series.
    for (ClearTo how : {ClearTo::Lowest, ClearTo::Blank, ClearTo::Highest}) r.Clear(how);
    Guarded wide(Desc(FieldType::String, 40));
    wide.Ref().SetText(longText);
    r.Assign(wide.Ref());
    EXPECT_TRUE(g.GuardsIntact()) << FieldTypeName(d.type) << "(" << d.size << ")";
  }
}

TEST(AnyRef, ClearPerType) {
  struct Case {
    FieldDesc desc;
    const char* lowest;
    const char* blank;
    const char* highest;
  } cases[] = {
      {Desc(FieldType::Byte, 1), "0", "0", "255"},
      {Desc(FieldType::Short, 2), "-32768", "0", "32767"},
      {Desc(FieldType::UShort, 2), "0", "0", "65535"},
      {Desc(FieldType::Long, 4), "-2147483648", "0", "2147483647"},
      {Desc(FieldType::Decimal, 4, 2), "-99999.99", "0", "99999.99"},
      {Desc(FieldType::Decimal, 7, 3), "-9999999999.999", "0", "9999999999.999"},
      {Desc(FieldType::String, 3), "\0\0\0", "   ", "\xFF\xFF\xFF"},
      {Desc(FieldType::CString, 3), "", "", "\xFF\xFF"},
  };
  for (const auto& c : cases) {
    Guarded g(c.desc);
    // The lowest String is all NUL bytes, which strlen would measure as empty, so its length comes
    // from the field size.
    std::string lowest(c.lowest, c.desc.type == FieldType::String ? c.desc.size : std::strlen(c.lowest));
    g.Ref().Clear(ClearTo::Lowest);
    EXPECT_EQ(g.Ref().Text(), lowest) << FieldTypeName(c.desc.type);
    // Highest comes between the other two because lowest and blank look alike for some types, such
    // as Byte; the blank check then proves that Clear really wrote.
    g.Ref().Clear(ClearTo::Highest);
    EXPECT_EQ(g.Ref().Text(), c.highest) << FieldTypeName(c.desc.type);
    g.Ref().Clear();
    EXPECT_EQ(g.Ref().Text(), c.blank) << FieldTypeName(c.desc.type);
  }
}

TEST(AnyRef, AssignAcrossTypes) {
  Guarded str(Desc(FieldType::String, 8)), lng(Desc(FieldType::Long, 4)),
      dec2(Desc(FieldType::Decimal, 4, 2)), dec0(Desc(FieldType::Decimal, 2, 0)),
      shrt(Desc(FieldType::Short, 2)), cstr(Desc(FieldType::CString, 4)), str2(Desc(FieldType::String, 3));

  str.Ref().SetText("12.5kg");
  lng.Ref().Assign(str.Ref());
  EXPECT_EQ(lng.Ref().Text(), "12");
  dec2.Ref().Assign(str.Ref());
  EXPECT_EQ(dec2.Ref().Text(), "12.5");

  dec2.Ref().SetNumber(D("-2.50"));
  dec0.Ref().Assign(dec2.Ref());  // rounded half away from zero
  EXPECT_EQ(dec0.Ref().Text(), "-3");
  shrt.Ref().Assign(dec2.Ref());  // truncated
  EXPECT_EQ(shrt.Ref().Text(), "-2");
  str.Ref().Assign(dec2.Ref());
  EXPECT_EQ(str.Ref().Text(), "-2.5    ");

  lng.Ref().SetNumber(D("123456"));
  // A number going into text is cut like text, not clamped: 123456 leaves its first three digits.
  str2.Ref().Assign(lng.Ref());
  EXPECT_EQ(str2.Ref().Text(), "123");
  str.Ref().SetText("abcdefgh");
  cstr.Ref().Assign(str.Ref());
  EXPECT_EQ(cstr.Ref().Text(), "abc");

  // Same type and shape copies the bytes, damaged or not.
  Guarded other(Desc(FieldType::String, 8));
  str.Ref().SetText("\xFF\x01 x");
  other.Ref().Assign(str.Ref());
  EXPECT_EQ(other.Ref().Text(), str.Ref().Text());
}

TEST(AnyRef, Compare) {
  Guarded a(Desc(FieldType::String, 6)), b(Desc(FieldType::String, 3)), n(Desc(FieldType::Long, 4)),
      d(Desc(FieldType::Decimal, 4, 2)), c(Desc(FieldType::CString, 8));
  // Reduces a result to -1, 0 or 1, so the tests rely on its sign and not on its size.
  auto sign = [](int v) { return (v > 0) - (v < 0); };

  a.Ref().SetText("10");
  b.Ref().SetText("9");
  EXPECT_EQ(sign(a.Ref().Compare(b.Ref())), -1);  // text fields keep text order
  n.Ref().SetNumber(D("9"));
  EXPECT_EQ(sign(a.Ref().Compare(n.Ref())), 1);   // against a number: numeric
  d.Ref().SetNumber(D("9.00"));
  EXPECT_EQ(n.Ref().Compare(d.Ref()), 0);
  d.Ref().SetNumber(D("9.01"));
  EXPECT_EQ(sign(n.Ref().Compare(d.Ref())), -1);

  a.Ref().SetText("Abc");
  c.Ref().SetText("abc");
  EXPECT_NE(a.Ref().Compare(c.Ref()), 0);
  EXPECT_EQ(a.Ref().Compare(c.Ref(), true), 0);  // and the padding is ignored

  Guarded lowest(Desc(FieldType::String, 6)), highest(Desc(FieldType::String, 6));
  lowest.Ref().Clear(ClearTo::Lowest);
  highest.Ref().Clear(ClearTo::Highest);
  // Both ends hold only if bytes compare as unsigned; as signed values, 0xFF would sort below the
  // letters.
  EXPECT_LT(lowest.Ref().Compare(a.Ref()), 0);
  EXPECT_GT(highest.Ref().Compare(a.Ref(), true), 0);
}

TEST(AnyRef, GetAndNull) {
  Guarded d(Desc(FieldType::Decimal, 4, 2));
  d.Ref().SetText("12.50");
  EXPECT_TRUE(d.Ref().Get().IsNumber());
  // The value keeps the field's two declared places, although Text shows 12.50 without its last
  // zero.
  EXPECT_EQ(d.Ref().Get().Number().Places(), 2);
  EXPECT_EQ(d.Ref().Text(), "12.5");
  // A default-built reference has no field behind it: writes and clears leave no trace, and it
  // reads as empty text.
  AnyRef null;
  EXPECT_TRUE(null.IsNull());
  null.SetText("x");
  null.Clear(ClearTo::Highest);
  EXPECT_EQ(null.Text(), "");
}

}  // namespace
}  // namespace rt
