/*
 * Reads, writes, checks and compares one field's raw bytes according to its type, size and places.
 * Reads decode the bytes into a Decimal or text. Writes first ask Holds or HoldsText whether the
 * value fits, then store the rounded, cut or clamped form and return that answer. Text and numbers
 * cross over through Decimal::ParseLeading and ToString, so each storage form needs just one
 * reader and one writer. The bytes belong to the caller and must outlive the reference; the null
 * checks make reads give zero or empty text and turn writes into no-ops.
 */
#include "runtime/data/any_ref.h"

#include <cstring>
#include <limits>

#include "runtime/data/utf8.h"

namespace rt {

namespace {

using i128 = __int128;

// Answers 0 for types that are not fixed-width integers. Callers take the smaller of this and the
// field's size, so a field described as shorter than its type is not overrun.
uint32_t Width(FieldType t) {
  switch (t) {
    case FieldType::Byte: return 1;
    case FieldType::Short:
    case FieldType::UShort: return 2;
    case FieldType::Long: return 4;
    default: return 0;
  }
}

int64_t LowestOf(FieldType t) {
  switch (t) {
    case FieldType::Short: return std::numeric_limits<int16_t>::min();
    case FieldType::Long: return std::numeric_limits<int32_t>::min();
    // Byte and UShort are unsigned, so 0 is their true lowest value.
    default: return 0;
  }
}

int64_t HighestOf(FieldType t) {
  switch (t) {
    case FieldType::Byte: return 0xFF;
    case FieldType::Short: return std::numeric_limits<int16_t>::max();
    case FieldType::UShort: return 0xFFFF;
    default: return std::numeric_limits<int32_t>::max();
  }
}

// Little endian regardless of the host; `n` never exceeds the field.
int64_t ReadInt(const std::byte* p, FieldType t, uint32_t n) {
  uint32_t u = 0;
  for (uint32_t i = 0; i < n; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  // Narrowing to the type's own width restores the sign: the Short bytes FE FF give u = 0xFFFE,
  // which becomes -2.
  switch (t) {
    case FieldType::Byte: return static_cast<uint8_t>(u);
    case FieldType::Short: return static_cast<int16_t>(u);
    case FieldType::UShort: return static_cast<uint16_t>(u);
    default: return static_cast<int32_t>(u);
  }
}

void WriteInt(std::byte* p, uint32_t n, int64_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (uint32_t i = 0; i < n; ++i) p[i] = static_cast<std::byte>((u >> (8 * i)) & 0xFF);
}

// Even positions are the high half of a byte: nibble 3 is the low half of p[1].
int Nibble(const std::byte* p, uint32_t k) {
  unsigned b = static_cast<unsigned>(p[k / 2]);
  return k % 2 == 0 ? static_cast<int>(b >> 4) : static_cast<int>(b & 0x0F);
}

// The other half of the byte is kept. v must lie in 0..15, or its bits would spill into the
// neighbour.
void SetNibble(std::byte* p, uint32_t k, int v) {
  unsigned b = static_cast<unsigned>(p[k / 2]);
  b = k % 2 == 0 ? ((b & 0x0F) | (static_cast<unsigned>(v) << 4)) : ((b & 0xF0) | static_cast<unsigned>(v));
  p[k / 2] = static_cast<std::byte>(b);
}

// Nibble 0 is the sign, nibbles 1 .. 2*size-1 the digits.  A damaged
// nibble reads as 0 so that a bad record never stops a program.
Decimal ReadPacked(const std::byte* p, uint32_t size, int places) {
  // Without this the sign test below would read a byte outside the field.
  if (size == 0) return Decimal();
  i128 units = 0;
  uint32_t nibbles = 2 * size;
  bool big = false;
  uint32_t k = 1;
  // The first 18 digits in 64 bits (all of them, for every field of the
  // count lines), the rest in 128.
  uint64_t head = 0;
  for (; k < nibbles && k <= 18; ++k) {
    int d = Nibble(p, k);
    head = head * 10 + static_cast<uint64_t>(d > 9 ? 0 : d);
  }
  units = static_cast<i128>(head);
  for (; k < nibbles; ++k) {
    int d = Nibble(p, k);
    if (d > 9) d = 0;
    // Tested before multiplying, with room for the largest digit, so units * 10 + d cannot
    // overflow. Only fields of 20 bytes or more have enough digits to get here.
    if (units > (std::numeric_limits<i128>::max() - 9) / 10) {
      big = true;
      break;
    }
    units = units * 10 + d;
  }
  if (big) units = std::numeric_limits<i128>::max() / 10;  // saturates in FromUnits
  // Only 0xF means negative; every other sign nibble reads as positive. The bytes F1 25 at two
  // places give -1.25.
  if (Nibble(p, 0) == 0xF) units = -units;
  return Decimal::FromUnits(units, places);
}

// One nibble goes to the sign, so 3 bytes hold five digits and the limit is 99999. For size 0 the
// digit count becomes -1, the loop does not run and the limit is 0.
i128 MaxPacked(uint32_t size) {
  int digits = static_cast<int>(2 * size - 1);
  if (digits > Decimal::kMaxDigits) digits = Decimal::kMaxDigits;
  i128 m = 0;
  for (int i = 0; i < digits; ++i) m = m * 10 + 9;
  return m;
}

void WritePacked(std::byte* p, uint32_t size, int places, const Decimal& d) {
  if (size == 0) return;
  Decimal r = d.Rescaled(places);
  i128 units = r.Units();
  // Rescaled keeps fewer places only when the value is too large anyway.
  bool tooBig = r.Places() != places;
  i128 mag = units < 0 ? -units : units;
  i128 max = MaxPacked(size);
  // With 3 bytes and two places, 12345.678 becomes 1234568 units, exceeds 99999 and is stored as
  // 999.99.
  if (tooBig || mag > max) mag = max;
  bool negative = units < 0 && mag != 0;
  // The digit loops stop when the value runs out, so the leading nibbles must already be zero.
  std::memset(p, 0, size);
  uint32_t k = 2 * size - 1;
  // Once the rest fits 64 bits (for nearly every value, at once) it is
  // divided in 64 bits, which an import of a million lines feels.
  for (; k >= 1 && mag > static_cast<i128>(UINT64_MAX); --k) {
    SetNibble(p, k, static_cast<int>(mag % 10));
    mag /= 10;
  }
  // Carries on at the k where the first loop stopped. Stopping at k = 1 keeps nibble 0 for the
  // sign, and the clamp above ensures that no digit is left over.
  for (uint64_t m = static_cast<uint64_t>(mag); k >= 1 && m > 0; --k) {
    SetNibble(p, k, static_cast<int>(m % 10));
    m /= 10;
  }
  // In 3 bytes at two places, -12.50 ends up as F0 12 50.
  SetNibble(p, 0, negative ? 0xF : 0x0);
}

int Sign(std::strong_ordering c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

// The text of a string field without copying it: compares run in sorts.
std::string_view View(const std::byte* data, FieldType type, uint32_t size) {
  const char* p = reinterpret_cast<const char*>(data);
  if (type == FieldType::CString) {
    // The search is bounded by the field, so a CSTRING without a terminator yields all its bytes.
    // The view points into the field and changes with it.
    const void* end = std::memchr(data, 0, size);
    return std::string_view(p, end ? static_cast<size_t>(static_cast<const char*>(end) - p) : size);
  }
  return std::string_view(p, size);
}

}  // namespace

AnyRef::AnyRef(void* data, const FieldDesc& desc)
    : data_(static_cast<std::byte*>(data)), type_(desc.type), size_(desc.size), places_(desc.places) {}

// The record must not be null: later checks see only the field's address, after the offset was
// added.
AnyRef AnyRef::InRecord(void* record, const FieldDesc& desc) {
  return AnyRef(static_cast<std::byte*>(record) + desc.offset, desc);
}

Value AnyRef::Get() const {
  if (IsNumeric(type_)) return Value(Number());
  return Value(Text());
}

std::string AnyRef::Text() const {
  if (data_ == nullptr) return std::string();
  switch (type_) {
    case FieldType::String:
    case FieldType::CString: return std::string(View(data_, type_, size_));
    default: return Number().ToString();
  }
}

Decimal AnyRef::Number() const {
  if (data_ == nullptr) return Decimal();
  switch (type_) {
    case FieldType::Decimal: return ReadPacked(data_, size_, places_);
    case FieldType::String:
    case FieldType::CString: return Decimal::ParseLeading(Text());
    default: {
      uint32_t n = Width(type_) < size_ ? Width(type_) : size_;
      return Decimal::FromInt(ReadInt(data_, type_, n));
    }
  }
}

bool AnyRef::Set(const Value& v) {
  if (v.IsText()) return SetText(v.Text());
  return SetNumber(v.Number());
}

bool AnyRef::Holds(const Decimal& d) const {
  if (data_ == nullptr) return false;
  switch (type_) {
    case FieldType::String:
    case FieldType::CString: return HoldsText(d.ToString());
    case FieldType::Decimal: {
      // Rounding comes before the range test, as in WritePacked: for 3 bytes and two places
      // 999.994 fits, but 999.995 rounds to 1000.00 and does not.
      Decimal r = d.Rescaled(places_);
      if (r.Places() != places_ || r.Overflowed()) return false;
      i128 mag = r.Units() < 0 ? -r.Units() : r.Units();
      return mag <= MaxPacked(size_);
    }
    default: {
      if (d.Overflowed()) return false;
      // Places are dropped by the conversion rule; only the range matters.
      int64_t v = d.ToInt();
      // 255.9 fits a Byte because it truncates to 255; 256 does not. ToInt saturates far outside
      // these ranges, so huge values fail too.
      return v >= LowestOf(type_) && v <= HighestOf(type_);
    }
  }
}

bool AnyRef::HoldsText(std::string_view text) const {
  if (data_ == nullptr) return false;
  switch (type_) {
    case FieldType::String:
    case FieldType::CString: {
      // A CSTRING gives up one byte to its terminator. Blanks are then stripped only while the
      // text is too long, so "abc  " fits a STRING(3) and "abcd" does not.
      size_t room = type_ == FieldType::String ? size_ : (size_ == 0 ? 0 : size_ - 1);
      while (text.size() > room && text.back() == ' ') text.remove_suffix(1);
      return text.size() <= room;
    }
    default: return Holds(Decimal::ParseLeading(text));
  }
}

bool AnyRef::SetText(std::string_view text) {
  if (data_ == nullptr) return false;
  switch (type_) {
    case FieldType::String: {
      bool fits = HoldsText(text);
      const size_t n = Utf8Prefix(text, size_);
      // The text must not overlap the field, since memcpy does not allow it; Assign passes a copy.
      std::memcpy(data_, text.data(), n);
      std::memset(data_ + n, ' ', size_ - n);
      return fits;
    }
    case FieldType::CString: {
      // Handled apart because size_ - 1 would wrap around for an empty field.
      if (size_ == 0) return text.empty();
      bool fits = HoldsText(text);
      const size_t n = Utf8Prefix(text, size_ - 1);
      std::memcpy(data_, text.data(), n);
      // Clears at least the last byte, which provides the terminator, and leaves no remains of a
      // longer old text.
      std::memset(data_ + n, 0, size_ - n);
      return fits;
    }
    // The answer concerns the parsed number only: "abc" in a Long field stores 0 and returns true.
    default: return SetNumber(Decimal::ParseLeading(text));
  }
}

bool AnyRef::SetNumber(const Decimal& d) {
  if (data_ == nullptr) return false;
  switch (type_) {
    case FieldType::String:
    case FieldType::CString: return SetText(d.ToString());
    case FieldType::Decimal: {
      bool fits = Holds(d);
      WritePacked(data_, size_, places_, d);
      return fits;
    }
    default: {
      bool fits = Holds(d);
      int64_t v = d.ToInt();
      // Without the clamp WriteInt would keep just the low bytes: 70000 in a Short would become
      // 4464 instead of 32767.
      if (v < LowestOf(type_)) v = LowestOf(type_);
      if (v > HighestOf(type_)) v = HighestOf(type_);
      uint32_t n = Width(type_) < size_ ? Width(type_) : size_;
      WriteInt(data_, n, v);
      return fits;
    }
  }
}

void AnyRef::Assign(const AnyRef& from) {
  if (data_ == nullptr || from.data_ == nullptr) return;
  // Identical layouts are copied byte for byte, without decoding or rounding, so even damaged
  // nibbles arrive unchanged. The two fields may overlap, hence memmove.
  if (from.type_ == type_ && from.size_ == size_ && from.places_ == places_) {
    if (from.data_ != data_) std::memmove(data_, from.data_, size_);
    return;
  }
  // The source's kind picks the route, and the setter's answer is dropped: callers that must know
  // about clamping or cutting have to ask Holds or use a setter.
  if (IsNumeric(from.type_)) {
    SetNumber(from.Number());
  } else {
    SetText(from.Text());
  }
}

void AnyRef::Clear(ClearTo how) {
  if (data_ == nullptr) return;
  switch (type_) {
    case FieldType::String:
      std::memset(data_, how == ClearTo::Blank ? ' ' : (how == ClearTo::Lowest ? 0x00 : 0xFF), size_);
      return;
    case FieldType::CString:
      if (size_ == 0) return;
      std::memset(data_, how == ClearTo::Highest ? 0xFF : 0x00, size_ - 1);
      // Keeps the terminator even for Highest, so the 0xFF bytes still end inside the field.
      data_[size_ - 1] = std::byte{0};
      return;
    case FieldType::Decimal:
      if (how == ClearTo::Blank) {
        std::memset(data_, 0, size_);
      } else {
        i128 m = MaxPacked(size_);
        // Places are 0 on both sides, so the nines go in as plain digits; 99999 in a field with
        // two places reads back as 999.99.
        WritePacked(data_, size_, 0, Decimal::FromUnits(how == ClearTo::Lowest ? -m : m, 0));
      }
      return;
    default: {
      uint32_t n = Width(type_) < size_ ? Width(type_) : size_;
      WriteInt(data_, n, how == ClearTo::Blank ? 0 : (how == ClearTo::Lowest ? LowestOf(type_) : HighestOf(type_)));
    }
  }
}

int AnyRef::Compare(const AnyRef& other, bool noCase) const {
  bool a = IsNumeric(type_), b = IsNumeric(other.type_);
  // Values are compared, not bytes, so a Short 5 equals a DECIMAL 5.00.
  if (a && b) return Sign(Number() <=> other.Number());
  // Two text fields compare as text even when both hold digits: that is the
  // order a key on them has.
  if (!a && !b) {
    // Text() turns a null reference into an empty string, whereas View would search from a null
    // pointer.
    if (data_ == nullptr || other.data_ == nullptr) return CompareText(Text(), other.Text(), noCase);
    return CompareText(View(data_, type_, size_), View(other.data_, other.type_, other.size_), noCase);
  }
  return CompareValues(Get(), other.Get(), noCase);
}

}  // namespace rt
