// Open windows: geometry, properties, pictures, tabs, created controls,
// the frame and its menu.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "runtime/core/error_state.h"
#include "runtime/data/queue.h"
#include "runtime/ui/ui_test_support.h"

namespace rt_ui_test {
namespace {

using ::testing::ElementsAre;

// Adds nothing to UiTest but a suite name. Each test gets its own fixture object, so SetUp
// installs a new headless screen, and TearDown closes what is left and expects no runtime thread
// to remain.
class WindowTest : public UiTest {};

// The list of the inventory browse: ten columns, four of them hidden.
constexpr char kBrowseFormat[] =
    "68L(2)|FM~SKU~@s16@120L(2)|FM~Description~@s30@49R(4)|FM~Old On Hand~L(2)@n-_9.2@"
    "52R(9)|FM~New On Hand~L(2)@n-_9.2@31C|FM~Scan In~L(2)@s1@0L(2)~Part Number~@s16@"
    "0L(2)~Vendor~@s8@0L(12)~Department~L(2)@n_3@0L(12)~User Sort~L(2)@s3@"
    "12L(12)~USERDEF~L(2)@s3@";

TEST_F(WindowTest, ListRowsThatFitFollowTheNominalFont) {
  // Three lists take the three ways the row count can go: with a header, without one, and too low
  // for even the header.
  rt::WindowDef def = rt::WindowDef::Window("Lists", {0, 0, 349, 235});
  def.Add(rt::ControlDef::List(1, "?BROWSE:1", {8, 20, 332, 170}, kBrowseFormat));
  def.Add(rt::ControlDef::List(2, "?BARE", {8, 20, 100, 170}, "40L@s8@"));  // no headers
  def.Add(rt::ControlDef::List(3, "?TINY", {8, 20, 100, 8}, "40L~H~@s8@"));
  auto closing = Closing();
  // An empty handler is allowed: the loop in Run then answers 0 for every event except the calls
  // that Call posts.
  int w = Run(def, {});
  // 170 units are 276 pixels; headers take 18, rows 16 each.
  EXPECT_EQ(rt::GetPropOf(w, 1, rt::PropItems), "16");
  EXPECT_EQ(rt::GetPropOf(w, 2, rt::PropItems), "17");
  // 8 units are about 13 pixels at the same scale, less than the 18 of the header, so the count
  // stops at 0 and does not go negative.
  EXPECT_EQ(rt::GetPropOf(w, 3, rt::PropItems), "0");
  // Only the height changes; kDefault leaves the other three values alone. Call settles before it
  // returns, so the next read sees the new layout.
  Call(w, [] { rt::SetPosition(1, rt::kDefault, rt::kDefault, rt::kDefault, 100); });
  EXPECT_EQ(rt::GetPropOf(w, 1, rt::PropItems), "9");  // (163 - 18) / 16
}

// A report-like window: a list in a sheet, a totals line as wide as the
// list under it, buttons under it left and right, and a group of two
// buttons at the bottom right.
rt::WindowDef ReportLike() {
  // The expected values in the layout tests are worked out from these rectangles, so moving a
  // control here changes them. The list ends at y 188, the totals start 2 units below it, and the
  // sheet ends 16 below it at 204.
  rt::WindowDef def = rt::WindowDef::Window("Report", {0, 0, 464, 238});
  def.resizable = true;
  def.Add(rt::ControlDef::Sheet(1, "?SHEET", {4, 4, 456, 200}));
  def.Add(rt::ControlDef::Tab(2, "?TAB", "All", 1));
  def.Add(rt::ControlDef::Prompt(3, "?GOTO", "Go To:", {380, 6, 30, 10})).Parent(2);
  def.Add(rt::ControlDef::List(4, "?LIST", {8, 20, 448, 168}, "60L~SKU~@s16@"));
  def.Add(rt::ControlDef::Prompt(5, "?TOTALS", "Grand total", {8, 190, 448, 10}));
  def.Add(rt::ControlDef::Button(6, "?PRINT", "&Print", {8, 214, 60, 16}));
  def.Add(rt::ControlDef::Group(7, "?GROUP", "", {330, 206, 130, 28}));
  def.Add(rt::ControlDef::Button(8, "?HELP", "&Help", {334, 212, 60, 16})).Parent(7);
  def.Add(rt::ControlDef::Button(9, "?CLOSE", "&Close", {398, 212, 60, 16})).Parent(7);
  return def;
}

TEST_F(WindowTest, AWindowsListTakesAChangeOfSizeAndItsButtonsKeepToTheEdges) {
  auto closing = Closing();
  int w = Run(ReportLike(), {});
  // Asks the screen for the window's state on each call, so it gives the place after the latest
  // resize. The rectangle is returned by value, so it outlives the state it was read from.
  const auto at = [&](int control) { return screen_->Window(w)->Control(control)->at; };
  std::map<int, rt::Rect> designed;
  // Control 2 is left out because the tab is declared without a rectangle.
  for (int c : {1, 3, 4, 5, 6, 7, 8, 9}) designed[c] = at(c);
  // 168 units are 273 pixels; less 18 for the header that leaves 255, and 255 / 16 gives 15 whole
  // rows.
  EXPECT_EQ(rt::GetPropOf(w, 4, rt::PropItems), "15");
  // The list may shrink to 80 by 42 units and everything else keeps its size, so the smallest
  // window is the designed one less what the list can give up: 96 by 112.
  EXPECT_EQ(screen_->Window(w)->smallestWidth, 464 - (448 - 80));
  EXPECT_EQ(screen_->Window(w)->smallestHeight, 238 - (168 - 42));  // 2 rows and the bar across

  ASSERT_TRUE(screen_->Resize(w, 364, 178));  // 100 narrower, 60 lower
  Settle();
  // The list takes the whole change: 448 - 100 = 348 and 168 - 60 = 108. Those 108 units are about
  // 175 pixels, room for 9 rows under the header before the bar takes one.
  EXPECT_EQ(at(4), (rt::Rect{8, 20, 348, 108}));   // the list gives up rows and width
  // Narrower, it scrolls across: its bar takes a row's room.
  EXPECT_EQ(rt::GetPropOf(w, 4, rt::PropItems), "8");
  // 456 - 100 = 356 and 200 - 60 = 140. The sheet now ends at 144 and the list at 128, the same 16
  // units apart as in the design.
  EXPECT_EQ(at(1), (rt::Rect{4, 4, 356, 140}));    // and the sheet around it with it
  EXPECT_EQ(at(5), (rt::Rect{8, 130, 348, 10}));   // the totals stay under it, as wide
  EXPECT_EQ(at(6), (rt::Rect{8, 154, 60, 16}));    // left under it: the bottom edge only
  // Moves without changing size: 330 - 100 = 230 and 206 - 60 = 146. The buttons in the group move
  // by the same amounts, so their places inside it do not change.
  EXPECT_EQ(at(7), (rt::Rect{230, 146, 130, 28})); // right: both edges, its buttons too
  EXPECT_EQ(at(8), (rt::Rect{234, 152, 60, 16}));
  EXPECT_EQ(at(9), (rt::Rect{298, 152, 60, 16}));
  // It lies above the list's top edge, so the lost height does not move it; only x changes, 380 -
  // 100 = 280.
  EXPECT_EQ(at(3), (rt::Rect{280, 6, 30, 10}));    // right in the tab row: the right edge

  // Smaller than the layout can go: the list keeps its header and two rows.
  ASSERT_TRUE(screen_->Resize(w, 50, 40));
  // The 50 by 40 asked for is below the smallest layout of 96 by 112, so the controls are laid out
  // for the smallest size.
  Settle();
  EXPECT_EQ(rt::GetPropOf(w, 4, rt::PropItems), "2");
  EXPECT_EQ(at(4), (rt::Rect{8, 20, 80, 42}));
  // The list gave up 126 units of height, so the button is at 212 - 126 = 86.
  EXPECT_EQ(at(9).y, 212 - (168 - 42));  // as far under the list as designed

  // Back to the designed size, or larger and back: the design exactly.
  ASSERT_TRUE(screen_->Resize(w, 600, 400));
  Settle();
  // Growing works the same way: 136 wider and 162 higher than designed gives 448 + 136 = 584 and
  // 168 + 162 = 330.
  EXPECT_EQ(at(4), (rt::Rect{8, 20, 584, 330}));
  ASSERT_TRUE(screen_->Resize(w, 464, 238));
  Settle();
  // Compared after a shrink below the minimum and a growth, so a layout that moved controls step
  // by step from their last place, and lost units on the way, would fail here.
  for (const auto& [c, r] : designed) EXPECT_EQ(at(c), r) << "control " << c;
}

TEST_F(WindowTest, ASizeTheProgramSetsLaysTheWindowOutAndAPlaceItSetsIsKept) {
  auto closing = Closing();
  int w = Run(ReportLike(), {});
  const auto at = [&](int control) { return screen_->Window(w)->Control(control)->at; };
  // A restored size (the settings store writes PropWidth and PropHeight).
  rt::SetPropOf(w, 0, rt::PropWidth, "364");
  // Width and height are separate properties, so the window passes through 364 by 238 before it
  // reaches 364 by 178. The checks wait until both have been laid out.
  rt::SetPropOf(w, 0, rt::PropHeight, "178");
  Settle();
  // The same place the user's resize to 364 by 178 gives: 398 - 100 and 212 - 60.
  EXPECT_EQ(at(9), (rt::Rect{298, 152, 60, 16}));
  // The program moves the Print button in the smaller window; at the
  // designed size it is where the program meant it, relative to the bottom.
  Call(w, [] { rt::SetPosition(6, 20, 150, rt::kDefault, rt::kDefault); });
  // Width and height were passed as kDefault, so the button keeps its 60 by 16.
  EXPECT_EQ(at(6), (rt::Rect{20, 150, 60, 16}));
  rt::SetPropOf(w, 0, rt::PropWidth, "464");
  rt::SetPropOf(w, 0, rt::PropHeight, "238");
  Settle();
  // The window is 60 units higher again and the button follows the bottom edge, so y is 150 + 60 =
  // 210. It keeps to the left, so x stays at the 20 the program set.
  EXPECT_EQ(at(6), (rt::Rect{20, 210, 60, 16}));
  EXPECT_EQ(at(4), (rt::Rect{8, 20, 448, 168}));
}

TEST_F(WindowTest, AWindowWithoutAListKeepsItsControlsWhereTheyAre) {
  rt::WindowDef def = rt::WindowDef::Window("Form", {0, 0, 200, 100});
  def.resizable = true;
  def.Add(rt::ControlDef::Button(1, "?OK", "&OK", {140, 80, 50, 14}));
  auto closing = Closing();
  int w = Run(def, {});
  // The button ends at x 190 and y 94, outside the new 120 by 60. With no list to take up the
  // change it is neither moved nor shrunk.
  ASSERT_TRUE(screen_->Resize(w, 120, 60));
  Settle();
  EXPECT_EQ(screen_->Window(w)->Control(1)->at, (rt::Rect{140, 80, 50, 14}));
  EXPECT_EQ(screen_->Window(w)->smallestWidth, 0);  // no smaller layout: the user's to choose
}

TEST_F(WindowTest, ListColumnsComeFromTheFormat) {
  rt::WindowDef def = rt::WindowDef::Window("Lists", {0, 0, 349, 235});
  def.Add(rt::ControlDef::List(1, "?BROWSE:1", {8, 20, 332, 170}, kBrowseFormat));
  auto closing = Closing();
  int w = Run(def, {});
  EXPECT_EQ(rt::GetPropOf(w, 1, rt::PropColumnCount), "10");
  // With a column number this property tells whether that column exists: anything but 0 for the
  // last one, 10, and 0 for 11.
  EXPECT_NE(rt::GetPropOf(w, 1, rt::PropColumnCount, 10), "0");
  EXPECT_EQ(rt::GetPropOf(w, 1, rt::PropColumnCount, 11), "0") << "column 11 does not exist";
  EXPECT_EQ(rt::GetPropOf(w, 1, rt::PropColumnField, 4), "4");
  EXPECT_EQ(rt::GetPropOf(w, 1, rt::PropColumnPicture, 4), "@n-_9.2");
  EXPECT_EQ(rt::GetPropOf(w, 1, rt::PropColumnWidth, 2), "120");
  // Column 6 is the first one the format declares with width 0.
  EXPECT_EQ(rt::GetPropOf(w, 1, rt::PropColumnWidth, 6), "0") << "a hidden column is not editable";
  // No colour has been set for this column yet, and that reads as -1.
  EXPECT_EQ(rt::GetPropOf(w, 1, rt::PropColumnTextColor, 3), "-1");
  rt::SetPropOf(w, 1, rt::PropColumnTextColor, "2147483665", 3);  // 0x80000011, system grey
  Settle();
  // Property calls count columns from 1 and the state's vector from 0, so column 3 is columns[2].
  EXPECT_EQ(screen_->Window(w)->Control(1)->list->columns[2].textColor, 2147483665L);
}

TEST_F(WindowTest, AControlThatDoesNotExistIsIgnoredAndReadsBlank) {
  rt::WindowDef def = rt::WindowDef::Window("Form", {0, 0, 100, 60});
  def.Add(rt::ControlDef::Button(1, "?OK", "&OK", {4, 4, 40, 14}));
  auto closing = Closing();
  int w = Run(def, {});
  // Starts as a value the property cannot give here, so a blank result shows that the read really
  // happened.
  std::string text = "unset";
  int code = 0;
  Call(w, [&] {
    rt::SetProp(99, rt::PropText, "ghost");
    rt::Hide(99);
    rt::Display(99);
    text = rt::GetProp(99, rt::PropText);
    // Read inside the call, straight after the property read, before other code on this thread can
    // change the error state.
    code = rt::ErrorCodeNow();
  });
  EXPECT_EQ(text, "");
  EXPECT_EQ(code, rt::ErrBadParameter);
  EXPECT_EQ(rt::GetPropOf(w, -7, rt::PropText), "") << "nor does a menu item that is not there";
  // Writing to, hiding and displaying control 99 did not create it, and the one real control is
  // untouched.
  EXPECT_EQ(screen_->Controls(w).size(), 1u);
  EXPECT_TRUE(screen_->Control(w, 1)->visible);
}

// An entry shows its variable through its picture and takes typed text back.
TEST_F(WindowTest, DisplayAndUpdateGoThroughThePicture) {
  Vars vars;
  // Each added field refills the record buffer and clears all fields. Declare every variable
  // before setting a value or taking a reference to bind: a later field would wipe the values and
  // could move the buffer away from the references.
  int qty = vars.Decimal("QTY", 7, 2);
  int sku = vars.String("SKU", 16);
  vars[qty].SetText("1234.5");
  vars[sku].SetText("ABCDEFGH");
  rt::WindowDef def = rt::WindowDef::Window("Form", {0, 0, 100, 60});
  def.Add(rt::ControlDef::Entry(1, "?QTY", "@n-_9.2", {}, vars[qty]));
  def.Add(rt::ControlDef::Entry(2, "?SKU", "@s5", {}, vars[sku]));
  auto closing = Closing();
  int w = Run(def, {});
  // The picture makes the text nine characters wide: 1234.50 is seven, so two blanks lead. The
  // variable itself still holds 1234.5.
  EXPECT_EQ(screen_->Control(w, 1)->text, "  1234.50");
  // The picture cuts what is shown to five characters; the variable keeps all eight.
  EXPECT_EQ(screen_->Control(w, 2)->text, "ABCDE");

  int code = -1;
  Call(w, [&] {
    // Setting the screen text stands in for typing: the variable changes only when Update takes
    // the text over. Here that fails, because QTY keeps two decimals and the text has three.
    rt::SetProp(1, rt::PropScreenText, "-7.125");
    rt::Update(1);
    code = rt::ErrorCodeNow();
  });
  EXPECT_EQ(code, rt::ErrBadParameter) << "decimals the variable cannot keep are refused";
  EXPECT_EQ(vars[qty].Text(), "1234.5");

  Call(w, [&] {
    rt::SetProp(1, rt::PropScreenText, "-7.13");
    rt::Update(1);
    code = rt::ErrorCodeNow();
    vars[sku].SetText("xyz");
    // The program changed SKU directly, so the entry shows the old text until it is displayed
    // again. Without a control number Display covers both entries, and the quantity comes back
    // through its picture too.
    rt::Display();
  });
  // The refusal in the earlier call does not linger: a successful update leaves the code at 0.
  EXPECT_EQ(code, 0);
  EXPECT_EQ(vars[qty].Text(), "-7.13");
  // A value shorter than the picture is padded with blanks to its five characters.
  EXPECT_EQ(screen_->Control(w, 2)->text, "xyz  ");
  EXPECT_EQ(screen_->Control(w, 1)->text, "    -7.13");

  Call(w, [&] {
    rt::SetProp(1, rt::PropScreenText, "seven");
    rt::Update(1);
    code = rt::ErrorCodeNow();
  });
  EXPECT_EQ(code, rt::ErrBadParameter) << "text that is no number is refused";
  EXPECT_EQ(vars[qty].Text(), "-7.13") << "and the variable keeps its value";
}

TEST_F(WindowTest, OnlyTheSelectedTabsControlsShow) {
  Vars vars;
  // A new Long is cleared to 0, which names no tab, yet the window opens with the first tab
  // showing.
  int tab = vars.Long("TAB");
  rt::WindowDef def = rt::WindowDef::Window("Tabs", {0, 0, 200, 100});
  def.Add(rt::ControlDef::Sheet(2, "?SHEET", {2, 4, 190, 90})).Use(vars[tab]);
  def.Add(rt::ControlDef::Tab(3, "?TAB1", "&SKU", 2));
  def.Add(rt::ControlDef::Prompt(4, "?P1", "&Go To (SKU):", {10, 5, rt::kDefault, rt::kDefault})).Parent(3);
  def.Add(rt::ControlDef::Tab(6, "?TAB2", "&Vendor", 2));
  def.Add(rt::ControlDef::Prompt(7, "?P2", "&Go To (Vendor):", {10, 5, rt::kDefault, rt::kDefault})).Parent(6);
  def.Add(rt::ControlDef::Button(9, "?CLOSE", "&Close", {10, 60, 40, 14}));
  Log log;
  auto closing = Closing();
  int w = Run(def, [&] {
    // Runs on the window's thread while the test body runs on another, so results pass through
    // Log, which has a lock.
    if (rt::CurrentEvent() == rt::EventNewSelection) {
      log.Add(Describe() + " tab " + std::to_string(rt::Choice(2)) + " type " +
              rt::GetProp(rt::Field(), rt::PropType));
    }
    return 0;
  });
  EXPECT_TRUE(screen_->Control(w, 4)->visible);
  EXPECT_FALSE(screen_->Control(w, 7)->visible);
  EXPECT_FALSE(screen_->ChooseMenu(w, {"&File"})) << "the window has no menu";
  // ChooseTab takes the tab's control number, 6, while Choice and the sheet's variable count tabs
  // from 1 and so give 2.
  ASSERT_TRUE(screen_->ChooseTab(w, 6));
  Settle();
  EXPECT_FALSE(screen_->Control(w, 4)->visible);
  EXPECT_TRUE(screen_->Control(w, 7)->visible);
  EXPECT_TRUE(screen_->Control(w, 9)->visible) << "a control off the tabs shows on every tab";
  // One entry only: opening the window on its first tab raised no NewSelection. The event belongs
  // to the sheet, control 2, not to the tab that was chosen.
  EXPECT_THAT(log.Take(), ElementsAre("NewSelection 2 tab 2 type 37"));
  EXPECT_EQ(vars[tab].Text(), "2") << "the sheet's variable is the selected tab";
  EXPECT_FALSE(screen_->Click(w, 4)) << "a control on a hidden tab takes no input";
}

TEST_F(WindowTest, CreatedControlsStartHiddenAndGoOverAListColumn) {
  rt::Queue rows([] {
    rt::RecordLayout l;
    l.AddString("A", 4);
    l.AddString("B", 4);
    return l;
  }());
  // What(n) is field n of the queue's current record; nothing is in the queue until Add stores
  // that record as a row.
  rows.What(1).SetText("a1");
  rows.What(2).SetText("b1");
  rows.Add();
  rt::WindowDef def = rt::WindowDef::Window("Edit", {0, 0, 200, 100});
  // The list is given the queue's address, so the queue must outlive the window. It is declared
  // before closing for that reason.
  def.Add(rt::ControlDef::List(1, "?LIST", {10, 10, 100, 60}, "30L~A~@s4@40L~B~@s4@")).Rows(&rows);
  def.Add(rt::ControlDef::Button(5, "?OK", "&OK", {}));
  auto closing = Closing();
  int w = Run(def, {});
  int made = 0, taken = -1;
  std::string type, feqAfter = "unset";
  Call(w, [&] {
    // Number 0 asks for a free number; the window uses 1 and 5, so the answer is 6. The next call
    // asks for 5, which is taken, and gets 0.
    made = rt::Create(0, rt::CreateEntry);
    taken = rt::Create(5, rt::CreateButton);
    type = rt::GetProp(made, rt::PropType);
  });
  EXPECT_EQ(made, 6) << "above every number in use";
  EXPECT_EQ(taken, 0);
  EXPECT_EQ(type, "8");
  EXPECT_FALSE(screen_->Control(w, made)->visible);

  Call(w, [&] {
    // The entry goes over a cell, and the selected row says which one: row 1 here, with the column
    // number 2 given in the next call.
    rt::Select(1, 1);
    rt::SetProp(1, rt::PropColumnEditControl, made, 2);
  });
  // Keeps the state alive while e points into it; without this variable the pointer could be left
  // dangling.
  std::shared_ptr<const rt::WindowState> s = screen_->Window(w);
  const rt::ControlState* e = s->Control(made);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->visible);
  EXPECT_EQ(e->placement, (rt::Placement{1, 2, 1}));
  // The list starts at x 10 and its first column is 30 wide, so column 2 starts at 10 + 30 = 40.
  // The entry takes that column's width, also 40.
  EXPECT_EQ(e->at.x, 40) << "the left edge of column 2";
  EXPECT_EQ(e->at.width, 40);

  Call(w, [&] {
    // Control number 0 takes the entry off the column before it is destroyed.
    rt::SetProp(1, rt::PropColumnEditControl, 0L, 2);
    rt::Destroy(made);
    feqAfter = rt::GetProp(made, rt::PropFeq);
  });
  EXPECT_EQ(feqAfter, "");
  EXPECT_FALSE(screen_->Control(w, made).has_value());
}

TEST_F(WindowTest, VirtualListAsksItsRowFunction) {
  rt::WindowDef def = rt::WindowDef::Window("History", {0, 0, 320, 96});
  def.Add(rt::ControlDef::List(200, "?LIST", {32, 4, 286, 71},
                               "217L(2)|M~Message~S(255)@s255@42L(2)|M~Category~L(1)@s255@"));
  auto closing = Closing();
  int w = Run(def, {});
  std::vector<std::string> messages = {"first", "second", "third"};
  Call(w, [&] {
    // The row is selected while the list has no row function yet, and so no rows. The check at the
    // end shows that the choice holds once the rows arrive.
    rt::SetProp(200, rt::PropSelected, 3L);
    rt::SetListProc(200, [&messages](long row, int column) -> std::string {
      // Negative rows ask about the list as a whole: -1 is answered with the number of rows, 3,
      // and -2 with 2, as many as the format has columns. Cells count from 1, so row 1 is
      // messages[0], and rows out of range read blank.
      if (row == -1) return std::to_string(messages.size());
      if (row == -2) return "2";
      if (row == -3) return "1";
      if (row < 1 || row > static_cast<long>(messages.size())) return "";
      return column == 1 ? messages[row - 1] : column == 2 ? "Wyx" : "";
    });
  });
  EXPECT_THAT(screen_->ListCells(w, 200),
              ElementsAre(ElementsAre("first", "Wyx"), ElementsAre("second", "Wyx"),
                          ElementsAre("third", "Wyx")));
  EXPECT_EQ(screen_->ListHighlightedRow(w, 200), 3);
}

// The frame: its menu reaches the program, standard actions do not.
TEST_F(WindowTest, FrameMenuItemsReachTheProgramButStandardActionsDoNot) {
  rt::WindowDef frame = rt::WindowDef::Frame("RUD Erez", {rt::kDefault, rt::kDefault, 381, 268});
  // Menu entries have negative numbers and controls positive ones, so one number can tell a
  // handler which kind was chosen.
  frame.menu = {
      rt::MenuDef::Menu(-1, "?FILEMENU", "&File",
                        {rt::MenuDef::Item(-2, "?FILESTANDARDEIPBROWSE", "Standard EIP Browse"),
                         rt::MenuDef::Item(-4, "?PRINTSETUP", "P&rint Setup...", "Setup Printer",
                                           rt::StdPrintSetup),
                         rt::MenuDef::Separator(),
                         rt::MenuDef::Item(-5, "?EXIT", "E&xit", "Exit this application",
                                           rt::StdClose)}),
      rt::MenuDef::Menu(0, "", "&Window", {rt::MenuDef::Item(-10, "?TILE", "T&ile", "", rt::StdTileWindow)},
                        "Create and Arrange windows", rt::StdWindowList)};
  Log log;
  auto closing = Closing();
  int f = Run(frame, [&] {
    if (rt::CurrentEvent() == rt::EventAccepted) log.Add(Describe());
    return 0;
  });
  ASSERT_NE(f, 0);
  EXPECT_EQ(screen_->Window(f)->at.width, 381);

  // A child on a thread of its own opens inside the frame.
  std::atomic<int> childCloseDowns{0};
  // Started directly instead of through Run, because this loop has to count its own CloseDown
  // events.
  rt::Start([&] {
    rt::WindowDef d = rt::WindowDef::Window("Physical Inventory Listing", {rt::kDefault, rt::kDefault, 349, 235});
    d.mdiChild = true;
    rt::AcceptLoop loop(rt::Open(d));
    while (loop.Next()) {
      if (rt::CurrentEvent() == rt::EventCloseDown) ++childCloseDowns;
      // Answering 0 to CloseDown lets the child close; its loop then ends and so does its thread.
      loop.Done(0);
    }
  });
  Settle();
  // Start gives no window id, so the child is looked up by its title.
  int child = screen_->FindWindow("Physical Inventory Listing");
  ASSERT_NE(child, 0);
  EXPECT_EQ(screen_->Window(child)->frame, f);

  // The path is given without the ampersands and still finds the entry; the next ones spell them
  // out.
  ASSERT_TRUE(screen_->ChooseMenu(f, {"File", "Standard EIP Browse"}));
  ASSERT_TRUE(screen_->ChooseMenu(f, {"&File", "P&rint Setup..."}));
  ASSERT_TRUE(screen_->ChooseMenu(f, {"&Window", "T&ile"}));
  Settle();
  // The three choices give one event. The two entries with a standard action are carried out by
  // the presenter and show up in its list of actions instead.
  EXPECT_THAT(log.Take(), ElementsAre("Accepted -2"));
  EXPECT_THAT(screen_->PerformedActions(), ElementsAre("StdPrintSetup", "StdTileWindow"));
  EXPECT_FALSE(screen_->ChooseMenu(f, {"&File", "Nothing"}));

  ASSERT_TRUE(screen_->ChooseMenu(f, {"&File", "E&xit"}));
  Settle();
  EXPECT_EQ(screen_->Window(f), nullptr) << "Exit closes the frame";
  // The child counts on its own thread, so the count is final only once that thread has ended.
  // That is why the wait comes before the check.
  EXPECT_TRUE(rt::WaitAllThreadsEnded(5s));
  EXPECT_EQ(childCloseDowns.load(), 1) << "the child was told to close down and did";
  EXPECT_TRUE(screen_->Windows().empty());
}

}  // namespace
}  // namespace rt_ui_test

namespace rt_ui_test {
namespace {

TEST_F(WindowTest, WindowsGoWithTheThreadThatOpenedThem) {
  std::atomic<int> id{0};
  // The thread opens a window, runs no accept loop and ends without closing it, so only the end of
  // the thread can take the window away.
  rt::Start([&] {
    rt::WindowDef def = rt::WindowDef::Window("Left open", {0, 0, 100, 60});
    id = rt::Open(def);
    rt::FlushScreen();
  });
  ASSERT_TRUE(rt::WaitAllThreadsEnded(5s));
  // A number other than 0 proves the window did open; otherwise the two checks below would pass
  // for a window that never existed.
  EXPECT_NE(id.load(), 0);
  EXPECT_EQ(screen_->Window(id.load()), nullptr);
  EXPECT_FALSE(rt::IsOpen(id.load()));
  // The test body is not on a thread made by rt::Start, so Open answers 0 instead of a window id.
  EXPECT_EQ(rt::Open(rt::WindowDef::Window("Main thread", {})), 0)
      << "only runtime threads own windows";
}

TEST_F(WindowTest, WindowWideAlertsAndStatusTexts) {
  rt::WindowDef def = rt::WindowDef::Window("Form", {0, 0, 100, 60});
  def.statusBar = true;
  def.Add(rt::ControlDef::Button(1, "?A", "&A", {})).Msg("First button");
  def.Add(rt::ControlDef::Button(2, "?B", "&B", {})).Msg("Second button");
  Log log;
  auto closing = Closing();
  int w = Run(def, [&] {
    // Describe adds the number of the control the event is for, so the log shows where the focus
    // was when the key came.
    if (rt::CurrentEvent() == rt::EventAlertKey) log.Add(Describe() + " key " + std::to_string(rt::KeyCode()));
    return 0;
  }, [] { rt::SetProp(0, rt::PropAlert, rt::KeyF1 + 1, 1); });
  screen_->PressKey(w, rt::KeyTab);
  Settle();
  EXPECT_TRUE(screen_->Control(w, 1)->focused);
  // The status bar shows the Msg text of the control with the focus, so it changes with every Tab.
  EXPECT_EQ(screen_->Window(w)->statusText, "First button");
  screen_->PressKey(w, rt::KeyTab);
  screen_->PressKey(w, rt::KeyF1 + 1);
  screen_->PressKey(w, rt::KeyF1 + 2);  // not alerted: nothing
  Settle();
  EXPECT_EQ(screen_->Window(w)->statusText, "Second button");
  // The alert was set on control 0, the window itself, but the event names the focused control, 2.
  // KeyF1 + 1 is 113.
  EXPECT_THAT(log.Take(), ElementsAre("AlertKey 2 key 113"));
  EXPECT_NE(screen_->Dump(w).find("[2] button ?B '&B' focused"), std::string::npos) << screen_->Dump(w);
}

}  // namespace
}  // namespace rt_ui_test

namespace rt_ui_test {
namespace {

TEST_F(WindowTest, WaitCursorShowsOverTheThreadsWindows) {
  rt::WindowDef def = rt::WindowDef::Window("Busy", {0, 0, 100, 60});
  auto closing = Closing();
  int w = Run(def, {});
  // The cursor is kept for a thread, not for a window, so the test looks up the thread that owns
  // the window.
  int thread = screen_->Window(w)->thread;
  Call(w, [] { rt::SetCursor(rt::CursorBusy); });
  EXPECT_EQ(screen_->Cursor(thread), rt::CursorBusy);
  Call(w, [] { rt::SetCursor(""); });
  EXPECT_EQ(screen_->Cursor(thread), "");
}

}  // namespace
}  // namespace rt_ui_test

namespace rt_ui_test {
namespace {

TEST_F(WindowTest, PropertiesTheKitReadsOfTheSystemAndOfControls) {
  rt::WindowDef def = rt::WindowDef::Window("Props", {0, 0, 200, 100});
  def.Add(rt::ControlDef::List(1, "?BROWSE:1", {8, 20, 150, 60}, "40L~A~@s8@"));
  auto closing = Closing();
  int w = Run(def, {});
  std::string target, feq, missing, style;
  Call(w, [&] {
    // Read inside Call, where the window is the target, so the property gives this window's id.
    target = rt::GetSystemProp(rt::PropTarget);
    rt::SetProp(1, rt::PropBarAlways, 0L);
    feq = rt::GetProp(1, rt::PropFeq);
    // The window has one control, numbered 1, so 2 is a number without a control.
    missing = rt::GetProp(2, rt::PropFeq);
    rt::SetSystemProp(rt::PropMenuStyle, "flat");
    style = rt::GetSystemProp(rt::PropMenuStyle);
  });
  EXPECT_EQ(target, std::to_string(w));
  EXPECT_EQ(feq, "1");
  EXPECT_EQ(missing, "") << "a control that does not exist has no number";
  EXPECT_EQ(style, "flat");
  // The value 0 set from the program arrives in the list's state as false.
  EXPECT_FALSE(screen_->Window(w)->Control(1)->list->barAlways);
}

}  // namespace
}  // namespace rt_ui_test

namespace rt_ui_test {
namespace {

TEST_F(WindowTest, FaultyFormatOpensWithTheErrorSet) {
  std::atomic<int> id{0}, code{0};
  // A plain string is enough although another thread writes it: it is read only after
  // WaitAllThreadsEnded has seen that thread finish.
  std::string error;
  rt::Start([&] {
    rt::WindowDef def = rt::WindowDef::Window("Faulty", {0, 0, 100, 60});
    // The second column has X where a column's alignment letter belongs. The window opens all the
    // same, and the error names the list at fault.
    def.Add(rt::ControlDef::List(1, "?L", {0, 0, 90, 50}, "40L~A~@s8@30X"));
    id = rt::Open(def);
    // Code and text are copied before the second Open, which sets an error of its own.
    code = rt::ErrorCodeNow();
    error = rt::ErrorTextNow();
    rt::WindowDef twice = rt::WindowDef::Window("Twice", {});
    twice.Add(rt::ControlDef::Button(3, "?A", "A", {}));
    twice.Add(rt::ControlDef::Button(3, "?B", "B", {}));
    // Unlike a faulty format, a number used twice stops the window from opening at all.
    EXPECT_EQ(rt::Open(twice), 0) << "two controls cannot share a number";
    EXPECT_EQ(rt::ErrorCodeNow(), rt::ErrBadParameter);
  });
  ASSERT_TRUE(rt::WaitAllThreadsEnded(5s));
  EXPECT_NE(id.load(), 0);
  EXPECT_EQ(code.load(), rt::ErrBadParameter);
  EXPECT_NE(error.find("List 1"), std::string::npos) << error;
}

}  // namespace
}  // namespace rt_ui_test

namespace rt_ui_test {
namespace {

// A menu without a number of its own never takes a number that a later
// entry declares.
TEST_F(UiTest, UnnumberedMenusKeepClearOfDeclaredNumbers) {
  rt::WindowDef frame = rt::WindowDef::Frame("Numbers", {0, 0, 200, 100});
  frame.menu = {
      rt::MenuDef::Menu(-1, "", "&File", {rt::MenuDef::Item(-2, "", "&Open")}),
      rt::MenuDef::Menu(0, "", "&Window", {rt::MenuDef::Item(-3, "", "&Tile")}),
      rt::MenuDef::Menu(0, "", "&Help", {rt::MenuDef::Item(-4, "", "&Contents")}),
  };
  auto closing = Closing();
  int w = Run(frame, [] { return 0; });
  ASSERT_NE(w, 0);
  const auto& menu = screen_->Window(w)->menu;
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[1].items[0].number, -3);
  EXPECT_EQ(menu[2].items[0].number, -4);
  // The lowest declared number is -4, so the two menus without a number get -5 and -6 in order.
  // Numbered as they are met, &Window would take -3 right after -2, and that belongs to &Tile.
  EXPECT_EQ(menu[1].number, -5);
  EXPECT_EQ(menu[2].number, -6);
}

}  // namespace
}  // namespace rt_ui_test
