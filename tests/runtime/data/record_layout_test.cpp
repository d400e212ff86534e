/*
 * Checks how a record layout places fields in a byte buffer and finds them by label. Fields are
 * numbered from 1, and AnyRef combines a field's description with the record's base address to
 * read or write it in place.
 */
#include "runtime/data/record_layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/data/any_ref.h"
#include "runtime/inventory_layout.h"

namespace rt {
namespace {

using rt::test::InventoryLayout;

TEST(RecordLayout, InventoryOffsets) {
  RecordLayout l = InventoryLayout();
  EXPECT_EQ(l.Size(), 107u);
  ASSERT_EQ(l.FieldCount(), 14);
  // Fields lie end to end without alignment padding: each offset is the one before plus its size,
  // as in 82 + 7 = 89, and the last, 106 + 1, gives the record size of 107.
  const uint32_t offsets[] = {0, 4, 8, 12, 16, 20, 36, 52, 82, 89, 97, 99, 102, 106};
  const uint32_t sizes[] = {4, 4, 4, 4, 4, 16, 16, 30, 7, 8, 2, 3, 4, 1};
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(l.Field(i + 1)->offset, offsets[i]) << l.Field(i + 1)->label;
    EXPECT_EQ(l.Field(i + 1)->size, sizes[i]) << l.Field(i + 1)->label;
  }
  EXPECT_EQ(l.Field(9)->places, 3);
  // Digits follow from the byte size: 2 * 7 - 1 = 13 here, and 2 * 4 - 1 = 7 for field 2.
  EXPECT_EQ(l.Field(9)->Digits(), 13);
  EXPECT_EQ(l.Field(2)->Digits(), 7);
  EXPECT_EQ(l.Field(0), nullptr);
  EXPECT_EQ(l.Field(15), nullptr);
}

TEST(RecordLayout, FieldsOfARecordDoNotOverlap) {
  RecordLayout l = InventoryLayout();
  std::vector<std::byte> rec(l.Size());
  // With 0xFF in the neighbours, a write to field 9 or 7 that spilled over would show in fields 8
  // and 10 or 6 and 8.
  for (const auto& f : l.Fields()) AnyRef::InRecord(rec.data(), f).Clear(ClearTo::Highest);
  AnyRef::InRecord(rec.data(), *l.Field(9)).SetText("-1234.5675");
  AnyRef::InRecord(rec.data(), *l.Field(7)).SetText("SKU-1");
  EXPECT_EQ(AnyRef::InRecord(rec.data(), *l.Field(9)).Text(), "-1234.568");
  EXPECT_EQ(AnyRef::InRecord(rec.data(), *l.Field(8)).Text(), std::string(30, '\xFF'));
  EXPECT_EQ(AnyRef::InRecord(rec.data(), *l.Field(10)).Text(), std::string(8, '\xFF'));
  EXPECT_EQ(AnyRef::InRecord(rec.data(), *l.Field(6)).Text(), std::string(16, '\xFF'));
  EXPECT_EQ(AnyRef::InRecord(rec.data(), *l.Field(7)).Text(), "SKU-1           ");
}

TEST(RecordLayout, FindField) {
  RecordLayout l = InventoryLayout();
  EXPECT_EQ(l.FindField("PID:SKU"), 7);
  EXPECT_EQ(l.FindField("pid:sku"), 7);
  // A label without its prefix matches when just one field bears it.
  EXPECT_EQ(l.FindField("Sku"), 7);
  EXPECT_EQ(l.FindField("XYZ:SKU"), 0);
  EXPECT_EQ(l.FindField("NOSUCH"), 0);
  EXPECT_EQ(l.FindField(""), 0);

  RecordLayout two;
  two.AddLong("A:ID");
  two.AddLong("B:ID");
  EXPECT_EQ(two.FindField("ID"), 0);  // ambiguous
  EXPECT_EQ(two.FindField("b:id"), 2);
  EXPECT_EQ(RecordLayout::BareLabel("PID:SKU"), "SKU");
  EXPECT_EQ(RecordLayout::BareLabel("SKU"), "SKU");
}

}  // namespace
}  // namespace rt
