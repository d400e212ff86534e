// The frame's menu as the runtime reports it: texts, use names, control
// numbers, message texts and standard actions.
#include "app/frame_window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runtime/ui/ui_test_support.h"

namespace app {
namespace {

// One row of the table below. The first two fields pick the item, and the other four are compared
// with what the window reports.
struct Expected {
  const char* menu;
  // Texts are matched as a whole, so the & of the shortcut letter and any trailing dots must be
  // written as in the menu.
  const char* text;
  const char* use;
  // Numbers do not follow the order of the menu bar: Count stands second with -16 to -19, while
  // Edit after it starts at -6.
  int number;
  const char* msg;
  int action;
};

const Expected kItems[] = {
    {"&File", "Standard EIP Browse", "?FILESTANDARDEIPBROWSE", -2, "", 0},
    {"&File", "Saving the User From Himself", "?FILESAVINGTHEUSERFROMHIMSELF", -3, "", 0},
    {"&File", "P&rint Setup...", "?PRINTSETUP", -4, "Setup Printer", rt::StdPrintSetup},
    {"&File", "E&xit", "?EXIT", -5, "Exit this application", rt::StdClose},
    {"&Count", "Count &Lines", "?COUNTLINES", -17, "Add, change or delete count lines", 0},
    {"&Count", "&Scan Count", "?COUNTSCAN", -18, "Count by scanning bar codes", 0},
    {"&Count", "Count &Report", "?COUNTREPORT", -19, "The count's differences and their value", 0},
    {"&Edit", "Cu&t", "?CUT", -7, "Remove item to Windows Clipboard", rt::StdCut},
    {"&Edit", "&Copy", "?COPY", -8, "Copy item to Windows Clipboard", rt::StdCopy},
    {"&Edit", "&Paste", "?PASTE", -9, "Paste contents of Windows Clipboard", rt::StdPaste},
    {"&Window", "T&ile", "?TILE", -10, "Make all open windows visible", rt::StdTileWindow},
    {"&Window", "&Cascade", "?CASCADE", -11, "Stack all open windows", rt::StdCascadeWindow},
    {"&Window", "&Arrange Icons", "?ARRANGE", -12, "Align all window icons", rt::StdArrangeIcons},
    {"&Help", "&Contents", "?HELPINDEX", -13, "View the contents of the help file", rt::StdHelpIndex},
    {"&Help", "&Search for Help On...", "?HELPSEARCH", -14, "Search for help on a subject",
     rt::StdHelpSearch},
    {"&Help", "&How to Use Help", "?HELPONHELP", -15, "How to use Windows Help", rt::StdHelpOnHelp},
};

class FrameWindowTest : public rt_ui_test::UiTest {};

TEST_F(FrameWindowTest, TheMenuIsExactlyTheFramesTable) {
  auto closing = Closing();
  int w = Run(AppFrameDefinition(), [] { return 0; });
  // The window's state is looked up by this number and dereferenced, so the test cannot go on
  // without it.
  ASSERT_NE(w, 0);
  auto state = screen_->Window(w);
  EXPECT_EQ(state->caption, "RUD Erez");
  EXPECT_EQ(state->at.width, 381);
  EXPECT_EQ(state->at.height, 268);
  EXPECT_TRUE(state->statusBar);
  // The lines below index entries 0 to 4, so a shorter menu has to stop the test here.
  ASSERT_EQ(state->menu.size(), 5u);
  EXPECT_EQ(state->menu[0].number, -1);
  EXPECT_EQ(state->menu[0].use, "?FILEMENU");
  EXPECT_EQ(state->menu[1].number, -16);
  EXPECT_EQ(state->menu[1].use, "?COUNTMENU");
  EXPECT_EQ(state->menu[2].number, -6);
  EXPECT_EQ(state->menu[2].use, "?EDITMENU");
  EXPECT_EQ(state->menu[3].msg, "Create and Arrange windows");
  EXPECT_EQ(state->menu[3].action, rt::StdWindowList);
  EXPECT_EQ(state->menu[4].msg, "Windows Help");
  // The table lists no separators, so this line checks the one in the File menu: its fourth entry,
  // counted from zero.
  EXPECT_TRUE(state->menu[0].items[3].separator);

  // A row that matches no item would pass silently through the two continues. Counting the matches
  // makes it fail: the 16 rows must give 16 hits.
  size_t found = 0;
  for (const Expected& e : kItems) {
    for (const auto& menu : state->menu) {
      if (menu.text != e.menu) continue;
      for (const auto& item : menu.items) {
        if (item.text != e.text) continue;
        ++found;
        EXPECT_EQ(item.use, e.use) << e.text;
        EXPECT_EQ(item.number, e.number) << e.text;
        EXPECT_EQ(item.msg, e.msg) << e.text;
        EXPECT_EQ(item.action, e.action) << e.text;
      }
    }
  }
  EXPECT_EQ(found, std::size(kItems));
}

// The help page of the frame describes every item of every menu, by the
// text the menu shows (in bold), so a new item cannot go undescribed.
TEST(FrameWindowHelp, EveryMenuItemIsDescribed) {
  std::ifstream in(std::string(RUD_DOCS_DIR) + "/help/frame.html");
  ASSERT_TRUE(in);
  std::stringstream page;
  page << in.rdbuf();
  // The items come from the definition itself, so this test opens no window.
  const rt::WindowDef frame = AppFrameDefinition();
  int items = 0;
  for (const rt::MenuDef& menu : frame.menu) {
    for (const rt::MenuDef& item : menu.items) {
      // The definition marks a separator by the text "-", which has nothing to describe.
      if (item.text == "-") continue;
      std::string shown;
      // "P&rint Setup..." becomes "Print Setup...", and the page must then hold "<b>Print
      // Setup...</b>" letter for letter.
      for (char c : item.text) {
        if (c != '&') shown += c;
      }
      ++items;
      EXPECT_NE(page.str().find("<b>" + shown + "</b>"), std::string::npos)
          << menu.text << " > " << item.text << " is not described in frame.html";
    }
  }
  // With no menus the loops would check nothing and pass, so a minimum number of items is
  // required.
  EXPECT_GT(items, 15);
}

}  // namespace
}  // namespace app
