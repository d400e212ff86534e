// A reference to a typed value in memory: a field of a record buffer, a
// queue field or a free-standing variable.  The runtime's conversions,
// comparison, assignment across types and CLEAR all go through here.
//
// Conversion rules (every write stays inside the field's own bytes):
//   - Text into a number field: the leading numeric part of the text
//     ("12.5kg" -> 12.5, "abc" -> 0).
//   - Numbers into integer fields are truncated toward zero; values outside
//     the type's range are clamped to its lowest or highest value.
//   - Numbers into a DECIMAL are rounded half away from zero to its places;
//     values with more digits than it holds are clamped to its largest
//     magnitude (all nines) with the value's sign.
//   - Text into STRING(n) is cut at n bytes or padded with blanks; into
//     CSTRING(n) cut at n-1 bytes and zero terminated.
//   The setters answer false when they had to clamp or cut (the field got
//   another value than the one given); Holds asks before writing.  Code
//   that takes a value from a user or a file refuses it then, rather than
//   store a different one.
//   - A STRING reads back with its trailing blanks; comparisons ignore them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/data/field_type.h"
#include "runtime/data/value.h"

namespace rt {

enum class ClearTo : int { Lowest = -1, Blank = 0, Highest = 1 };

class AnyRef {
 public:
  AnyRef() = default;
  // `desc.offset` is ignored: `data` already points at the field.
  AnyRef(void* data, const FieldDesc& desc);
  // A field of a record buffer that starts at `record`.
  static AnyRef InRecord(void* record, const FieldDesc& desc);

  bool IsNull() const { return data_ == nullptr; }
  FieldType Type() const { return type_; }
  uint32_t Size() const { return size_; }
  int Places() const { return places_; }
  std::byte* Data() const { return data_; }

  Value Get() const;            // text for strings, a Decimal otherwise
                                // (at the field's places for a DECIMAL)
  // As displayed without a picture: a STRING with its trailing blanks, a
  // CSTRING up to its terminator, a number in plain form with trailing zero
  // places dropped (a DECIMAL(7,2) holding 12.50 is "12.5", as
  // Decimal::ToString).  Pictures format numbers for display.
  std::string Text() const;
  Decimal Number() const;

  bool Set(const Value& v);
  bool SetText(std::string_view text);
  bool SetNumber(const Decimal& d);
  // Would the setters store this value as given (numbers rounded to the
  // field's places, trailing blanks of text aside)?
  bool Holds(const Decimal& d) const;
  bool HoldsText(std::string_view text) const;
  void Assign(const AnyRef& from);  // across types, by the rules above

  // Blank: blanks for STRING, empty for CSTRING, zero for numbers.
  // Lowest/Highest: the type's extremes (STRING: all 0x00 / all 0xFF).
  void Clear(ClearTo how = ClearTo::Blank);

  // As CompareValues: numbers numerically, strings as text with trailing
  // blanks ignored, case-insensitively when noCase.  Two string fields
  // always compare as text, even when both hold digits ("10" < "9"): that
  // is the order of a key on them.
  int Compare(const AnyRef& other, bool noCase = false) const;

 private:
  std::byte* data_ = nullptr;
  FieldType type_ = FieldType::Long;
  uint32_t size_ = 0;
  int places_ = 0;
};

}  // namespace rt
