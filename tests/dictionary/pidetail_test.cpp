/*
 * Compares the PIDetail declaration with tables written out by hand, so that a changed offset,
 * size, label or key shows up as a failure. Neither test opens a file: one reads the record layout
 * and the other the keys, both from what PIDetail() returns. Fields are looked up by their PID
 * constants, so the tables do not depend on the values of those constants.
 */
#include "dictionary/pidetail.h"

#include <gtest/gtest.h>

namespace {

TEST(PIDetailDeclaration, RecordHasItsFourteenFieldsAtTheirOffsets) {
  const rt::RecordLayout& r = app::PIDetail().Layout();
  ASSERT_EQ(r.FieldCount(), 14);
  EXPECT_EQ(r.Size(), static_cast<size_t>(PID::kRecordSize));
  struct Case { int field; const char* label; uint32_t offset, size; int places; };
  // The fields lie end to end without padding: PARTNUMBER starts at 20 and takes 16 bytes, so SKU
  // starts at 36. A change of one size moves every field after it.
  const Case cases[] = {
      {PID::SORTNUMBER, "PID:SORTNUMBER", 0, 4, 0},  {PID::OLDONHAND, "PID:OLDONHAND", 4, 4, 2},
      {PID::NEWONHAND, "PID:NEWONHAND", 8, 4, 2},    {PID::OLDDATE, "PID:OLDDATE", 12, 4, 0},
      {PID::NEWDATE, "PID:NEWDATE", 16, 4, 0},       {PID::PARTNUMBER, "PID:PARTNUMBER", 20, 16, 0},
      {PID::SKU, "PID:SKU", 36, 16, 0},              {PID::DESCRIPTION, "PID:DESCRIPTION", 52, 30, 0},
      {PID::COST, "PID:COST", 82, 7, 3},             {PID::VENDOR, "PID:VENDOR", 89, 8, 0},
      {PID::DEPARTMENT, "PID:DEPARTMENT", 97, 2, 0}, {PID::USERDEF, "PID:USERDEF", 99, 3, 0},
      {PID::PRICE, "PID:PRICE", 102, 4, 2},          {PID::SCANNED, "PID:SCANNED", 106, 1, 0},
  };
  for (const Case& c : cases) {
    const rt::FieldDesc* f = r.Field(c.field);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->label, c.label);
    EXPECT_EQ(f->offset, c.offset) << c.label;
    EXPECT_EQ(f->size, c.size) << c.label;
    EXPECT_EQ(f->places, c.places) << c.label;
  }
}

TEST(PIDetailDeclaration, SixCaseInsensitiveKeysOnlyTheFirstUnique) {
  const rt::FileDecl& f = app::PIDetail();
  EXPECT_EQ(f.Prefix(), "PID");
  EXPECT_EQ(f.ExternalName(), "PIDETAIL");
  ASSERT_EQ(f.KeyCount(), 6);
  const int fields[] = {PID::SORTNUMBER, PID::SKU, PID::VENDOR,
                        PID::PARTNUMBER, PID::USERDEF, PID::DEPARTMENT};
  // Keys are numbered from 1 and the table from 0, hence fields[k - 1].
  for (int k = 1; k <= 6; ++k) {
    const rt::KeyDecl* key = f.Key(k);
    EXPECT_EQ(key->label, app::PIDetailKeyDescription(k));
    ASSERT_EQ(key->components.size(), 1u);
    EXPECT_EQ(key->components[0].field, fields[k - 1]);
    EXPECT_TRUE(key->components[0].ascending);
    EXPECT_TRUE(key->noCase);
    EXPECT_EQ(key->duplicates, k != 1);
    EXPECT_EQ(key->primary, k == 1);
  }
  EXPECT_EQ(f.PrimaryKey(), PID::PISORTKEY);
}

}  // namespace
