// Decimals read back from a file: the packed digits written from stored
// units are byte for byte what the general conversion writes.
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

}  // namespace
}  // namespace rt
