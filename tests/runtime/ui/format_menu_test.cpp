/*
 * Checks how ParseMenuText turns a popup menu's text into a tree of items and how FindMenuItem
 * reaches one by its number. Items that can be numbered count from 1 in the order of the text,
 * down through submenus, and several tests read them back through Numbered. Marks, a bracketed
 * property prefix and ampersands are covered too, as is faulty text, which clears valid and fills
 * error but still yields items.
 */
#include "runtime/ui/format/menu_text.h"

#include <gtest/gtest.h>

#include <string>

namespace rt {
namespace {

// Names of the items with POPUP numbers 1..count, in order.
std::string Numbered(const MenuText& menu) {
  std::string out;
  for (int n = 1; n <= menu.count; ++n) {
    const MenuItem* item = FindMenuItem(menu, n);
    // Ends the list at a gap and names the missing number, so the comparison shows where the
    // numbering broke instead of reading through null.
    if (!item) return out + "<missing " + std::to_string(n) + ">";
    if (!out.empty()) out += ",";
    out += item->text;
  }
  return out;
}

TEST(MenuTextTest, NumbersOnlyChoosableItems) {
  // In |A{B|C}D the header A is passed over, B and C take 1 and 2, and D goes on with 3.
  struct Case {
    const char* text;
    const char* numbered;
  } cases[] = {
      {"|&Insert|&Change|&Delete", "&Insert,&Change,&Delete"},
      // Submenu headers and separators take no number.
      {"|A{B|C}D", "B,C,D"},
      {"A|-|B|-|-", "A,B"},
      {"Top{Mid{Deep|Er}|After}|Last", "Deep,Er,After,Last"},
      // Disabled items still count; an empty submenu is an item.
      {"~A|B{}|C", "A,B,C"},
      {"||  |A||", "A"},
      {"", ""},
  };
  for (const Case& c : cases) {
    MenuText menu = ParseMenuText(c.text);
    EXPECT_TRUE(menu.valid) << c.text << ": " << menu.error;
    EXPECT_EQ(Numbered(menu), c.numbered) << c.text;
  }
  EXPECT_EQ(FindMenuItem(ParseMenuText("A|B"), 0), nullptr);
  EXPECT_EQ(FindMenuItem(ParseMenuText("A|B"), 3), nullptr);
}

TEST(MenuTextTest, BuildsTheTree) {
  MenuText menu = ParseMenuText("|A{B|-|C}D");
  ASSERT_EQ(menu.items.size(), 2u);
  const MenuItem& a = menu.items[0];
  EXPECT_EQ(a.text, "A");
  EXPECT_EQ(a.number, 0);
  ASSERT_EQ(a.children.size(), 3u);
  EXPECT_EQ(a.children[0].number, 1);
  EXPECT_TRUE(a.children[1].separator);
  EXPECT_EQ(a.children[1].number, 0);
  EXPECT_EQ(a.children[2].text, "C");
  EXPECT_EQ(menu.items[1].text, "D");
  EXPECT_EQ(menu.items[1].number, 3);
  EXPECT_EQ(menu.count, 3);
}

TEST(MenuTextTest, ReadsMarksInAnyOrder) {
  // Marks are read at the start, so a~b keeps its tilde. A lone dash is the separator, but two
  // dashes are both taken as marks and leave an unchecked item without text.
  struct Case {
    const char* text;
    const char* shown;
    bool disabled;
    MenuCheck check;
    bool separator;
  } cases[] = {
      {"~+Bold", "Bold", true, MenuCheck::Checked, false},
      {"+~Bold", "Bold", true, MenuCheck::Checked, false},
      {"-Italic", "Italic", false, MenuCheck::Unchecked, false},
      {"~&Print  ", "&Print", true, MenuCheck::None, false},
      {"-", "-", false, MenuCheck::None, true},
      {"--", "", false, MenuCheck::Unchecked, false},
      {"~", "", true, MenuCheck::None, false},
      {"a~b", "a~b", false, MenuCheck::None, false},
  };
  for (const Case& c : cases) {
    MenuText menu = ParseMenuText(c.text);
    ASSERT_EQ(menu.items.size(), 1u) << c.text;
    const MenuItem& item = menu.items[0];
    EXPECT_EQ(item.text, c.shown) << c.text;
    EXPECT_EQ(item.disabled, c.disabled) << c.text;
    EXPECT_EQ(item.check, c.check) << c.text;
    EXPECT_EQ(item.separator, c.separator) << c.text;
  }
}

TEST(MenuTextTest, ReadsThePropertyPrefix) {
  MenuText menu = ParseMenuText(
      "|~[31848(~save.ico),31290(a|b{c)]&Save|[31290(x)]-|[31848(disk.ico)]Disk");
  ASSERT_TRUE(menu.valid) << menu.error;
  ASSERT_EQ(menu.items.size(), 3u);
  const MenuItem& save = menu.items[0];
  EXPECT_TRUE(save.disabled);
  EXPECT_EQ(save.text, "&Save");
  // The raw text keeps the tilde of ~save.ico; in icon it is gone and shows as iconIsResource
  // instead.
  EXPECT_EQ(save.propertyText, "31848(~save.ico),31290(a|b{c)");
  ASSERT_EQ(save.properties.size(), 2u);
  EXPECT_EQ(save.properties[1].id, 31290);
  // Inside the parentheses | and { belong to the value and do not split the menu.
  EXPECT_EQ(save.properties[1].value, "a|b{c");
  EXPECT_EQ(save.icon, "save.ico");
  EXPECT_TRUE(save.iconIsResource);
  // A bracketed prefix makes "-" an ordinary check item, no separator.
  EXPECT_FALSE(menu.items[1].separator);
  EXPECT_EQ(menu.items[1].check, MenuCheck::None);
  EXPECT_EQ(menu.items[1].text, "-");
  EXPECT_EQ(menu.items[2].icon, "disk.ico");
  EXPECT_FALSE(menu.items[2].iconIsResource);
  EXPECT_EQ(menu.count, 3);
}

TEST(MenuTextTest, FaultsAreReportedAndTheRestKept) {
  // A stray } ends an item as | would, and an unclosed submenu keeps its children. Without its ]
  // the prefix stays in the item's text.
  struct Case {
    const char* text;
    const char* numbered;
  } cases[] = {
      {"A}B}}C", "A,B,C"},
      {"A{B|C", "B,C"},
      {"{B}C", "B,C"},
      {"[31848(x.ico)Open|Save", "[31848(x.ico)Open,Save"},
      {"A{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{B}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}C", "B,C"},
  };
  for (const Case& c : cases) {
    MenuText menu = ParseMenuText(c.text);
    EXPECT_FALSE(menu.valid) << c.text;
    EXPECT_FALSE(menu.error.empty()) << c.text;
    EXPECT_EQ(Numbered(menu), c.numbered) << c.text;
  }
  // A hundred thousand openers must come back as a fault, so the parser has to cope with any such
  // depth; one call per level could use up the stack.
  const std::string deep(100000, '{');
  MenuText menu = ParseMenuText("A" + deep + "B");
  EXPECT_FALSE(menu.valid);
  EXPECT_EQ(menu.count, 1);
}

TEST(MenuTextTest, Mnemonics) {
  EXPECT_EQ(MnemonicOf("&Insert"), 'I');
  EXPECT_EQ(MnemonicOf("Part &Number"), 'N');
  EXPECT_EQ(MnemonicOf("Fish && &Chips"), 'C');
  EXPECT_EQ(MnemonicOf("No mnemonic"), '\0');
  EXPECT_EQ(MnemonicOf("Trailing&"), '\0');
  EXPECT_EQ(MnemonicOf("&&"), '\0');
  EXPECT_EQ(DisplayText("Fish && &Chips"), "Fish & Chips");
  EXPECT_EQ(DisplayText("&Go To (SKU):"), "Go To (SKU):");
  // The first two ampersands make one shown &, and the third has no letter to mark and is dropped.
  EXPECT_EQ(DisplayText("&&&"), "&");
}

}  // namespace
}  // namespace rt
