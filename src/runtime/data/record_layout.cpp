/*
 * Builds a packed record description one field at a time and looks fields up by label. The typed
 * builders clamp their arguments, fill a FieldDesc through Make and pass it to Add, the one place
 * where offsets and the total size are assigned. Lookup tries the full label first and falls back
 * to the part after the prefix.
 */
#include "runtime/data/record_layout.h"

#include <utility>

namespace rt {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

FieldDesc Make(std::string label, FieldType type, uint32_t size, int places = 0) {
  FieldDesc f;
  f.label = std::move(label);
  f.type = type;
  f.size = size;
  f.places = static_cast<uint8_t>(places);
  return f;
}

}  // namespace

int RecordLayout::Add(FieldDesc field) {
  // The offset is the size so far: a LONG followed by a 10-byte STRING gives offsets 0 and 4 and a
  // size of 14.
  field.offset = static_cast<uint32_t>(size_);
  size_ += field.size;
  fields_.push_back(std::move(field));
  return FieldCount();
}

int RecordLayout::AddLong(std::string label) { return Add(Make(std::move(label), FieldType::Long, 4)); }
int RecordLayout::AddShort(std::string label) { return Add(Make(std::move(label), FieldType::Short, 2)); }
int RecordLayout::AddUShort(std::string label) {
  return Add(Make(std::move(label), FieldType::UShort, 2));
}
int RecordLayout::AddByte(std::string label) { return Add(Make(std::move(label), FieldType::Byte, 1)); }

int RecordLayout::AddDecimal(std::string label, int digits, int places) {
  // Digits are clamped before places, since places is capped by the final digit count.
  if (digits < 1) digits = 1;
  if (digits > 31) digits = 31;
  if (places < 0) places = 0;
  if (places > digits) places = digits;
  // 7 digits take 7/2+1 = 4 bytes; 8 digits take 5 bytes, which hold 9.
  return Add(Make(std::move(label), FieldType::Decimal, static_cast<uint32_t>(digits / 2 + 1), places));
}

int RecordLayout::AddString(std::string label, uint32_t length) {
  return Add(Make(std::move(label), FieldType::String, length == 0 ? 1 : length));
}

int RecordLayout::AddCString(std::string label, uint32_t length) {
  return Add(Make(std::move(label), FieldType::CString, length == 0 ? 1 : length));
}

int RecordLayout::FindField(std::string_view label) const {
  // An exact match wins at once, so a field labelled just "SKU" is found even when "PID:SKU" also
  // exists.
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (EqualNoCase(fields_[i].label, label)) return static_cast<int>(i + 1);
  }
  // A bare name finds a field only when no other field has the same one.
  std::string_view bare = BareLabel(label);
  int found = 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (EqualNoCase(BareLabel(fields_[i].label), bare)) {
      if (found != 0) return 0;
      found = static_cast<int>(i + 1);
    }
  }
  // The sizes differ when the caller gave a prefix, so "ORD:SKU" does not fall back to "PID:SKU".
  return bare.size() == label.size() ? found : 0;
}

std::string_view RecordLayout::BareLabel(std::string_view label) {
  size_t colon = label.rfind(':');
  // The last colon counts: "A:B:C" gives "C".
  return colon == std::string_view::npos ? label : label.substr(colon + 1);
}

}  // namespace rt
