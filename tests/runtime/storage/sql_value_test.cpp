// Decimals to and from a file: the packed digits written from stored
// units are byte for byte what the general conversion writes, and the
// units stored from packed digits (damaged ones too) what it reads.
#include "runtime/storage/sql_value.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/data/any_ref.h"
#include "runtime/data/decimal.h"

namespace rt {
namespace {

TEST(SqlValue, StoredUnitsDecodeAsTheGeneralConversionDoes) {
  for (uint32_t size : {1u, 4u, 7u, 9u}) {
    FieldDesc f{"X", FieldType::Decimal, 0, size, 2};
    int64_t max = 1;
    for (int i = 0; i < f.Digits(); ++i) max *= 10;
    --max;
    for (int64_t units : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{9}, int64_t{10}, int64_t{-10},
                          int64_t{1234567}, int64_t{-7654321}, max, -max, max + 1, -max - 1}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, units " + std::to_string(units));
      std::vector<std::byte> fast(size, std::byte{0x5A}), general(size, std::byte{0x5A});
      SqlToField(SqlValue{units}, fast.data(), f);
      AnyRef(general.data(), f).SetNumber(Decimal::FromUnits(units, f.places));
      EXPECT_EQ(fast, general);
    }
  }
}

TEST(SqlValue, PackedDigitsStoreAsTheGeneralConversionReadsThem) {
  const std::vector<unsigned char> patterns[] = {
      {0x00}, {0x09}, {0xF9}, {0xF0}, {0x01, 0x23}, {0xF1, 0x23}, {0x3A, 0x1B, 0xC2, 0xFF},  // sign 3, damaged digits
      {0xF0, 0x00, 0x00}, {0x09, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99},               // 17 digits
      {0xF9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99},
      {0x0A, 0xBC, 0xDE, 0xF1, 0x23, 0x45, 0x67, 0x89, 0x9F},
  };
  for (const auto& bytes : patterns) {
    for (int places : {0, 2}) {
      FieldDesc f{"X", FieldType::Decimal, 0, static_cast<uint32_t>(bytes.size()), static_cast<uint8_t>(places)};
      std::vector<std::byte> field(bytes.size());
      for (size_t i = 0; i < bytes.size(); ++i) field[i] = static_cast<std::byte>(bytes[i]);
      SCOPED_TRACE(std::to_string(bytes.size()) + " bytes, first " + std::to_string(bytes[0]));
      int64_t general = static_cast<int64_t>(AnyRef(field.data(), f).Number().Rescaled(places).Units());
      EXPECT_EQ(FieldToSql(field.data(), f), SqlValue{general});
    }
  }
}

// A page writes its rows field by field through the in-row path: every
// value into every kind of field lands as the general write leaves it.
TEST(SqlValue, InRowWritesAsTheGeneralWrite) {
  const FieldDesc fields[] = {{"S", FieldType::String, 1, 5, 0},  {"E", FieldType::String, 1, 0, 0},
                              {"C", FieldType::CString, 1, 5, 0}, {"D", FieldType::Decimal, 1, 4, 2},
                              {"L", FieldType::Long, 1, 4, 0},    {"H", FieldType::Short, 1, 2, 0}};
  const SqlValue values[] = {std::string(""),       std::string("ab"),  std::string("abcde"),
                             std::string("abcdefg"), std::string("12"), int64_t{-42},
                             int64_t{1234567},       std::monostate{}};
  for (const FieldDesc& f : fields) {
    for (const SqlValue& v : values) {
      SCOPED_TRACE(f.label + ", value " + std::to_string(v.index()));
      std::vector<std::byte> fast(f.size + 2, std::byte{0x5A}), general(f.size + 2, std::byte{0x5A});
      SqlToFieldInRow(v, fast.data(), f);
      SqlToField(v, general.data(), f);
      EXPECT_EQ(fast, general);
    }
  }
}

}  // namespace
}  // namespace rt
