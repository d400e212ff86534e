// A record layout: the fields of a record buffer in declaration order, laid
// out back to back without padding (a 107-byte record is 107 bytes).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/data/field_type.h"

namespace rt {

class RecordLayout {
 public:
  RecordLayout() = default;

  // Builders: each appends a field at the next offset and returns its
  // 1-based field number.  `digits` and `places` declare DECIMAL(digits,
  // places), which occupies digits/2+1 bytes.
  int AddLong(std::string label);
  int AddShort(std::string label);
  int AddUShort(std::string label);
  int AddByte(std::string label);
  int AddDecimal(std::string label, int digits, int places);
  int AddString(std::string label, uint32_t length);
  int AddCString(std::string label, uint32_t length);
  int Add(FieldDesc field);  // offset is assigned; the rest is kept

  size_t Size() const { return size_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // 1-based, as WHAT/WHO number fields.  Out of range is nullptr.
  const FieldDesc* Field(int number) const {
    return number >= 1 && number <= FieldCount() ? &fields_[static_cast<size_t>(number - 1)] : nullptr;
  }
  // Case-insensitive; accepts "PID:SKU" and, when unambiguous, "SKU".
  // 0 when there is no such field.
  int FindField(std::string_view label) const;
  const std::vector<FieldDesc>& Fields() const { return fields_; }

  // The label without its prefix: "PID:SKU" -> "SKU".
  static std::string_view BareLabel(std::string_view label);

 private:
  std::vector<FieldDesc> fields_;
  size_t size_ = 0;
};

}  // namespace rt
