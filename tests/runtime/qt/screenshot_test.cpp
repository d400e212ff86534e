// Pictures for people: the frame with an inventory list and a message box,
// saved as PNG files to look at.  They go to $RUD_SCREENSHOT_DIR when it is
// set, else to a folder under the system's temporary folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cstdlib>

#include "runtime/data/queue.h"
#include "runtime/qt/qt_test_support.h"
#include "runtime/ui/modal.h"

namespace rt_qt_test {
namespace {

using rt::kDefault;

// Opens a frame and an inventory list inside it, saves a picture of each, then presses a button on
// the list to bring up a message box and saves that too. The frame and the list run on their own
// runtime threads, while the test drives the widgets and takes the pictures on the GUI thread. The
// frame has to open first, because the list is an MDI child and the test takes the first window
// for the frame. The checks cover only whether saving succeeds or fails as expected and whether
// the files have a plausible size; how the pictures look is left to the reader.
QString ShotFolder() {
  const char* env = std::getenv("RUD_SCREENSHOT_DIR");
  const QString dir = env ? QString(env) : QDir::temp().filePath("rud_screenshots");
  // Creates missing parent folders as well and accepts a folder that is already there. A failure
  // goes unreported here and shows later, when SaveScreenshot answers false.
  QDir().mkpath(dir);
  return dir;
}

// The menu entries with a number of their own use negative ones, which keeps them apart from the
// positive control numbers of the list window. The Window and Help menus carry 0.
rt::WindowDef Frame() {
  rt::WindowDef f = rt::WindowDef::Frame("RUD Erez", {kDefault, kDefault, 381, 268});
  f.menu = {
      rt::MenuDef::Menu(-1, "?FILEMENU", "&File",
                        {rt::MenuDef::Item(-2, "?FILESTANDARDEIPBROWSE", "Standard EIP Browse"),
                         rt::MenuDef::Item(-3, "?FILESAVINGTHEUSERFROMHIMSELF",
                                           "Saving the User From Himself"),
                         rt::MenuDef::Item(-4, "?PRINTSETUP", "P&rint Setup...", "Setup Printer",
                                           rt::StdPrintSetup),
                         rt::MenuDef::Separator(),
                         rt::MenuDef::Item(-5, "?EXIT", "E&xit", "Exit this application",
                                           rt::StdClose)}),
      rt::MenuDef::Menu(-6, "?EDITMENU", "&Edit",
                        {rt::MenuDef::Item(-7, "?CUT", "Cu&t", "", rt::StdCut),
                         rt::MenuDef::Item(-8, "?COPY", "&Copy", "", rt::StdCopy),
                         rt::MenuDef::Item(-9, "?PASTE", "&Paste", "", rt::StdPaste)}),
      rt::MenuDef::Menu(0, "", "&Window",
                        {rt::MenuDef::Item(-10, "?TILE", "T&ile", "", rt::StdTileWindow),
                         rt::MenuDef::Item(-11, "?CASCADE", "&Cascade", "", rt::StdCascadeWindow),
                         rt::MenuDef::Item(-12, "?ARRANGE", "&Arrange Icons", "",
                                           rt::StdArrangeIcons)},
                        "Create and Arrange windows", rt::StdWindowList),
      rt::MenuDef::Menu(0, "", "&Help",
                        {rt::MenuDef::Item(-13, "?HELPINDEX", "&Contents", "", rt::StdHelpIndex),
                         rt::MenuDef::Item(-14, "?HELPSEARCH", "&Search for Help On...", "",
                                           rt::StdHelpSearch),
                         rt::MenuDef::Item(-15, "?HELPONHELP", "&How to Use Help", "",
                                           rt::StdHelpOnHelp)},
                        "Windows Help"),
  };
  return f;
}

// The inventory list window as the program defines it.
struct InventoryWindow {
  // The order of the fields sets the numbers used with What below: 1 is SKU, 3 is OLDONHAND, 4 is
  // NEWONHAND, 5 is SCANNED and 10 is USERDEF.
  rt::Queue rows{[] {
    rt::RecordLayout l;
    l.AddString("SKU", 16);
    l.AddString("DESCRIPTION", 30);
    l.AddDecimal("OLDONHAND", 7, 2);
    l.AddDecimal("NEWONHAND", 7, 2);
    l.AddString("SCANNED", 1);
    l.AddString("PARTNUMBER", 16);
    l.AddString("VENDOR", 8);
    l.AddShort("DEPARTMENT");
    l.AddLong("SORTNUMBER");
    l.AddString("USERDEF", 3);
    return l;
  }()};
  rt_ui_test::Vars vars;
  // These are indices into vars, not values. They have to follow vars in the struct, and the tab
  // table in Def picks one for each entry field.
  int sku = vars.String("SKU", 16);
  int vendor = vars.String("VENDOR", 8);
  int part = vars.String("PARTNUMBER", 16);
  int user = vars.String("USERDEF", 3);
  int dept = vars.Long("DEPARTMENT");

  InventoryWindow() {
    const char* names[] = {"Hex bolt M8", "Washer 8 mm", "Wood screw 4x40", "Wall plug 6 mm",
                           "Cable tie 200", "Hinge 60 mm", "Shelf bracket", "Drill bit 6 mm"};
    // Every fourth row is shown as scanned, with a new quantity and an "M". Row i = 4 becomes
    // SKU10038, "Cable tie 200", 24.50 on hand, 22 new, "M" and A4; row 5 has 0 and no mark. The
    // eight names repeat through i % 8.
    for (int i = 0; i < 30; ++i) {
      rows.What(1).SetText("SKU" + std::to_string(10010 + i * 7));
      rows.What(2).SetText(names[i % 8]);
      rows.What(3).SetText(std::to_string(12 + i * 3) + ".50");
      rows.What(4).SetText(i % 4 == 0 ? std::to_string(10 + i * 3) : "0");
      rows.What(5).SetText(i % 4 == 0 ? "M" : "");
      rows.What(10).SetText("A" + std::to_string(i % 10));
      rows.Add();
    }
  }

  rt::WindowDef Def() {
    rt::WindowDef w = rt::WindowDef::Window("Physical Inventory Listing",
                                            {kDefault, kDefault, 349, 235});
    w.font = {"Arial", 9, 700};
    w.mdiChild = true;
    // The column widths 68, 120, 49, 52, 31 and 12 add up to 332, the width of the list. The four
    // columns of width 0 take no room but still count when a column is addressed by number.
    w.Add(rt::ControlDef::List(
              1, "?BROWSE:1", {8, 20, 332, 170},
              "68L(2)|FM~SKU~@s16@120L(2)|FM~Description~@s30@49R(4)|FM~Old On Hand~L(2)@n-_9.2@"
              "52R(9)|FM~New On Hand~L(2)@n-_9.2@31C|FM~Scan In~L(2)@s1@0L(2)~Part Number~@s16@"
              "0L(2)~Vendor~@s8@0L(12)~Department~L(2)@n_3@0L(12)~User Sort~L(2)@s3@"
              "12L(12)~USERDEF~L(2)@s3@"))
        .Rows(&rows)
        .Immediate()
        .VScroll()
        .Msg("Browsing Records");
    w.Add(rt::ControlDef::Sheet(2, "?CURRENTTAB", {2, 4, 344, 192}));
    // Each tab uses three numbers in a row: its own, the next for the prompt and the one after for
    // the entry. Numbers 3, 6, 9, 12 and 15 therefore fill 3 to 17, and the buttons go on from 18.
    // A new tab would need the later controls renumbered.
    const struct {
      int tab;
      const char* tabText;
      const char* prompt;
      int promptX;
      int entryX;
      const char* picture;
      int field;
    } tabs[] = {{3, "&SKU", "&Go To (SKU):", 201, 244, "@s16", sku},
                {6, "&Vendor", "&Go To (Vendor):", 201, 254, "@s8", vendor},
                {9, "Part &Number", "&Go To (Part Number):", 201, 271, "@s16", part},
                {12, "&User Defined", "&Go To (User Def.):", 202, 262, "@s3", user},
                {15, "&Department", "&Go To (Dep't):", 201, 248, "@n6b", dept}};
    for (const auto& t : tabs) {
      w.Add(rt::ControlDef::Tab(t.tab, "?TAB", t.tabText, 2));
      // The prompt and the entry are children of their tab, whereas the list belongs to no tab and
      // is shared by all five.
      w.Add(rt::ControlDef::Prompt(t.tab + 1, "?PROMPT", t.prompt, {t.promptX, 5, kDefault, kDefault}))
          .Parent(t.tab);
      w.Add(rt::ControlDef::Entry(t.tab + 2, "?ENTRY", t.picture, {t.entryX, 5, kDefault, 10},
                                  vars[t.field]))
          .Parent(t.tab);
    }
    w.Add(rt::ControlDef::Button(18, "?INSERT:2", "&Insert", {127, 88, 45, 14})).Hidden();
    w.Add(rt::ControlDef::Button(19, "?DELETE:2", "&Delete", {225, 88, 45, 14})).Hidden();
    w.Add(rt::ControlDef::Group(20, "?GROUP6", "", {245, 195, 101, 39}));
    w.Add(rt::ControlDef::Button(21, "?CHANGE:2", "&Edit Quantity", {249, 208, 47, 14}))
        .Parent(20);
    w.Add(rt::ControlDef::Button(22, "?CANCEL", "&Close", {297, 208, 45, 14})).Parent(20);
    return w;
  }
};

class ScreenshotTest : public QtScreenTest {};

TEST_F(ScreenshotTest, FrameInventoryListAndMessageBox) {
  InventoryWindow inventory;
  rt_ui_test::Log log;
  auto closing = Closing();
  // The frame needs no handler: Run answers 0 for each event when it is given none.
  ASSERT_NE(Run(Frame(), {}), 0);
  // The message is raised by the list's own runtime thread once button 21 is accepted, so the box
  // appears only after the GUI thread has been turned.
  const int list = Run(inventory.Def(), [&] {
    if (rt::Accepted() == 21) {
      rt::Message("This is where you would update inventory if a change was made.",
                  "You Should See This", rt::IconAsterisk, rt::ButtonOk);
    }
    return 0;
  }, [] {
    rt::SetProp(1, rt::PropColumnTextColor, static_cast<long>(0x80000011u), 3);
    rt::Select(1, 3);
  });
  ASSERT_NE(list, 0);
  const QString dir = ShotFolder();
  const QString frameShot = dir + "/frame.png";
  const QString listShot = dir + "/inventory_list.png";
  const QString boxShot = dir + "/message_box.png";
  // A fixed place inside the frame keeps the list's position the same in each picture of the
  // frame.
  Window(list)->SubWindow()->move(8, 8);
  ASSERT_TRUE(presenter_->SaveScreenshot(presenter_->Windows().front(), frameShot));
  ASSERT_TRUE(presenter_->SaveScreenshot(list, listShot));

  // click() presses the button without moving the focus, so the focus is set first, as a real
  // mouse click would do.
  Window(list)->Control(21)->setFocus();
  qobject_cast<QPushButton*>(Window(list)->Control(21))->click();
  // The box is asked for only after settling. Before that, the click may not have reached the
  // runtime thread, or its message the screen.
  Settle();
  QMessageBox* box = presenter_->PendingMessage();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(rt::QtPresenter::SaveScreenshot(box, boxShot));
  // Answers the box so that the list's thread can go on and the windows can be closed at the end.
  box->button(QMessageBox::Ok)->click();
  Settle();

  for (const QString& shot : {frameShot, listShot, boxShot}) {
    // A missing file has size 0, so this catches both a picture that was not written and one that
    // is next to empty.
    EXPECT_GT(QFileInfo(shot).size(), 1000) << shot.toStdString();
  }
  // Both ways to fail must answer false: a window number that does not exist, and an open window
  // saved to a folder that does not exist.
  EXPECT_FALSE(presenter_->SaveScreenshot(9999, dir + "/none.png"));
  EXPECT_FALSE(presenter_->SaveScreenshot(list, "/no/such/folder/x.png"));
}

}  // namespace
}  // namespace rt_qt_test
