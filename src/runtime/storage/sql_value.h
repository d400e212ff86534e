// How a field of a record buffer travels to and from SQL.
//
// Integers go as INTEGER; a DECIMAL of up to 18 digits as the INTEGER count
// of its smallest unit (so order and equality stay exact); a wider DECIMAL
// as its exact text; a STRING as TEXT without its trailing blanks (bytes
// above 127 pass through untouched); a CSTRING as TEXT up to its zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>

#include "runtime/data/field_type.h"

namespace rt {

// NULL, INTEGER or TEXT.  Every value reaches SQL through a bound
// parameter of this type; none is ever pasted into a statement.
using SqlValue = std::variant<std::monostate, int64_t, std::string>;

enum class SqlKind { Integer, Text };

// The column kind a field is stored as.
SqlKind SqlKindOf(const FieldDesc& f);
const char* SqlDeclaredType(const FieldDesc& f);  // "INTEGER" / "TEXT"

// The field's value in `record` as stored.
SqlValue FieldToSql(const std::byte* record, const FieldDesc& f);
// The same, for a comparison bound: trailing zero bytes of a string are
// dropped too, so a key cleared to its lowest value sorts before any text.
SqlValue FieldToSqlBound(const std::byte* record, const FieldDesc& f);
// Writes `v` into the field; NULL writes the field's blank value.
void SqlToField(const SqlValue& v, std::byte* record, const FieldDesc& f);

// SqlToField for a row of a page, field after field: the text of a STRING
// field (most of a list's row) is copied here without a call, the rest
// goes the general way.
inline void SqlToFieldInRow(const SqlValue& v, std::byte* record, const FieldDesc& f) {
  const std::string* text = std::get_if<std::string>(&v);
  if (f.type != FieldType::String || !text) {
    SqlToField(v, record, f);
    return;
  }
  std::byte* p = record + f.offset;
  size_t n = text->size() < f.size ? text->size() : f.size;
  std::memcpy(p, text->data(), n);
  std::memset(p + n, ' ', f.size - n);
}

}  // namespace rt
