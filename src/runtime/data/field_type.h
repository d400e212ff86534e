// The runtime's field types and the description of one field of a record.
#pragma once

#include <cstdint>
#include <string>

namespace rt {

enum class FieldType : uint8_t {
  Byte,     // unsigned 8-bit
  Short,    // signed 16-bit, little endian
  UShort,   // unsigned 16-bit, little endian
  Long,     // signed 32-bit, little endian
  Decimal,  // packed decimal: sign nibble, then 2*size-1 digit nibbles
  String,   // fixed length, blank padded
  CString,  // fixed length, zero terminated (holds size-1 characters)
};

const char* FieldTypeName(FieldType t);   // "LONG", "DECIMAL", ...
bool IsNumeric(FieldType t);              // every type but String/CString

// One field of a record layout (or a free-standing variable).
struct FieldDesc {
  std::string label;       // as declared, "PID:SKU"; empty for a variable
  FieldType type = FieldType::Long;
  uint32_t offset = 0;     // byte offset in the record
  uint32_t size = 4;       // bytes occupied
  uint8_t places = 0;      // DECIMAL only: digits after the point

  // DECIMAL only: digits a field of this size holds (2*size-1).
  int Digits() const { return 2 * static_cast<int>(size) - 1; }
};

}  // namespace rt
