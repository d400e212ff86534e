/*
 * Turns a field type into its fixed upper-case name, with "?" for a value outside the enum, and
 * counts everything but the two text types as numeric.
 */
#include "runtime/data/field_type.h"

namespace rt {

const char* FieldTypeName(FieldType t) {
  switch (t) {
    case FieldType::Byte: return "BYTE";
    case FieldType::Short: return "SHORT";
    case FieldType::UShort: return "USHORT";
    case FieldType::Long: return "LONG";
    case FieldType::Decimal: return "DECIMAL";
    case FieldType::String: return "STRING";
    case FieldType::CString: return "CSTRING";
  }
  return "?";
}

bool IsNumeric(FieldType t) { return t != FieldType::String && t != FieldType::CString; }

}  // namespace rt
