// Record positions: opaque, printable texts of at most 1024 characters
// that name a row and where it sits in an order.
//
//   <order tag> ";" <row id> [";" <value>]...
//
// The tag describes the order ("F" for file order, "7an,11d" for field 7
// ascending without case then field 11 descending), so the same record in
// the same order always gives the same text, whether a key or a view read
// it.  Values are the order's field values, escaped so that the text holds
// no blank, ';', '%' or '~' of its own; '~' is NULL.  A text that would be
// too long keeps only tag and id (RESET then looks the row up by id).
// Trailing blanks are ignored, so a position kept in a blank-padded string
// field works as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/driver.h"
#include "runtime/storage/sql_value.h"

namespace rt {

inline constexpr size_t kMaxPositionLength = 1024;

std::string OrderTag(const std::vector<OrderPart>& order);

struct DecodedPosition {
  std::string tag;
  int64_t id = 0;
  std::vector<std::string> values;  // still escaped; empty when dropped
  bool hasValues = false;
};

std::string EncodePosition(std::string_view tag, int64_t id, const std::vector<SqlValue>& values);
std::optional<DecodedPosition> DecodePosition(std::string_view text);
// One escaped value as stored in a position, for a column of `kind`.
std::optional<SqlValue> DecodePositionValue(std::string_view escaped, SqlKind kind);

}  // namespace rt
