/*
 * Checks ParseListFormat on list format strings: how widths, alignments, headers, pictures,
 * modifiers and groups come out in the ListFormat, and how columns map to numbered data fields.
 * Two formats of real windows are compared member by member; short made-up ones cover extra
 * fields, groups and faults. A fault clears valid and fills the error text, while the columns
 * finished before it stay in the result. A bad picture is kept apart from that: it spoils its own
 * column's display and not the format.
 */
#include "runtime/ui/format/list_format.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

// The inventory list's format, exactly as its window declares it.
constexpr char kBrowseFormat[] =
    "68L(2)|FM~SKU~@s16@120L(2)|FM~Description~@s30@49R(4)|FM~Old On Hand~L(2)"
    "@n-_9.2@52R(9)|FM~New On Hand~L(2)@n-_9.2@31C|FM~Scan In~L(2)@s1@0L(2)~Part "
    "Number~@s16@0L(2)~Vendor~@s8@0L(12)~Department~L(2)@n_3@0L(12)~User Sort~L(2)"
    "@s3@12L(12)~USERDEF~L(2)@s3@";

// The message dialog's two-column history list.
constexpr char kHistoryFormat[] =
    "217L(2)|M~Message~S(255)@s255@42L(2)|M~Category~L(1)@s255@";

// One expected column, in the units of the format text. 68L(2)|FM~SKU~@s16@ becomes 68, 'L', 2,
// "SKU", 'L', 2, "s16", true: without an alignment of its own the header takes that of the column,
// and the picture comes without its @ signs.
struct ColumnRow {
  int width;
  char align;
  int indent;
  const char* header;
  char headerAlign;
  int headerIndent;
  const char* picture;
  bool bordered;  // '|', 'F' and 'M' together
};

TEST(ListFormatTest, ParsesTheInventoryListVerbatim) {
  const ColumnRow expected[] = {
      {68, 'L', 2, "SKU", 'L', 2, "s16", true},
      {120, 'L', 2, "Description", 'L', 2, "s30", true},
      {49, 'R', 4, "Old On Hand", 'L', 2, "n-_9.2", true},
      {52, 'R', 9, "New On Hand", 'L', 2, "n-_9.2", true},
      {31, 'C', 0, "Scan In", 'L', 2, "s1", true},
      {0, 'L', 2, "Part Number", 'L', 2, "s16", false},
      {0, 'L', 2, "Vendor", 'L', 2, "s8", false},
      {0, 'L', 12, "Department", 'L', 2, "n_3", false},
      {0, 'L', 12, "User Sort", 'L', 2, "s3", false},
      {12, 'L', 12, "USERDEF", 'L', 2, "s3", false},
  };
  ListFormat f = ParseListFormat(kBrowseFormat);
  ASSERT_TRUE(f.valid) << f.error;
  ASSERT_EQ(f.columns.size(), 10u);
  for (size_t k = 0; k < 10; ++k) {
    const ListColumn& c = f.columns[k];
    const ColumnRow& e = expected[k];
    SCOPED_TRACE("column " + std::to_string(k + 1));
    EXPECT_EQ(c.width, e.width);
    EXPECT_EQ(c.align, e.align);
    EXPECT_EQ(c.indent, e.indent);
    EXPECT_EQ(c.header, e.header);
    EXPECT_EQ(c.headerAlign, e.headerAlign);
    EXPECT_EQ(c.headerIndent, e.headerIndent);
    EXPECT_EQ(c.pictureText, e.picture);
    EXPECT_TRUE(c.picture.valid());
    EXPECT_EQ(c.rightBorder, e.bordered);
    EXPECT_EQ(c.fixed, e.bordered);
    EXPECT_EQ(c.resizable, e.bordered);
    EXPECT_FALSE(c.underline);
    EXPECT_EQ(c.scrollWidth, 0);
    // No column here asks for extra fields, so field numbers run in step with the columns, from 1.
    EXPECT_EQ(c.fieldNumber, static_cast<int>(k) + 1);
    EXPECT_EQ(c.group, 0);
  }
  EXPECT_EQ(f.FieldCount(), 10);
  // The picture is nine wide and -1234.50 takes eight, which leaves one blank in front.
  EXPECT_EQ(f.columns[2].picture.Format("-1234.5"), " -1234.50");
  EXPECT_EQ(f.columns[7].picture.Format("12"), " 12");
}

TEST(ListFormatTest, ParsesTheHistoryList) {
  ListFormat f = ParseListFormat(kHistoryFormat);
  ASSERT_TRUE(f.valid) << f.error;
  ASSERT_EQ(f.columns.size(), 2u);
  const ListColumn& message = f.columns[0];
  EXPECT_EQ(message.width, 217);
  EXPECT_EQ(message.header, "Message");
  EXPECT_EQ(message.headerAlign, 'L');
  EXPECT_EQ(message.headerIndent, 2);  // as the column
  EXPECT_EQ(message.scrollWidth, 255);
  EXPECT_TRUE(message.rightBorder);
  EXPECT_TRUE(message.resizable);
  // This format has | and M but no F, so the three flags that go together in the inventory list
  // part here.
  EXPECT_FALSE(message.fixed);
  EXPECT_EQ(message.picture.width, 255);
  const ListColumn& category = f.columns[1];
  EXPECT_EQ(category.width, 42);
  EXPECT_EQ(category.header, "Category");
  EXPECT_EQ(category.headerIndent, 1);
  EXPECT_EQ(category.scrollWidth, 0);
  EXPECT_EQ(category.fieldNumber, 2);
}

TEST(ListFormatTest, ExtraFieldsShiftTheFieldNumbers) {
  // Colours take 4 fields; icon, tree, style and tooltip one each.
  ListFormat f = ParseListFormat("40L*~A~@s5@40LIT~B~@s5@40RYP~C~@n5@20L~D~");
  ASSERT_TRUE(f.valid) << f.error;
  ASSERT_EQ(f.columns.size(), 4u);
  EXPECT_EQ(f.columns[0].fieldNumber, 1);
  // Colours occupy fields 2 to 5, so B starts at 6; its icon and tree make 7 and 8, and C starts
  // at 9 with style 10 and tooltip 11. D is then field 12, which is also the total.
  EXPECT_EQ(f.columns[0].colorField, 2);
  EXPECT_EQ(f.columns[1].fieldNumber, 6);
  EXPECT_EQ(f.columns[1].iconField, 7);
  EXPECT_EQ(f.columns[1].treeField, 8);
  EXPECT_EQ(f.columns[2].fieldNumber, 9);
  EXPECT_EQ(f.columns[2].styleField, 10);
  EXPECT_EQ(f.columns[2].tipField, 11);
  EXPECT_EQ(f.columns[3].fieldNumber, 12);
  EXPECT_EQ(f.columns[3].picture.width, 255);  // no picture: s255
  EXPECT_EQ(f.FieldCount(), 12);

  ListFormat pinned = ParseListFormat("20L#3#~A~@s5@20L~B~@s5@");
  ASSERT_TRUE(pinned.valid) << pinned.error;
  // #3# sets the number itself, and the next column counts on from there.
  EXPECT_EQ(pinned.columns[0].fieldNumber, 3);
  EXPECT_EQ(pinned.columns[1].fieldNumber, 4);
}

TEST(ListFormatTest, ReadsGroupsAndLesserModifiers) {
  ListFormat f = ParseListFormat(
      "[30L_~A~@s5@30D(-3)/?Z(2)T(R)J~B~C(4)@n5.2@]|~Both~R(1)50L~C~@s9@");
  ASSERT_TRUE(f.valid) << f.error;
  ASSERT_EQ(f.columns.size(), 3u);
  ASSERT_EQ(f.groups.size(), 1u);
  EXPECT_EQ(f.groups[0].header, "Both");
  EXPECT_EQ(f.groups[0].headerAlign, 'R');
  EXPECT_EQ(f.groups[0].headerIndent, 1);
  EXPECT_TRUE(f.groups[0].rightBorder);
  // Columns and groups are counted from 1 here, which leaves group 0 to mean no group, as for C.
  EXPECT_EQ(f.groups[0].firstColumn, 1);
  EXPECT_EQ(f.groups[0].columnCount, 2);
  EXPECT_TRUE(f.columns[0].underline);
  const ListColumn& b = f.columns[1];
  EXPECT_EQ(b.align, 'D');
  EXPECT_EQ(b.indent, -3);
  EXPECT_TRUE(b.newLine);
  EXPECT_TRUE(b.locator);
  EXPECT_EQ(b.style, 2);
  EXPECT_EQ(b.treeFlags, "R");
  EXPECT_TRUE(b.transparentIcon);
  EXPECT_EQ(b.headerAlign, 'C');
  EXPECT_EQ(b.headerIndent, 4);
  EXPECT_EQ(b.group, 1);
  EXPECT_EQ(f.columns[2].group, 0);
}

TEST(ListFormatTest, MalformedFormatsKeepTheColumnsBeforeTheFault) {
  // A column counts once its text has been read to the end: SKU with an unclosed picture gives 0,
  // while an unclosed group around a whole column still gives 1.
  struct Case {
    const char* format;
    size_t columns;  // parsed before the fault
  } cases[] = {
      {"68L(2)|FM~SKU~@s16@120L(2~Description~@s30@", 1},
      {"68L(2)|FM~SKU", 0},
      {"68L(2)|FM~SKU~@s16", 0},
      {"68L(2)|FM~SKU~@s16@20LX~B~", 1},
      {"20LR~A~", 0},
      {"20L~A~S(x)", 0},
      {"20L~A~S(", 0},
      {"20L(99999999999)", 0},
      {"20L~A~@s5@]", 1},
      {"[20L~A~@s5@", 1},
      {"[[20L", 0},
      {"20L#4", 0},
      {"20L~A~@s5@%", 1},
  };
  for (const Case& c : cases) {
    ListFormat f = ParseListFormat(c.format);
    EXPECT_FALSE(f.valid) << c.format;
    EXPECT_FALSE(f.error.empty()) << c.format;
    EXPECT_EQ(f.columns.size(), c.columns) << c.format;
  }
  // Offsets count from 0: in 20LX the X is the fourth character, offset 3.
  EXPECT_NE(ParseListFormat("20LX").error.find("offset 3"), std::string::npos);
}

TEST(ListFormatTest, AMalformedPictureLeavesTheFormatValid) {
  ListFormat f = ParseListFormat("20L~A~@q9@");
  ASSERT_TRUE(f.valid) << f.error;
  EXPECT_FALSE(f.columns[0].picture.valid());
  EXPECT_EQ(f.columns[0].picture.Format("raw"), "raw");
  EXPECT_TRUE(ParseListFormat("").valid);
  EXPECT_TRUE(ParseListFormat("").columns.empty());
}

}  // namespace
}  // namespace rt
