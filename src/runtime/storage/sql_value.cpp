#include "runtime/storage/sql_value.h"

#include <cstring>

#include "runtime/data/any_ref.h"
#include "runtime/data/decimal.h"

namespace rt {
namespace {

constexpr int kMaxIntegerDigits = 18;  // fits an int64 count of units

// The result is not sign-extended, so callers narrow it to the field's own type: bytes FF FF give
// 65535, which int16_t turns into -1.
int64_t ReadLE(const std::byte* p, uint32_t n) {
  uint64_t u = 0;
  for (uint32_t i = 0; i < n; ++i) u |= static_cast<uint64_t>(p[i]) << (8 * i);
  return static_cast<int64_t>(u);
}

// Keeps the low n bytes without a range check: 70000 written to two bytes reads back as 4464
// unsigned.
void WriteLE(std::byte* p, uint32_t n, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  for (uint32_t i = 0; i < n; ++i) p[i] = static_cast<std::byte>((u >> (8 * i)) & 0xFF);
}

// A CSTRING ends at its first zero, or at the field's size if it has none. Otherwise dropZeros
// strips blanks and zeros in any mix; without it a trailing zero stays and stops the trimming.
std::string StringBytes(const std::byte* p, const FieldDesc& f, bool dropZeros) {
  const char* s = reinterpret_cast<const char*>(p);
  size_t n = f.size;
  if (f.type == FieldType::CString) {
    n = strnlen(s, f.size);
  } else {
    while (n > 0 && (s[n - 1] == ' ' || (dropZeros && s[n - 1] == '\0'))) --n;
  }
  return std::string(s, n);
}

// Every page of a list decodes a few decimals per row: units that fit the
// field go straight into its packed digits (nibble 0 the sign, then the
// digits, last place last), without the general 128-bit conversion.
bool WriteUnitsPacked(std::byte* p, const FieldDesc& f, int64_t units) {
  static constexpr uint64_t kPow10[] = {1ULL,
                                        10ULL,
                                        100ULL,
                                        1000ULL,
                                        10000ULL,
                                        100000ULL,
                                        1000000ULL,
                                        10000000ULL,
                                        100000000ULL,
                                        1000000000ULL,
                                        10000000000ULL,
                                        100000000000ULL,
                                        1000000000000ULL,
                                        10000000000000ULL,
                                        100000000000000ULL,
                                        1000000000000000ULL,
                                        10000000000000000ULL,
                                        100000000000000000ULL,
                                        1000000000000000000ULL};
  uint32_t digits = 2 * f.size - 1;
  if (f.size == 0 || digits > kMaxIntegerDigits) return false;
  uint64_t mag = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  if (mag >= kPow10[digits]) return false;
  // Two digits a byte from the last: byte k holds digits 2k (high nibble)
  // and 2k+1 (low), the high nibble of byte 0 the sign.
  for (uint32_t k = f.size - 1; k >= 1; --k) {
    unsigned two = static_cast<unsigned>(mag % 100);
    mag /= 100;
    p[k] = static_cast<std::byte>(((two / 10) << 4) | (two % 10));
  }
  p[0] = static_cast<std::byte>((units < 0 ? 0xF0u : 0u) | static_cast<unsigned>(mag));
  return true;
}

// The reverse, for a field of up to 18 digits: the INTEGER count of its
// units read straight from the packed digits, as the general conversion
// reads them (a damaged nibble as 0, sign nibble F negative).
int64_t PackedUnits(const std::byte* p, uint32_t size) {
  int64_t units = 0;
  for (uint32_t k = 1; k < 2 * size; ++k) {
    unsigned b = static_cast<unsigned>(p[k / 2]);
    unsigned d = k % 2 == 0 ? b >> 4 : b & 0x0F;
    units = units * 10 + (d > 9 ? 0 : d);
  }
  return (static_cast<unsigned>(p[0]) >> 4) == 0xF ? -units : units;
}

// Text into a STRING (blank-padded) or CSTRING (zero-padded) field, cut to
// what it holds.
void WriteText(std::byte* p, const FieldDesc& f, std::string_view text) {
  // A CSTRING holds one byte back for its terminating zero.
  size_t room = f.type == FieldType::CString ? (f.size ? f.size - 1 : 0) : f.size;
  size_t n = std::min(room, text.size());
  std::memcpy(p, text.data(), n);
  std::memset(p + n, f.type == FieldType::CString ? 0 : ' ', f.size - n);
}

}  // namespace

SqlKind SqlKindOf(const FieldDesc& f) {
  switch (f.type) {
    case FieldType::String:
    case FieldType::CString: return SqlKind::Text;
    case FieldType::Decimal: return f.Digits() <= kMaxIntegerDigits ? SqlKind::Integer : SqlKind::Text;
    default: return SqlKind::Integer;
  }
}

const char* SqlDeclaredType(const FieldDesc& f) {
  return SqlKindOf(f) == SqlKind::Integer ? "INTEGER" : "TEXT";
}

static SqlValue ToSql(const std::byte* record, const FieldDesc& f, bool bound) {
  const std::byte* p = record + f.offset;
  switch (f.type) {
    case FieldType::Byte: return static_cast<int64_t>(static_cast<uint8_t>(p[0]));
    case FieldType::Short: return static_cast<int64_t>(static_cast<int16_t>(ReadLE(p, 2)));
    case FieldType::UShort: return static_cast<int64_t>(static_cast<uint16_t>(ReadLE(p, 2)));
    case FieldType::Long: return static_cast<int64_t>(static_cast<int32_t>(ReadLE(p, 4)));
    case FieldType::String:
    case FieldType::CString: return StringBytes(p, f, bound);
    case FieldType::Decimal: {
      if (f.size > 0 && SqlKindOf(f) == SqlKind::Integer) return PackedUnits(p, f.size);
      AnyRef ref(const_cast<std::byte*>(p), f);
      Decimal d = ref.Number().Rescaled(f.places);
      if (SqlKindOf(f) == SqlKind::Integer) return static_cast<int64_t>(d.Units());
      return d.ToFixed(f.places);
    }
  }
  return std::monostate{};
}

SqlValue FieldToSql(const std::byte* record, const FieldDesc& f) { return ToSql(record, f, false); }
SqlValue FieldToSqlBound(const std::byte* record, const FieldDesc& f) { return ToSql(record, f, true); }

void SqlToField(const SqlValue& v, std::byte* record, const FieldDesc& f) {
  std::byte* p = record + f.offset;
  if (std::holds_alternative<std::monostate>(v)) {
    AnyRef(p, f).Clear(ClearTo::Blank);
    return;
  }
  switch (f.type) {
    case FieldType::Byte:
    case FieldType::Short:
    case FieldType::UShort:
    case FieldType::Long: {
      int64_t n = std::holds_alternative<int64_t>(v) ? std::get<int64_t>(v) : 0;
      if (std::holds_alternative<std::string>(v)) {
        AnyRef(p, f).SetText(std::get<std::string>(v));
        return;
      }
      WriteLE(p, f.size, n);
      return;
    }
    case FieldType::String:
    case FieldType::CString: {
      if (std::holds_alternative<int64_t>(v)) {
        WriteText(p, f, std::to_string(std::get<int64_t>(v)));
      } else {
        WriteText(p, f, std::get<std::string>(v));
      }
      return;
    }
    case FieldType::Decimal: {
      if (std::holds_alternative<int64_t>(v)) {
        if (WriteUnitsPacked(p, f, std::get<int64_t>(v))) return;
        AnyRef(p, f).SetNumber(Decimal::FromUnits(std::get<int64_t>(v), f.places));
      } else {
        AnyRef(p, f).SetText(std::get<std::string>(v));
      }
      return;
    }
  }
}

}  // namespace rt
