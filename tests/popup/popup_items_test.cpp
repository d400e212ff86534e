// Items, names and menu text of a PopupMenu, without a window: nothing is
// mimicked here, so no control is read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "popup/popup_menu.h"
#include "popup/strip_ampersands.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/format/menu_text.h"
#include "runtime/ui/windows.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// "2:~+Bold" is an item at depth 2, disabled, checked with the mark, text Bold.
std::vector<std::string> Outline(kit::PopupMenu& menu) {
  // An item whose state is still undecided prints no mark, the same as an enabled one, so tests
  // that care about the difference read DISABLED itself.
  std::vector<std::string> out;
  // Positions run from 1, and ItemCount(false) counts separators and submenu headers too, so the
  // loop visits each stored item.
  for (int i = 1; i <= menu.ItemCount(false); ++i) {
    kit::PopupItem it = menu.ItemAt(i);
    std::string s = std::to_string(it.DEPTH) + ":";
    if (it.DISABLED == kit::ItemDisabled) s += "~";
    if (it.CHECK == kit::CheckMarked) s += "+";
    // A lone "-" can come from here or from TEXT: "1:-" is how a separator prints, since its text
    // is "-".
    if (it.CHECK == kit::CheckUnmarked) s += "-";
    out.push_back(s + it.TEXT);
  }
  return out;
}

// Item names in menu order, separators included.
std::vector<std::string> Names(kit::PopupMenu& menu) {
  std::vector<std::string> out;
  for (int i = 1; i <= menu.ItemCount(false); ++i) out.push_back(menu.ItemAt(i).NAME);
  return out;
}

class PopupItemsTest : public ::testing::Test {
 protected:
  // A menu takes no items before Setup. The test framework builds a new fixture for each test, so
  // the menu starts empty.
  void SetUp() override { menu.Setup(); }
  kit::PopupMenu menu;
};

TEST_F(PopupItemsTest, NamesAreMadeFromTextAndKeptUnique) {
  EXPECT_EQ(menu.AppendText("&Insert"), "Insert");
  // A name already taken gets a number appended, starting at 1.
  EXPECT_EQ(menu.AppendText("&Insert"), "Insert1");
  // Blanks, dots and parentheses drop out of a name made from text, just as the ampersand does.
  EXPECT_EQ(menu.AppendText("Go to... (F5)  "), "GotoF5");
  EXPECT_EQ(menu.AppendText("-"), "Separator");
  EXPECT_EQ(menu.AppendText("-"), "Separator1");
  EXPECT_EQ(menu.AppendItem("Save &As", "Save_As2"), "Save_As2");
  // The number goes after the whole name, digits included: "Save_As2" is taken, so the result is
  // "Save_As21" and not "Save_As3".
  EXPECT_EQ(menu.AppendItem("Again", "Save_As2"), "Save_As21");
  // LocateItem answers a position counted from 1, and 0 when no item has the name.
  EXPECT_EQ(menu.LocateItem("Separator1"), 5);
  EXPECT_EQ(menu.LocateItem("separator1"), 0) << "names compare exactly";
  // Separators show "-" and are no entries of the menu.
  EXPECT_EQ(menu.ItemAt(4).TEXT, "-");
  EXPECT_EQ(menu.ItemAt(5).TEXT, "-");
  EXPECT_EQ(menu.BuildMenuText(), "|&Insert|&Insert|Go to... (F5)|-|-|Save &As|Again");
  EXPECT_EQ(menu.NameOfChoice(3), "GotoF5");
  // Entry numbers skip the separators at positions 4 and 5, so entry 4 is item 6. Seven items less
  // two separators leave five entries, and entry 6 is past the end.
  EXPECT_EQ(menu.NameOfChoice(4), "Save_As2");
  EXPECT_EQ(menu.NameOfChoice(6), "");
}

// Marks are taken off the front of the text in whatever order they come. In "+~-Mixed" the later
// "-" replaces the "+", and the built text puts "~" first. A "~" further inside stays part of the
// text.
TEST_F(PopupItemsTest, MarksAtTheStartOfATextBecomeItemState) {
  struct Case {
    const char* text;
    const char* outline;
    const char* menuText;
  };
  for (const Case& c : {Case{"~+Bold", "1:~+Bold", "|~+Bold"},
                        Case{"+~-Mixed", "1:~-Mixed", "|~-Mixed"},
                        Case{"-", "1:-", "|-"},
                        Case{"- Dash", "1:- Dash", "|- Dash"},
                        Case{"-Dash", "1:-Dash", "|-Dash"},
                        Case{"Tilde~Inside", "1:Tilde~Inside", "|Tilde~Inside"}}) {
    // Setup on a menu already in use empties it, so that the outline holds just this case's item.
    menu.Setup();
    menu.AppendText(c.text);
    EXPECT_THAT(Outline(menu), ElementsAre(c.outline)) << c.text;
    EXPECT_EQ(menu.BuildMenuText(), c.menuText) << c.text;
  }
}

// An opening brace puts the items after it one level deeper, and a closing brace goes back one
// level and also ends the item before it. A header such as "A" in "A{B|C}D" takes a position but
// no entry number, so the entries are B, C and D. Pieces that are blank between two bars make no
// item, and blanks around a text are dropped.
TEST_F(PopupItemsTest, LoadMenuTextReadsLevelsAndNumbersEntriesAsTheRuntimeDoes) {
  struct Case {
    const char* text;
    std::vector<std::string> outline;
    // What BuildMenuText returns. It need not equal the text loaded: a leading bar is added,
    // blanks go, and closing braces may be fewer.
    const char* built;
    std::vector<std::string> entries;  // NameOfChoice(1), (2), ...
  };
  const Case cases[] = {
      {"A{B|C}D", {"1:A", "2:B", "2:C", "1:D"}, "|A{B|C}D", {"B", "C", "D"}},
      {"|&Insert|&Change|-|~&Delete",
       {"1:&Insert", "1:&Change", "1:-", "1:~&Delete"},
       "|&Insert|&Change|-|~&Delete",
       {"Insert", "Change", "Delete"}},
      {"Sort{By &Name|By{Day|Month}}|+Wrap",
       {"1:Sort", "2:By &Name", "2:By", "3:Day", "3:Month", "1:+Wrap"},
       // One mark per change of level, as the runtime reads it.
       "|Sort{By &Name|By{Day|Month}+Wrap",
       {"ByName", "Day", "Month", "Wrap"}},
      {"  |A||  |B  ", {"1:A", "1:B"}, "|A|B", {"A", "B"}},
      {"", {}, "", {}},
  };
  for (const Case& c : cases) {
    // Position 0 replaces the items of the case before, so the menu need not be set up again.
    ASSERT_EQ(menu.LoadMenuText(c.text, 0), kit::SevBenign) << c.text;
    EXPECT_THAT(Outline(menu), ElementsAreArray(c.outline)) << c.text;
    const std::string built = menu.BuildMenuText();
    EXPECT_EQ(built, c.built) << c.text;
    std::vector<std::string> names;
    // NameOfChoice answers an empty name past the last entry, which ends the loop.
    for (int n = 1; !menu.NameOfChoice(n).empty(); ++n) names.push_back(menu.NameOfChoice(n));
    EXPECT_THAT(names, ElementsAreArray(c.entries)) << c.text;

    // The runtime's POPUP numbers the built text's entries the same way.
    rt::MenuText parsed = rt::ParseMenuText(built);
    // The loop below indexes names by the parsed entry number, so the counts must agree before it
    // runs.
    ASSERT_EQ(parsed.count, static_cast<int>(names.size())) << built;
    for (int n = 1; n <= parsed.count; ++n) {
      // Entry numbers and positions differ once there are headers or separators, so the way from
      // one to the other goes through the name.
      const int at = menu.LocateItem(names[n - 1]);
      EXPECT_EQ(rt::FindMenuItem(parsed, n)->text, menu.ItemAt(at).TEXT) << built << " entry " << n;
    }
  }
}

TEST_F(PopupItemsTest, ItemsWithBlankTextAreNoEntriesSinceTheRuntimeSkipsThem) {
  menu.AppendText("First");
  // The blank item keeps its place in the built text as nothing between two bars, but it takes no
  // entry number. "Off" is therefore entry 2 although it is item 3.
  menu.AppendItem("", "Blank");
  menu.AppendItem("~", "Off");  // disabled, no text: the runtime does show it
  menu.AppendText("Last");
  const std::string built = menu.BuildMenuText();
  EXPECT_EQ(built, "|First||~|Last");
  EXPECT_EQ(rt::ParseMenuText(built).count, 3);
  EXPECT_EQ(menu.NameOfChoice(2), "Off");
  EXPECT_EQ(menu.NameOfChoice(3), "Last");
}

TEST_F(PopupItemsTest, LoadingAtAPositionInsertsOneLevelAsDeep) {
  // Positions are A 1, B 2, C 3, D 4 and E 5.
  menu.LoadMenuText("A|B{C|D}|E", 0);
  // After item 3 (C, depth 2): at C's level.
  ASSERT_EQ(menu.LoadMenuText("X|Y", 4), kit::SevBenign);
  // X and Y take positions 4 and 5, and D moves to 6 with its depth unchanged.
  EXPECT_THAT(Outline(menu), ElementsAre("1:A", "1:B", "2:C", "2:X", "2:Y", "2:D", "1:E"));
  // Position 1 puts the items first.
  menu.LoadMenuText("Top", 1);
  EXPECT_EQ(menu.ItemAt(1).TEXT, "Top");
  // Position 0 replaces everything.
  menu.LoadMenuText("Only", 0);
  EXPECT_THAT(Outline(menu), ElementsAre("1:Only"));
}

TEST_F(PopupItemsTest, InsertMenuTextAndSubmenusFollowTheNamedItem) {
  menu.LoadMenuText("Open|Close", 0);
  // The header takes the depth of "Open" and its items go one deeper. Trailing blanks are dropped
  // from both texts.
  ASSERT_EQ(menu.InsertSubmenu("Recent  ", "a.txt|b.txt  ", "Open"), kit::SevBenign);
  EXPECT_THAT(Outline(menu), ElementsAre("1:Open", "1:Recent", "2:a.txt", "2:b.txt", "1:Close"));
  // The closing brace stands in for the bar before "Close", and nothing else separates the two.
  EXPECT_EQ(menu.BuildMenuText(), "|Open|Recent{a.txt|b.txt}Close");
  // Entry 1 is Open. The header Recent is not counted, so entry 2 is "a.txt", whose name has lost
  // its dot.
  EXPECT_EQ(menu.NameOfChoice(2), "atxt");

  // An item to follow that does not exist: the items go to the end, in order.
  ASSERT_EQ(menu.InsertMenuText("X|Y|Z", "Nowhere"), kit::SevBenign);
  EXPECT_THAT(Names(menu), ElementsAre("Open", "Recent", "atxt", "btxt", "Close", "X", "Y", "Z"));
}

TEST_F(PopupItemsTest, AddItemPlacesAfterANameOrPositionAndInheritsDepth) {
  menu.LoadMenuText("A{B}C", 0);
  // B is at position 2 and depth 2, so B2 lands at position 3 with the same depth.
  EXPECT_EQ(menu.AddItem("B2", "B2", "B", 0), "B2");
  // Here the place is given by number: after B2 there are four items, so this goes behind C.
  EXPECT_EQ(menu.AddItem("-", "Separator2", menu.ItemCount(false), 1), "Separator2");
  // An unknown name to follow does not refuse the item, which goes to the end.
  EXPECT_EQ(menu.AddItem("Z", "Z", "NoSuchItem", 0), "Z");
  EXPECT_THAT(Outline(menu), ElementsAre("1:A", "2:B", "2:B2", "1:C", "1:-", "1:Z"));
}

TEST_F(PopupItemsTest, SettersChangeTheNamedItemAndIgnoreUnknownNames) {
  menu.LoadMenuText("A|-|B", 0);
  menu.EnableItem("A", false);
  menu.EnableItem("Separator", false);
  menu.SetItemIcon("B", "b.ico");
  menu.ShowOnToolbox("B", true);
  // Taken after the valid calls and before those with an unknown name. Outline shows neither icon
  // nor toolbox flag, so these are read from the item further down.
  const std::vector<std::string> before = Outline(menu);
  menu.EnableItem("Nope", false);
  menu.SetItemIcon("Nope", "x.ico");
  menu.ShowOnToolbox("Nope", true);
  menu.RemoveItem("Nope");
  EXPECT_EQ(Outline(menu), before);
  EXPECT_EQ(menu.ItemAt(1).DISABLED, kit::ItemDisabled);
  EXPECT_EQ(menu.ItemAt(2).DISABLED, kit::ItemUndecided) << "a separator has no state";
  EXPECT_EQ(menu.ItemAt(3).ICON, "b.ico");
  EXPECT_TRUE(menu.ItemAt(3).ONTOOLBOX);
  menu.EnableItem("A", true);
  EXPECT_EQ(menu.ItemAt(1).DISABLED, kit::ItemEnabled);
  menu.RemoveItem("Separator");
  EXPECT_THAT(Names(menu), ElementsAre("A", "B"));
}

// One icon anywhere is enough to give the other entries their bracketed properties as well, so
// Quit gets them without an icon of its own.
TEST_F(PopupItemsTest, IconsPutPropertiesBeforeEveryItemButSeparators) {
  menu.LoadMenuText("Save|-|Quit", 0);
  menu.SetItemIcon("Save", "save.ico");
  // The style is read from the runtime, so the expected text holds whatever its value is.
  const std::string style = rt::GetSystemProp(rt::PropMenuStyle);
  EXPECT_EQ(menu.BuildMenuText(),
            "|[31848(~save.ico),31290(" + style + ")]Save|-|[31290(" + style + ")]Quit");
  rt::MenuText parsed = rt::ParseMenuText(menu.BuildMenuText());
  ASSERT_EQ(parsed.count, 2);
  // The icon's name comes back without its leading "~", and iconIsResource is set.
  EXPECT_EQ(rt::FindMenuItem(parsed, 1)->icon, "save.ico");
  EXPECT_TRUE(rt::FindMenuItem(parsed, 1)->iconIsResource);
  EXPECT_EQ(menu.NameOfChoice(2), "Quit");
}

TEST_F(PopupItemsTest, ATranslatorChangesWhatIsShownNotTheItems) {
  struct Upper : kit::MenuTranslator {
    std::string Translate(std::string_view text) override {
      std::string s(text);
      // std::toupper is undefined for negative values other than EOF, and a plain char may be
      // negative, hence the cast to unsigned char.
      for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return s;
    }
  } upper;
  menu.LoadMenuText("&Open|-|~&Close", 0);
  menu.SetTranslator(&upper);
  EXPECT_EQ(menu.BuildMenuText(), "|&OPEN|-|~&CLOSE");
  // The translator is applied while the menu text is built, and the stored text stays as loaded.
  EXPECT_EQ(menu.ItemAt(1).TEXT, "&Open");
}

// With true, separators are left out and an item counts if it is no deeper than the one before it.
// This drops the first item of a submenu where entry numbering drops the header, so both come to 3
// here.
TEST_F(PopupItemsTest, ItemCountOfSelectableItems) {
  menu.LoadMenuText("A{B|C}-|D", 0);
  EXPECT_EQ(menu.ItemCount(false), 5) << "the separator counts here";
  // A (1 <= 1), B deeper than A: not, C (2 <= 2), D (1 <= 2).
  EXPECT_EQ(menu.ItemCount(true), 3);
}

TEST_F(PopupItemsTest, BadMenuTextIsReadAsFarAsItGoesAndSaysWhy) {
  // Characters are counted from 1, so the brace in "A}B|C" is character 2. The load reports
  // SevProgram yet goes on reading, and the stray brace still separates A from B.
  EXPECT_EQ(menu.LoadMenuText("A}B|C", 0), kit::SevProgram);
  EXPECT_THAT(menu.LastFault(), ::testing::HasSubstr("\"}\" without a submenu at character 2"));
  EXPECT_THAT(Outline(menu), ElementsAre("1:A", "1:B", "1:C"));

  std::string deep;
  // Each brace opens one more level, so without the cap L29 would be at depth 30.
  for (int i = 0; i < 30; ++i) deep += "L" + std::to_string(i) + "{";
  EXPECT_EQ(menu.LoadMenuText(deep, 0), kit::SevProgram);
  EXPECT_THAT(menu.LastFault(), ::testing::HasSubstr("nested deeper"));
  EXPECT_EQ(menu.ItemCount(false), 30) << "no item is lost, only the depth is capped";
  EXPECT_EQ(menu.ItemAt(30).DEPTH, rt::kMaxMenuDepth + 1);

  // A load without a fault also clears the text of the last one.
  EXPECT_EQ(menu.LoadMenuText("Fine|Again", 0), kit::SevBenign);
  EXPECT_EQ(menu.LastFault(), "");
}

// Of 260 items the first 255 are kept. The fault names I256, the first one refused, and not the
// later ones. The adding methods answer an empty name when the menu is full, and removing an item
// makes room for one more.
TEST_F(PopupItemsTest, AMenuHoldsAtMost255Items) {
  std::string text;
  for (int i = 1; i <= 260; ++i) text += "I" + std::to_string(i) + "|";
  EXPECT_EQ(menu.LoadMenuText(text, 0), kit::SevProgram);
  EXPECT_THAT(menu.LastFault(), ::testing::HasSubstr("255 items; \"I256\" was not added"));
  EXPECT_EQ(menu.ItemCount(false), 255);
  EXPECT_EQ(menu.ItemAt(255).NAME, "I255");
  EXPECT_EQ(menu.AppendText("More"), "");
  EXPECT_EQ(menu.AddMimicItem("&Insert", "!&Insert", 1), "");
  EXPECT_EQ(menu.ItemCount(false), 255);
  menu.RemoveItem("I1");
  EXPECT_EQ(menu.AppendText("More"), "More");
}

// Stands outside the fixture because the fixture's SetUp would already have called Setup.
TEST(PopupMenuLifecycle, WorksOnlyBetweenSetupAndShutdown) {
  kit::PopupMenu menu;
  EXPECT_EQ(menu.AppendText("A"), "");
  EXPECT_THAT(menu.LastFault(), ::testing::HasSubstr("not set up"));
  EXPECT_EQ(menu.LoadMenuText("A", 0), kit::SevProgram);
  EXPECT_EQ(menu.OpenToolbox("Tools"), kit::SevProgram);
  EXPECT_EQ(menu.BuildMenuText(), "");
  menu.Setup();
  menu.AppendText("A");
  EXPECT_EQ(menu.ItemCount(false), 1);
  menu.Setup();
  EXPECT_EQ(menu.ItemCount(false), 0) << "a second Setup starts over";
  menu.Shutdown();
  // A second Shutdown finds nothing left to do and must be harmless.
  menu.Shutdown();
  EXPECT_EQ(menu.ItemCount(false), 0);
}

// A doubled ampersand becomes one and a single one is dropped. In "&&&" the first two give "&" and
// the third goes. Trailing blanks are cut, and the result holds at most 100 characters.
TEST(StripAmpersands, DropsMnemonicMarks) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"&Insert", "Insert"}, Case{"Fish && &Chips  ", "Fish & Chips"},
                        Case{"&&&", "&"}, Case{"End&", "End"}, Case{"", ""}}) {
    EXPECT_EQ(kit::StripAmpersands(c.in), c.out) << c.in;
  }
  EXPECT_EQ(kit::StripAmpersands(std::string(150, 'x')).size(), 100u);
}

}  // namespace
