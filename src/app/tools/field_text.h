// How the count data tools write a PIDetail field as CSV text and read it
// back: text as it stands without its trailing blanks, numbers in full
// (decimals at all their places), dates (PID:OLDDATE, PID:NEWDATE) as ISO
// 8601 days, YYYY-MM-DD, with an empty cell for no date.  Reading takes the
// same texts, and a date also as the runtime's day number, which the
// export wrote before dates were written as dates.  Reading then writing
// gives the same text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/data/any_ref.h"
#include "runtime/data/record_layout.h"

namespace app::tools {

// The field a CSV header names ("PID:SKU", "sku", " Sku "); 0 for none.
int FieldOfHeader(const rt::RecordLayout& layout, std::string_view name);

bool IsDateField(int field);

// The text of field `field` of the buffer behind `ref`.
std::string FieldText(int field, const rt::AnyRef& ref);

// Stores `text` into the field behind `ref` (described by `f`) when it is
// a value of the field: nullopt, else why not (the field is then as it was).
std::optional<std::string> TakeFieldText(int field, const rt::FieldDesc& f, rt::AnyRef ref, std::string_view text);
// Days since 28 December 1800 (the runtime's dates) and ISO 8601 text.
std::optional<int32_t> ParseIsoDate(std::string_view text);
std::string IsoDate(int32_t day);  // "" for day 0

}  // namespace app::tools
