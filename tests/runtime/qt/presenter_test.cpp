// The desktop presenter with the real window runtime: the frame and its
// standard actions, controls, the paged list, modal requests, geometry.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <map>

#include "runtime/data/queue.h"
#include "runtime/qt/help_browser.h"
#include "runtime/qt/qt_frame_window.h"
#include "runtime/qt/paged_list.h"
#include "runtime/qt/popup_menu.h"
#include "runtime/qt/qt_test_support.h"
#include "runtime/qt/reachable_place.h"
#include "runtime/qt/runtime_look.h"
#include "runtime/qt/window_font.h"
#include "runtime/ui/modal.h"

namespace rt_qt_test {
namespace {

using rt::kDefault;
using rt_ui_test::Describe;
using rt_ui_test::Log;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Frame definition shared by the tests that need an MDI parent. Tests reach items by these
// negative numbers through ActionOf(), so renumbering an item breaks them. The Window and Help
// menus carry 0 and have to be found another way: by an item's text, or from item -10 to the menu
// that holds it. Several expectations also rest on the size of 381 by 268 units.
rt::WindowDef FrameDef() {
  rt::WindowDef f = rt::WindowDef::Frame("RUD Erez", {kDefault, kDefault, 381, 268});
  // Item -2 is the one entry here without a standard action, so triggering it reaches the program
  // as "Accepted -2". The fourth argument of an item is the message the status bar shows while the
  // item is highlighted.
  f.menu = {
      rt::MenuDef::Menu(-1, "?FILEMENU", "&File",
                        {rt::MenuDef::Item(-2, "?FILESTANDARD", "Standard EIP Browse"),
                         rt::MenuDef::Item(-4, "?PRINTSETUP", "P&rint Setup...", "Setup Printer",
                                           rt::StdPrintSetup),
                         rt::MenuDef::Separator(),
                         rt::MenuDef::Item(-5, "?EXIT", "E&xit", "Exit this application",
                                           rt::StdClose)}),
      rt::MenuDef::Menu(-6, "?EDITMENU", "&Edit",
                        {rt::MenuDef::Item(-7, "?CUT", "Cu&t", "Remove item", rt::StdCut),
                         rt::MenuDef::Item(-8, "?COPY", "&Copy", "Copy item", rt::StdCopy),
                         rt::MenuDef::Item(-9, "?PASTE", "&Paste", "Paste", rt::StdPaste)}),
      rt::MenuDef::Menu(0, "", "&Window",
                        {rt::MenuDef::Item(-10, "?TILE", "T&ile", "Make all open windows visible",
                                           rt::StdTileWindow),
                         rt::MenuDef::Item(-11, "?CASCADE", "&Cascade", "Stack all open windows",
                                           rt::StdCascadeWindow),
                         rt::MenuDef::Item(-12, "?ARRANGE", "&Arrange Icons",
                                           "Align all window icons", rt::StdArrangeIcons)},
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

// A small child of the frame with one button, number 1; tests that add controls start at 2. It
// stays fixed in size unless the test sets resizable, and its kDefault position leaves the placing
// to the runtime unless the test overwrites at.
rt::WindowDef ChildDef(const std::string& caption) {
  rt::WindowDef w = rt::WindowDef::Window(caption, {kDefault, kDefault, 120, 60});
  w.mdiChild = true;
  w.Add(rt::ControlDef::Button(1, "?CLOSE", "&Close", {4, 40, 40, 14}));
  return w;
}

// Logs what the program sees, leaving out the window manager's events.
std::function<int()> Logger(Log& log) {
  // The handler keeps a reference to the log, so the log must outlive the window. The tests
  // declare it before the object from Closing(); locals are destroyed in reverse order, which
  // leaves the log alive until after that object is gone.
  return [&log] {
    const int e = rt::CurrentEvent();
    // These events depend on focus, placing and activation, and would make the exact ElementsAre
    // and IsEmpty checks unstable. A test that wants to see Selected, such as the mnemonic test,
    // has to log it in a handler of its own.
    if (e == rt::EventOpenWindow || e == rt::EventSized || e == rt::EventGainFocus ||
        e == rt::EventLoseFocus || e == rt::EventMoved || e == rt::EventSelected ||
        e == rt::EventIconized || e == rt::EventRestored) {
      return 0;
    }
    log.Add(Describe());
    return 0;
  };
}

// Adds nothing to the fixture; it groups the tests that run FrameDef() before any ChildDef()
// window, so that a child finds an MDI area to open in.
class FrameTest : public QtScreenTest {};

TEST_F(FrameTest, MenuItemsExplainThemselvesInTheStatusBar) {
  Log log;
  auto closing = Closing();
  ASSERT_NE(Run(FrameDef(), Logger(log)), 0);
  rt::QtFrameWindow* frame = presenter_->Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle().toStdString(), "RUD Erez");
  EXPECT_TRUE(frame->statusBar()->isVisible());

  QMenu* file = frame->ActionOf(-1)->menu();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(frame->ActionOf(-1)->text().toStdString(), "&File");
  // popup() returns at once, where exec() would wait until the menu closed, so the test can go on
  // to highlight items. setActiveAction() then stands in for moving the mouse over them.
  file->popup(frame->mapToGlobal(QPoint(10, 10)));
  file->setActiveAction(frame->ActionOf(-5));
  EXPECT_EQ(frame->StatusText().toStdString(), "Exit this application");
  file->setActiveAction(frame->ActionOf(-4));
  EXPECT_EQ(frame->StatusText().toStdString(), "Setup Printer");
  file->close();
}

TEST_F(FrameTest, StandardActionsAreThePresentersAndOtherItemsThePrograms) {
  Log log;
  auto closing = Closing();
  ASSERT_NE(Run(FrameDef(), Logger(log)), 0);
  rt::QtFrameWindow* frame = presenter_->Frame();
  // Tile, cascade, arrange, cut, copy and paste are triggered with no child window and no entry
  // open, so they must also cope with having nothing to work on. Settle() comes before Take(), so
  // that an event reaching the program late would still be caught.
  for (int item : {-10, -11, -12, -7, -8, -9}) frame->ActionOf(item)->trigger();
  Settle();
  EXPECT_THAT(log.Take(), IsEmpty());

  frame->ActionOf(-2)->trigger();
  Settle();
  EXPECT_THAT(log.Take(), ElementsAre("Accepted -2"));

  // Exit asks the program to close the frame, as the close box does.
  frame->ActionOf(-5)->trigger();
  Settle();
  // The handler answers CloseWindow with 0, which lets the close go ahead. After that the local
  // frame pointer is not touched again; the presenter is asked instead.
  EXPECT_THAT(log.Take(), ElementsAre("CloseWindow"));
  EXPECT_EQ(presenter_->Frame(), nullptr);
}

TEST_F(FrameTest, PrintSetupAndHelpOpenTheirWindows) {
  Log log;
  auto closing = Closing();
  ASSERT_NE(Run(FrameDef(), Logger(log)), 0);
  rt::QtFrameWindow* frame = presenter_->Frame();
  QString dialog;
  // The timer has to be armed before the trigger, because trigger() does not return while the
  // dialog runs. It fires inside the dialog's own event loop, notes the class name and closes the
  // dialog, which lets the test continue. With no modal widget up, the name stays empty and the
  // check below fails.
  QTimer::singleShot(0, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      dialog = modal->metaObject()->className();
      modal->close();
    }
  });
  frame->ActionOf(-4)->trigger();  // runs the dialog until the timer closes it
  EXPECT_TRUE(dialog.contains("PageSetupDialog")) << dialog.toStdString();

  // By text: the runtime numbers menus without a number of their own.
  auto item = [&](const QString& text) -> QAction* {
    // findChildren() searches through all levels, so items inside the menus are found from the
    // menu bar. Actions that open a menu are skipped, and the text is compared with its ampersand,
    // as it stands in FrameDef().
    for (QAction* a : frame->menuBar()->findChildren<QAction*>()) {
      if (a->text() == text && a->menu() == nullptr) return a;
    }
    return nullptr;
  };
  ASSERT_NE(item("&Contents"), nullptr);
  item("&Contents")->trigger();
  ASSERT_TRUE(frame->Help()->isVisible());
  EXPECT_TRUE(frame->Help()->Browser()->toPlainText().contains("Physical Inventory Listing"));
  // The same help window serves the three items: each trigger replaces the text in its browser, so
  // each check has to follow its own trigger directly.
  item("&Search for Help On...")->trigger();
  EXPECT_TRUE(frame->Help()->Browser()->toPlainText().contains("Search for Help On"));
  item("&How to Use Help")->trigger();
  EXPECT_TRUE(frame->Help()->Browser()->toPlainText().contains("How to use Help"));
  frame->Help()->close();
  Settle();
  EXPECT_THAT(log.Take(), IsEmpty());
}

// The menus show the standard keys of their items; F1 opens the help from
// a list window as from the frame.
TEST_F(FrameTest, StandardItemsShowTheirKeysAndF1OpensTheHelp) {
  Log log;
  auto closing = Closing();
  ASSERT_NE(Run(FrameDef(), Logger(log)), 0);
  rt::QtFrameWindow* frame = presenter_->Frame();
  auto item = [&](const QString& text) -> QAction* {
    for (QAction* a : frame->menuBar()->findChildren<QAction*>()) {
      if (a->text() == text && a->menu() == nullptr) return a;
    }
    return nullptr;
  };
  ASSERT_NE(item("&Contents"), nullptr);
  EXPECT_EQ(item("&Contents")->shortcut(), QKeySequence(Qt::Key_F1));
  // Built from Qt's standard keys rather than from literal letters, so the expectation follows the
  // key bindings of the platform the test runs on.
  EXPECT_EQ(item("Cu&t")->shortcut(), QKeySequence(QKeySequence::Cut));
  EXPECT_EQ(item("&Copy")->shortcut(), QKeySequence(QKeySequence::Copy));
  EXPECT_EQ(item("&Paste")->shortcut(), QKeySequence(QKeySequence::Paste));
  EXPECT_TRUE(item("E&xit")->shortcut().isEmpty());

  const int w = Run(ChildDef("Browse"), Logger(log), [] { rt::Select(1); });
  Settle();
  QWidget* button = Window(w)->Control(1);
  ASSERT_NE(button, nullptr);
  // A shortcut of window context matches only while its window is the active one, so the frame is
  // activated first. The key then goes to the button inside the child, which has no F1 of its own,
  // and must find its way to the frame's menu item.
  frame->activateWindow();
  button->setFocus();
  QTest::keyClick(button, Qt::Key_F1);
  ASSERT_TRUE(frame->Help()->isVisible()) << "F1 in a list window opens the help";
  EXPECT_TRUE(frame->Help()->Browser()->toPlainText().contains("Physical Inventory Listing"));
  frame->Help()->close();
}

// Tile shows every window whole, at its own size: side by side or one
// above the other, the frame grown where the screen has room; never cut at
// the area's edge.
TEST_F(FrameTest, TileShowsEveryWindowWhole) {
  ASSERT_NE(Run(FrameDef(), [] { return 0; }), 0);
  // Each wider than half the frame and fixed in size, as lists are.
  rt::WindowDef def = ChildDef("List");
  // Side by side, two of these need 520 units against the frame's 381, so they fit that way only
  // if the frame grows. One above the other they need 180 units and their title bars, out of a
  // height of 268.
  def.at = {rt::kDefault, rt::kDefault, 260, 90};
  const int a = Run(def, [] { return 0; });
  const int b = Run(def, [] { return 0; });
  Settle();
  rt::QtFrameWindow* frame = presenter_->Frame();
  frame->ActionOf(-10)->trigger();  // Window > Tile
  Settle();
  // A sub-window's geometry is relative to the area's viewport, so the rectangle to compare with
  // starts at 0,0 and not at the viewport's own position. The geometry includes title bar and
  // borders, so contains() demands that these are in sight too.
  const QRect area(QPoint(0, 0), frame->Area()->viewport()->size());
  const QRect first = Window(a)->SubWindow()->geometry();
  const QRect second = Window(b)->SubWindow()->geometry();
  EXPECT_FALSE(first.intersects(second));
  EXPECT_TRUE(area.contains(first)) << first.x() << "," << first.y() << " " << first.width() << "x" << first.height();
  EXPECT_TRUE(area.contains(second)) << second.x() << "," << second.y() << " " << second.width() << "x"
                                     << second.height() << " in " << area.width() << "x" << area.height();
}

TEST_F(FrameTest, StatusBarShowsTheMessageOfTheActiveChildsFocusedControl) {
  Log log;
  auto closing = Closing();
  ASSERT_NE(Run(FrameDef(), Logger(log)), 0);
  rt::WindowDef def = ChildDef("Browse");
  // controls[0] is the Close button that ChildDef() adds first. Its message can appear only if the
  // frame follows both which child is active and which control has the focus there, so the test
  // selects control 1 and then activates the sub-window.
  def.controls[0].msg = "Close this list";
  const int w = Run(def, Logger(log), [] { rt::Select(1); });
  Window(w)->SubWindow()->setFocus();
  presenter_->Frame()->Area()->setActiveSubWindow(Window(w)->SubWindow());
  Settle();
  EXPECT_EQ(presenter_->Frame()->StatusText().toStdString(), "Close this list");
}

TEST_F(FrameTest, ClipboardActionsWorkOnTheFocusedEntry) {
  Log frameLog, childLog;
  rt_ui_test::Vars vars;
  const int field = vars.String("NAME", 20);
  auto closing = Closing();
  ASSERT_NE(Run(FrameDef(), Logger(frameLog)), 0);
  rt::WindowDef def = ChildDef("Form");
  def.Add(rt::ControlDef::Entry(2, "?NAME", "@s20", {4, 4, 80, 10}, vars[field]));
  const int w = Run(def, Logger(childLog), [] { rt::Select(2); });
  auto* entry = ControlOf<QLineEdit>(w, 2);
  ASSERT_NE(entry, nullptr);
  QTest::keyClicks(entry, "stock");
  Settle();  // keys typed ahead of the program reach the entry as it takes each one
  entry->setFocus();
  entry->selectAll();
  presenter_->Frame()->ActionOf(-8)->trigger();  // Copy
  // Setting the cursor drops the selection left by selectAll(). With the text still selected, the
  // paste would replace "stock" by itself and prove nothing; at position 5 it is appended and
  // gives "stockstock", ten characters and within the twenty that the picture allows.
  entry->setCursorPosition(5);
  presenter_->Frame()->ActionOf(-9)->trigger();  // Paste
  Settle();
  EXPECT_EQ(entry->text().toStdString(), "stockstock");
  // What was pasted is what the entry holds for the program.
  EXPECT_EQ(rt::GetPropOf(w, 2, rt::PropScreenText), "stockstock");
}

TEST_F(FrameTest, WindowMenuListsTheChildrenAndArrangeIconsLinesUpTheMinimised) {
  Log log;
  auto closing = Closing();
  ASSERT_NE(Run(FrameDef(), Logger(log)), 0);
  const int a = Run(ChildDef("First"), Logger(log));
  const int b = Run(ChildDef("Second"), Logger(log));
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  rt::QtFrameWindow* frame = presenter_->Frame();
  EXPECT_EQ(Window(a)->SubWindow()->mdiArea(), frame->Area());

  // The Window menu has the number 0 in the definition, so it is reached through Tile: the first
  // object that action is associated with is the menu holding it.
  QMenu* windowMenu = qobject_cast<QMenu*>(frame->ActionOf(-10)->associatedObjects().first());
  ASSERT_NE(windowMenu, nullptr);
  // Opening the menu would emit this signal; sending it by hand brings the window list up to date
  // without showing a menu that would take the input.
  emit windowMenu->aboutToShow();
  QStringList titles;
  for (QAction* action : windowMenu->actions()) {
    // Entries for open windows are checkable, so that the active one can be marked; Tile, Cascade
    // and Arrange Icons are not. This tells the two kinds apart without relying on their
    // positions.
    if (action->isCheckable()) titles << action->text();
  }
  EXPECT_EQ(titles, (QStringList{"&1 First", "&2 Second"}));

  Window(a)->SubWindow()->showMinimized();
  Window(b)->SubWindow()->showMinimized();
  Settle();
  EXPECT_EQ(rt::GetPropOf(a, 0, rt::PropIconize), "1");
  frame->ActionOf(-12)->trigger();
  const int bottom = frame->Area()->viewport()->height();
  QMdiSubWindow* first = Window(a)->SubWindow();
  QMdiSubWindow* second = Window(b)->SubWindow();
  // QRect::bottom() is top + height - 1, hence the added 1: a window that touches the lower edge
  // of a viewport 500 pixels high has a bottom() of 499.
  EXPECT_EQ(first->geometry().bottom() + 1, bottom);
  EXPECT_EQ(second->geometry().bottom() + 1, bottom);
  EXPECT_EQ(first->x(), 0);
  // The minimised windows stand in a row in the order they were opened: the first at x 0, the
  // second beginning where the width of the first ends.
  EXPECT_EQ(second->x(), first->width());
  Settle();
  // The minimising itself does send events to the programs, but Logger() leaves Iconized out. An
  // entry here would therefore come from the arranging or the menu.
  EXPECT_THAT(log.Take(), IsEmpty()) << "arranging is the presenter's own business";
}

TEST_F(FrameTest, TheFrameAndEverySubWindowShowTheApplicationsIcon) {
  // The program gives the application its icon; no window may fall back to
  // the toolkit's logo instead.
  QPixmap drawn(32, 32);
  drawn.fill(QColor(0x2e, 0x9d, 0x4f));
  // The icon belongs to the whole application and would carry over into later tests, so the
  // previous one is kept and put back at the end. The new icon is set before the windows are made.
  const QIcon before = QApplication::windowIcon();
  QApplication::setWindowIcon(QIcon(drawn));
  auto closing = Closing();
  ASSERT_NE(Run(FrameDef(), [] { return 0; }), 0);
  const int child = Run(ChildDef("List"), [] { return 0; });
  // Both pointers are cast to QWidget* because a braced list in a range-for needs one common
  // element type, and the frame and the sub-window have different ones.
  for (QWidget* w : {static_cast<QWidget*>(presenter_->Frame()),
                     static_cast<QWidget*>(Window(child)->SubWindow())}) {
    const QImage shown = w->windowIcon().pixmap(32, 32).toImage();
    ASSERT_FALSE(shown.isNull()) << w->metaObject()->className();
    // One pixel from the middle is enough, since the test icon is a single flat colour and a logo
    // would hardly have exactly that colour there.
    EXPECT_EQ(shown.pixelColor(16, 16), QColor(0x2e, 0x9d, 0x4f)) << w->metaObject()->className();
  }
  QApplication::setWindowIcon(before);
}

class ControlsTest : public QtScreenTest {};

TEST_F(ControlsTest, ControlsShowTheirDefinition) {
  rt_ui_test::Vars vars;
  const int field = vars.String("NAME", 10);
  rt::WindowDef def = rt::WindowDef::Window("Controls", {0, 0, 240, 140});
  def.font = {"Arial", 9, 700};
  def.Add(rt::ControlDef::Prompt(1, "?NAME:PROMPT", "&Go To:", {4, 4, 30, 10}));
  // The entry must directly follow the prompt: the prompt takes the next control as its buddy,
  // which is what makes its letter lead to the field. The check on buddy() below depends on this
  // order.
  def.Add(rt::ControlDef::Entry(2, "?NAME", "@s10", {40, 4, 60, 10}, vars[field]));
  def.Add(rt::ControlDef::Button(3, "?OK", "&OK", {4, 100, 45, 14})).Default();
  // Add() hands back the control just added, so the call chained after it changes that one control
  // in the definition before the window is made.
  def.Add(rt::ControlDef::Button(4, "?INSERT", "&Insert", {54, 100, 45, 14})).Hidden();
  def.Add(rt::ControlDef::Button(5, "?DELETE", "&Delete", {104, 100, 45, 14})).Disabled();
  def.Add(rt::ControlDef::Group(6, "?GROUP", "Choices", {150, 90, 85, 40}));
  def.Add(rt::ControlDef::Image(7, "?ICON", rt::IconExclamation, {200, 4, 26, 28}));
  def.Add(rt::ControlDef::Sheet(8, "?SHEET", {4, 20, 140, 70}));
  def.Add(rt::ControlDef::Tab(9, "?TAB1", "&First", 8));
  def.Add(rt::ControlDef::Tab(10, "?TAB2", "&Second", 8));
  // The tabs name sheet 8 as their parent, and this button names tab 10. It is therefore on the
  // second page and stays invisible while the first one is in front.
  def.Add(rt::ControlDef::Button(11, "?ONTAB2", "On &two", {10, 40, 45, 14})).Parent(10);
  Log log;
  auto closing = Closing();
  const int w = Run(def, Logger(log));
  ASSERT_NE(w, 0);
  rt::QtWindow* window = Window(w);
  // The expected sizes are worked out from the same font the definition names. Dialog units scale
  // with the font, so a window measured in any other font would miss these pixel sizes.
  const rt::FontMetrics units = rt::DialogMetrics(rt::WindowFont("Arial", 9, 700));
  EXPECT_EQ(window->Units().averageCharWidth, units.averageCharWidth);
  EXPECT_EQ(window->Surface()->size(), rt::DialogSizeToPixels(240, 140, units));
  EXPECT_EQ(window->Outer()->windowTitle().toStdString(), "Controls");

  auto* prompt = ControlOf<QLabel>(w, 1);
  EXPECT_EQ(prompt->text().toStdString(), "&Go To:");
  EXPECT_EQ(prompt->buddy(), window->Control(2));
  EXPECT_EQ(window->Control(2)->geometry(), rt::DialogRectToPixels(40, 4, 60, 10, units));

  EXPECT_TRUE(ControlOf<QPushButton>(w, 3)->isDefault());
  EXPECT_FALSE(window->Control(4)->isVisible());
  EXPECT_TRUE(window->Control(5)->isVisible());
  EXPECT_FALSE(window->Control(5)->isEnabled());
  EXPECT_EQ(ControlOf<QGroupBox>(w, 6)->title().toStdString(), "Choices");
  EXPECT_FALSE(ControlOf<QLabel>(w, 7)->pixmap().isNull());

  auto* sheet = ControlOf<QTabWidget>(w, 8);
  ASSERT_EQ(sheet->count(), 2);
  EXPECT_EQ(sheet->tabText(1).toStdString(), "&Second");
  EXPECT_FALSE(window->Control(11)->isVisible());
  // tabRect() counts from 0, so index 1 is the second tab. The program is told the number of the
  // sheet, "NewSelection 8", and not that of the tab, while the button on the second page comes
  // into view.
  QTest::mouseClick(sheet->tabBar(), Qt::LeftButton, {}, sheet->tabBar()->tabRect(1).center());
  Settle();
  EXPECT_THAT(log.Take(), ElementsAre("NewSelection 8"));
  EXPECT_TRUE(window->Control(11)->isVisible());
}

TEST_F(ControlsTest, TypedTextIsTheProgramsThroughThePicture) {
  rt_ui_test::Vars vars;
  const int qty = vars.Decimal("QTY", 7, 2);
  rt::WindowDef def = rt::WindowDef::Window("Entry", {0, 0, 200, 100});
  def.Add(rt::ControlDef::Entry(1, "?QTY", "@n-_9.2", {4, 4, 60, 10}, vars[qty]));
  def.Add(rt::ControlDef::Button(2, "?OK", "&OK", {4, 80, 40, 14}));
  Log log;
  auto closing = Closing();
  const int w = Run(def, [&] {
    // The variable is read inside the event, so the log shows what the program finds at that
    // moment: the typed text must have been moved into the variable before Accepted is delivered.
    if (rt::CurrentEvent() == rt::EventAccepted && rt::Accepted() == 1) {
      log.Add("value " + vars[qty].Text());
    }
    return 0;
  }, [] { rt::Select(1); });
  auto* entry = ControlOf<QLineEdit>(w, 1);
  entry->clear();
  QTest::keyClicks(entry, "12.5");
  QTest::keyClick(entry, Qt::Key_Tab);
  Settle();
  EXPECT_THAT(log.Take(), ElementsAre("value 12.5"));
  // The same value in two forms: the variable gives 12.5, while the entry is formatted again by
  // its picture with two decimals. The text is trimmed because the picture may pad the number to
  // its width.
  EXPECT_EQ(entry->text().trimmed().toStdString(), "12.50") << "shown through the picture";
}

TEST_F(ControlsTest, TypingIntoAnEntryTheProgramSelectedReplacesItsValue) {
  rt_ui_test::Vars vars;
  const int qty = vars.Decimal("QTY", 7, 2);
  vars[qty].SetText("171");
  rt::WindowDef def = rt::WindowDef::Window("Entry", {0, 0, 200, 100});
  def.Add(rt::ControlDef::Entry(1, "?QTY", "@n-_9.2", {4, 4, 60, 10}, vars[qty]));
  def.Add(rt::ControlDef::Button(2, "?OK", "&OK", {4, 80, 40, 14}));
  Log log;
  auto closing = Closing();
  const int w = Run(def, [&] {
    if (rt::CurrentEvent() == rt::EventAccepted && rt::Accepted() == 1) {
      log.Add("value " + vars[qty].Text());
    }
    return 0;
  }, [] {
    // Display() comes before Select() so that the entry already holds 171.00 when it is selected;
    // the selection then covers the value that is shown.
    rt::Display();
    rt::Select(1);
  });
  auto* entry = ControlOf<QLineEdit>(w, 1);
  ASSERT_EQ(entry->text().trimmed().toStdString(), "171.00");
  // Unlike the test before, nothing clears the entry first. Had Select() not marked the old value,
  // the new digits would mix with 171.00 and the variable would not come out as 180.
  QTest::keyClicks(entry, "180");
  QTest::keyClick(entry, Qt::Key_Tab);
  Settle();
  EXPECT_THAT(log.Take(), ElementsAre("value 180"));
}

TEST_F(ControlsTest, ModalWindowKeepsInputFromTheThreadsOtherWindows) {
  rt::WindowDef def = rt::WindowDef::Window("Owner", {0, 0, 200, 100});
  def.Add(rt::ControlDef::Button(1, "?OPEN", "&Open", {4, 80, 40, 14}));
  rt::WindowDef dialog = rt::WindowDef::Window("Dialog", {20, 20, 120, 60});
  dialog.modal = true;
  dialog.Add(rt::ControlDef::Button(1, "?OK", "&OK", {4, 40, 40, 14}));
  const int w = Run(def, [&] {
    if (rt::Accepted() == 1 && rt::Target() != 0) {
      // The dialog and its loop run inside the owner's own handler, so the owner's program stands
      // still until the loop ends. OK passes -1 to Done(), which ends it; other events pass 0 and
      // the loop goes on.
      const int d = rt::Open(dialog);
      rt::AcceptLoop loop(d);
      while (loop.Next()) loop.Done(rt::Accepted() == 1 ? -1 : 0);
    }
    return 0;
  });
  QTest::mouseClick(Window(w)->Control(1), Qt::LeftButton);
  Settle();
  ASSERT_EQ(presenter_->Windows().size(), 2u);
  // The newest window is the last in the list. The dialog is found this way because its number is
  // known only inside the program's handler.
  rt::QtWindow* modal = Window(presenter_->Windows().back());
  EXPECT_EQ(modal->Outer()->windowTitle().toStdString(), "Dialog");
  EXPECT_TRUE(Window(w)->Blocked());
  EXPECT_FALSE(modal->Blocked());
  // Held back, not queued: the click would open a second dialog after this.
  QTest::mouseClick(Window(w)->Control(1), Qt::LeftButton);
  EXPECT_TRUE(Window(w)->Control(1)->isEnabled()) << "the window keeps its look";
  QTest::mouseClick(modal->Control(1), Qt::LeftButton);
  Settle();
  EXPECT_EQ(presenter_->Windows().size(), 1u);
  EXPECT_FALSE(Window(w)->Blocked());
  QTest::mouseClick(Window(w)->Control(1), Qt::LeftButton);
  Settle();
  EXPECT_EQ(presenter_->Windows().size(), 2u) << "input reaches the window again";
}

TEST_F(ControlsTest, ControlsMadeAndDestroyedAtRunTime) {
  rt::WindowDef def = rt::WindowDef::Window("Runtime", {0, 0, 200, 100});
  def.Add(rt::ControlDef::Button(1, "?MAKE", "&Make", {4, 80, 40, 14}));
  def.Add(rt::ControlDef::Button(2, "?DROP", "&Drop", {50, 80, 40, 14}));
  Log log;
  auto closing = Closing();
  const int w = Run(def, [&] {
    // Events other than Accepted have to leave early: Accepted() is compared with 1 and 2 below,
    // and what falls through to the last branch is logged, which must be nothing but the click on
    // the button made here.
    if (rt::CurrentEvent() != rt::EventAccepted) return 0;
    if (rt::Accepted() == 1) {
      rt::Create(20, rt::CreateButton);
      rt::SetProp(20, rt::PropText, "&New");
      rt::SetPosition(20, 4, 4, 50, 14);
      // The button is shown last, after its text and place are set, so it does not appear first in
      // the wrong spot. It takes part in events like a defined one: its click arrives as "Accepted
      // 20".
      rt::Unhide(20);
    } else if (rt::Accepted() == 2) {
      rt::Destroy(20);
    } else {
      log.Add(Describe());
    }
    return 0;
  });
  QTest::mouseClick(Window(w)->Control(1), Qt::LeftButton);
  Settle();
  auto* made = ControlOf<QPushButton>(w, 20);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->text().toStdString(), "&New");
  EXPECT_TRUE(made->isVisible());
  QTest::mouseClick(made, Qt::LeftButton);
  Settle();
  EXPECT_THAT(log.Take(), ElementsAre("Accepted 20"));
  QTest::mouseClick(Window(w)->Control(2), Qt::LeftButton);
  Settle();
  // The control is looked up again by its number. The pointer kept in made is not used after
  // Destroy(), since the widget behind it may be gone.
  EXPECT_EQ(Window(w)->Control(20), nullptr);
}

TEST_F(ControlsTest, PromptMnemonicMovesTheFocusToTheNextControl) {
  // In a window of its own and in one of the frame, where the frame's
  // menu letters compete.
  for (const bool inFrame : {false, true}) {
    // Names the pass in a failure message; without it a failed check inside the loop would not
    // tell which of the two window kinds it belongs to.
    SCOPED_TRACE(inFrame ? "in the frame" : "on its own");
    rt_ui_test::Vars vars;
    const int qty = vars.Decimal("QTY", 7, 2);
    vars[qty].SetText("1");
    rt::WindowDef def = rt::WindowDef::Window("Mnemonic", {0, 0, 200, 100});
    def.mdiChild = inFrame;
    def.Add(rt::ControlDef::Button(1, "?OK", "&OK", {4, 80, 40, 14}));
    def.Add(rt::ControlDef::Prompt(2, "?QTY:PROMPT", "&Quantity:", {4, 4, 30, 10}));
    def.Add(rt::ControlDef::Entry(3, "?QTY", "@n-_9.2", {40, 4, 60, 10}, vars[qty]));
    Log log;
    auto closing = Closing();
    if (inFrame) {
      ASSERT_NE(Run(FrameDef(), [] { return 0; }), 0);
    }
    const int w = Run(def, [&] {
      if (rt::CurrentEvent() == rt::EventSelected) log.Add(Describe());
      if (rt::CurrentEvent() == rt::EventAccepted && rt::Accepted() == 3) log.Add("value " + vars[qty].Text());
      return 0;
    }, [] {
      rt::Display();
      rt::Select(1);
    });
    QWidget* outer = Window(w)->Outer();
    // window() gives the top-level widget: the window itself when it stands alone, the frame when
    // it is a child. Activation has to go to that one, since a mnemonic works only in the active
    // window.
    outer->window()->activateWindow();
    QApplication::setActiveWindow(outer->window());
    Window(w)->Control(1)->setFocus();
    // Opening the window and focusing the button may already have logged Selected. Emptying the
    // log here leaves just what Alt+Q causes, so the exact comparison below can hold.
    log.Take();
    QTest::keyClick(Window(w)->Control(1), Qt::Key_Q, Qt::AltModifier);
    Settle();
    // The letter belongs to prompt 2, but the focus lands on entry 3, the control that follows it.
    EXPECT_THAT(log.Take(), ElementsAre("Selected 3"));
    EXPECT_EQ(rt::GetPropOf(w, 0, rt::PropVisible), "1");
    // Reached by its letter as by Tab: what is typed replaces the value
    // (Alt+Q and 5 on a quantity of 1.00 had made it 1.005).
    auto* entry = ControlOf<QLineEdit>(w, 3);
    EXPECT_EQ(entry->selectedText().trimmed(), "1.00");
    QTest::keyClicks(entry, "5");
    QTest::keyClick(entry, Qt::Key_Tab);
    Settle();
    // Contains() and not ElementsAre(): Tab also moves the focus to another control, and this
    // handler logs Selected as well.
    EXPECT_THAT(log.Take(), Contains("value 5"));
  }
}

TEST_F(ControlsTest, WaitCursorWhileTheProgramSaysSo) {
  rt::WindowDef def = rt::WindowDef::Window("Busy", {0, 0, 200, 100});
  def.Add(rt::ControlDef::Button(1, "?GO", "&Go", {4, 80, 40, 14}));
  // Atomic because the test changes it while the program's handler reads it on a thread of its
  // own. It is declared before the object from Closing(), as the handler holds a reference to it.
  std::atomic<bool> busy{true};
  auto closing = Closing();
  const int w = Run(def, [&] {
    if (rt::Accepted() == 1) rt::SetCursor(busy ? rt::CursorBusy : "");
    return 0;
  });
  QTest::mouseClick(Window(w)->Control(1), Qt::LeftButton);
  Settle();
  EXPECT_EQ(Window(w)->Outer()->cursor().shape(), Qt::WaitCursor);
  busy = false;
  QTest::mouseClick(Window(w)->Control(1), Qt::LeftButton);
  Settle();
  EXPECT_EQ(Window(w)->Outer()->cursor().shape(), Qt::ArrowCursor);
}

// A paged list over a queue of 40 rows, 10 on the page.
struct PagedWindow {
  // The layout is built by a lambda called on the spot, since the queue takes its layout when it
  // is constructed. Fields are numbered from 1 in the order they are added: SKU, DESC, QTY.
  rt::Queue rows{[] {
    rt::RecordLayout l;
    l.AddString("SKU", 8);
    l.AddString("DESC", 20);
    l.AddLong("QTY");
    return l;
  }()};

  PagedWindow() {
    for (int i = 1; i <= 40; ++i) {
      // What() writes to the queue's current record and Add() stores that as a new row, so one
      // buffer serves for all forty. Row 7, for example, becomes "A7", "Item 7" and 70.
      rows.What(1).SetText("A" + std::to_string(i));
      rows.What(2).SetText("Item " + std::to_string(i));
      rows.What(3).SetText(std::to_string(i * 10));
      rows.Add();
    }
  }

  rt::WindowDef Def() {
    rt::WindowDef w = rt::WindowDef::Window("Paged", {0, 0, 260, 160});
    // The list is given the address of rows, so the PagedWindow has to outlive the window and must
    // stay where it is in memory. The column widths of 40, 80, 0 and 40 units make 160, which fits
    // the list's 220 without scrolling sideways.
    w.Add(rt::ControlDef::List(1, "?LIST", {4, 4, 220, 120},
                               "40L(2)|~SKU~@s8@80L(2)|~Description~@s20@0L~Hidden~@s8@"
                               "40R(4)~Qty~L(2)@n5@"))
        .Rows(&rows)
        .VScroll();
    w.Add(rt::ControlDef::Button(2, "?NEXT", "&Next", {4, 130, 40, 14}));
    return w;
  }
};

TEST_F(ControlsTest, ListShowsThePageWithHeadersAndTheEditorOverItsCell) {
  PagedWindow pw;
  auto closing = Closing();
  // The runtime's format has a hidden third column; the fourth shows field 4,
  // which this queue does not have: an empty cell, not a fault.
  const int w = Run(pw.Def(), [&] {
    // Next moves the highlight one row down from the present choice, so a click takes it from row
    // 2 to row 3. This is what makes the attached editor move later in the test.
    if (rt::Accepted() == 2) rt::Select(1, rt::Choice(1) + 1);
    return 0;
  }, [] {
    rt::Create(10, rt::CreateEntry);
    // The entry is tied to column 2 of list 1 and from then on takes its place from the list. Row
    // 2 is selected after this, so the first highlight already has its editor.
    rt::SetProp(1, rt::PropColumnEditControl, 10, 2);
    rt::SetProp(1, rt::PropColumnTextColor, static_cast<long>(0x80000011u), 1);
    rt::Select(1, 2);
  });
  auto* list = ControlOf<rt::PagedList>(w, 1);
  ASSERT_NE(list, nullptr);
  const rt::ListState& state = list->State();
  EXPECT_TRUE(state.hasHeaders);
  // The list receives one page of rows and not the forty of the queue; their number must match
  // exactly what fits in its height below the header.
  EXPECT_EQ(static_cast<int>(state.rows.size()), list->VisibleRows())
      << "list " << list->height() << " px, rows " << list->RowHeight() << " px, header "
      << list->HeaderHeight() << " px";
  // The blank after the 1 matters: without it "Item 10" to "Item 19" would pass too. It also shows
  // that the cell comes padded to the length of its field.
  EXPECT_THAT(state.rows[0].cells[1], ::testing::StartsWith("Item 1 "));
  EXPECT_TRUE(list->CellRect(1, 3).isNull());
  EXPECT_EQ(list->HighlightedScreenRow(), 2);

  // The editor lies exactly on row 2, column 2, and follows the highlight.
  QWidget* editor = Window(w)->Control(10);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->parentWidget(), list);
  EXPECT_EQ(editor->geometry(), list->CellRect(2, 2));
  EXPECT_TRUE(editor->isVisible());
  QTest::mouseClick(Window(w)->Control(2), Qt::LeftButton);
  Settle();
  EXPECT_EQ(editor->geometry(), list->CellRect(3, 2));

  // Column 1 is in the system grey, column 4 in the text colour.  The grey
  // reads: at least 4.5:1 against its row, the highlighted row (3) too,
  // and it is not the text colour.
  const QImage image = list->grab().toImage();
  // The background is sampled one pixel in from the cell's corner, clear of its edge. Comparing by
  // contrast finds the strongest pixel of the strokes and passes over the paler ones that
  // smoothing leaves at their rims. Starting from the background itself, an empty cell would yield
  // a contrast of 1.
  auto ink = [&](int row, int column) {  // the cell's pixel farthest from its background
    const QRect r = list->CellRect(row, column);
    const QColor background = image.pixelColor(r.left() + 1, r.top() + 1);
    QColor best = background;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (rt::ContrastRatio(c, background) > rt::ContrastRatio(best, background)) best = c;
      }
    }
    return std::make_pair(best, background);
  };
  for (int row : {1, 3}) {
    const auto [grey, background] = ink(row, 1);
    const auto [text, unused] = ink(row, 4);
    EXPECT_GE(rt::ContrastRatio(grey, background), 4.4) << "row " << row;
    EXPECT_GT(rt::ContrastRatio(text, background), rt::ContrastRatio(grey, background) + 1)
        << "row " << row << ": grey, not the text colour";
  }
}

TEST_F(ControlsTest, AnEditorOverACellShowsItsValueWhereTheCellDid) {
  // The value must not jump when an edit starts: the editor aligns its text
  // as the column does, at the column's indent.
  rt_ui_test::Vars vars;
  const int qty = vars.Decimal("QTY", 7, 2);
  const int sku = vars.String("SKU", 8);
  // The variables hold the same values as the row of the queue. Cell and editor therefore show the
  // same text, and a shift in the painted pixels can only come from alignment or indent.
  vars[qty].SetText("171");
  vars[sku].SetText("A1");
  rt::Queue rows([] {
    rt::RecordLayout l;
    l.AddString("SKU", 8);
    l.AddDecimal("QTY", 7, 2);
    return l;
  }());
  rows.What(1).SetText("A1");
  rows.What(2).SetText("171");
  rows.Add();
  rt::WindowDef def = rt::WindowDef::Window("Cells", {0, 0, 200, 100});
  def.font = {"Arial", 9, 700};
  def.Add(rt::ControlDef::List(1, "?LIST", {4, 4, 180, 60}, "50L(2)~SKU~@s8@52R(9)~Qty~@n-_9.2@"))
      .Rows(&rows)
      .Immediate();
  def.Add(rt::ControlDef::Button(2, "?EDIT", "&Edit", {4, 70, 40, 14}));
  auto closing = Closing();
  const int w = Run(def, [&] {
    if (rt::Accepted() != 2) return 0;
    for (int column : {1, 2}) {
      // The editors get the numbers 11 and 12 for columns 1 and 2. Each is given its picture and
      // its variable before it is attached to the list, so it can show its value as soon as it
      // lies over the cell.
      const int editor = 10 + column;
      rt::Create(editor, rt::CreateEntry);
      rt::SetProp(editor, rt::PropText, column == 1 ? "@s8" : "@n-_9.2");
      rt::SetUse(editor, vars[column == 1 ? sku : qty]);
      rt::SetProp(1, rt::PropColumnEditControl, editor, column);
    }
    return 0;
  }, [] {
    rt::Select(1, 1);
    rt::Select(2);  // the list does not paint its bar without the focus
  });
  auto* list = ControlOf<rt::PagedList>(w, 1);
  ASSERT_NE(list, nullptr);
  // The leftmost and rightmost x of the text in a cell, as painted.
  auto ink = [&](int column) {
    const QImage image = list->grab().toImage();
    // Leaves out three pixels on each side, so that cell borders and the frame of the editor do
    // not count as text.
    const QRect r = list->CellRect(1, column).adjusted(3, 3, -3, -3);
    const QColor background = image.pixelColor(r.topLeft());
    // The bounds start crossed over, left at the right edge and right at the left one, so the
    // first text pixel found sets both. A cell without text would return left greater than right.
    int left = r.right(), right = r.left();
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        if (rt::ContrastRatio(image.pixelColor(x, y), background) > 3) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    return std::make_pair(left, right);
  };
  // Measured before the click creates the editors. grab() paints child widgets along with the
  // list, so the same function afterwards sees the editors' text in place of the cells'.
  const auto skuBefore = ink(1), qtyBefore = ink(2);
  QTest::mouseClick(Window(w)->Control(2), Qt::LeftButton);
  Settle();
  ASSERT_NE(Window(w)->Control(12), nullptr);
  ASSERT_EQ(Window(w)->Control(12)->parentWidget(), list);
  // For the right-aligned column the right end of the text is compared, for the left-aligned one
  // the left end: the sides the alignment holds fixed. One pixel of difference is allowed.
  EXPECT_NEAR(ink(2).second, qtyBefore.second, 1) << "right aligned at the column's indent";
  EXPECT_NEAR(ink(1).first, skuBefore.first, 1) << "left aligned at the column's indent";
}

TEST_F(ControlsTest, TheTabsEndBeforeThePromptInTheirRow) {
  // The list window's tab row at its font: five tabs, then "Go To" at 201.
  rt_ui_test::Vars vars;
  const int sku = vars.String("SKU", 16);
  rt::WindowDef def = rt::WindowDef::Window("Tabs", {0, 0, 349, 235});
  def.font = {"Arial", 9, 700};
  def.Add(rt::ControlDef::Sheet(2, "?CURRENTTAB", {2, 4, 344, 192}));
  const char* texts[] = {"&SKU", "&Vendor", "Part &Number", "&User Defined", "&Department"};
  int number = 3;
  for (const char* text : texts) {
    // Tabs and prompts take turns with the numbers: tabs get 3, 5, 7, 9 and 11, and the prompt of
    // each gets the next one up. That leaves 13 for the entry, and makes control 4 the prompt on
    // the first tab.
    const int tab = number++;
    def.Add(rt::ControlDef::Tab(tab, "?TAB" + std::to_string(tab), text, 2));
    def.Add(rt::ControlDef::Prompt(number++, "?PROMPT" + std::to_string(tab), "&Go To (SKU):",
                                   {201, 5, kDefault, kDefault}))
        .Parent(tab);
  }
  def.Add(rt::ControlDef::Entry(number, "?SKU", "@s16", {244, 5, kDefault, 10}, vars[sku]))
      .Parent(3);
  auto closing = Closing();
  const int w = Run(def, [] { return 0; });
  rt::QtWindow* window = Window(w);
  auto* tabs = qobject_cast<QTabWidget*>(window->Control(2));
  ASSERT_NE(tabs, nullptr);
  QTabBar* bar = tabs->tabBar();
  const QRect last = bar->tabRect(bar->count() - 1);
  // tabRect() is in the tab bar's own coordinates, so the right end of the last tab is mapped to
  // the window's surface before it is compared with the prompt.
  const int tabsEnd = bar->mapTo(window->Surface(), last.topRight()).x();
  const int promptStart = window->Control(4)->geometry().left();
  EXPECT_LT(tabsEnd, promptStart) << "scale " << qgetenv("QT_SCALE_FACTOR").toStdString();
  // As wide as the room allows: every tab's text shows whole.
  for (int i = 0; i < bar->count(); ++i) {
    // The ampersand only marks the letter to underline and is not drawn, so it must not count
    // towards the width. tabText() returns a copy, so the tab itself keeps its mark.
    const int text = bar->fontMetrics().horizontalAdvance(bar->tabText(i).remove('&'));
    EXPECT_GE(bar->tabRect(i).width(), text) << bar->tabText(i).toStdString();
  }
}

class ModalTest : public QtScreenTest {};

TEST_F(ModalTest, MessageBoxAnswersTheButtonClickedAndBlocksOnlyItsThread) {
  rt::WindowDef def = rt::WindowDef::Window("Ask", {0, 0, 200, 100});
  def.Add(rt::ControlDef::Button(1, "?ASK", "&Ask", {4, 80, 40, 14}));
  Log log;
  auto closing = Closing();
  const int w = Run(def, [&] {
    if (rt::Accepted() == 1) {
      // The call returns only once the box is answered, so the program waits here. The bar in the
      // text becomes a line break in the box, and the button values are added up to say which
      // buttons it offers.
      const int answer =
          rt::Message("Save the count?|It changed.", "Question", rt::IconQuestion,
                      rt::ButtonYes + rt::ButtonNo + rt::ButtonCancel, rt::ButtonCancel);
      log.Add("answer " + std::to_string(answer));
    }
    return 0;
  });
  // A second program from the same definition with a log of its own. It shows that the box holds
  // up the asking program alone.
  Log otherLog;
  auto closingOther = Closing();
  const int other = Run(def, Logger(otherLog));

  struct Case {
    std::function<void(QMessageBox*)> press;
    const char* expected;
  };
  const Case cases[] = {
      {[](QMessageBox* b) { b->button(QMessageBox::No)->click(); }, "answer 4"},
      {[](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, "answer 64"},
      {[](QMessageBox* b) { b->button(QMessageBox::Yes)->click(); }, "answer 2"},
  };
  // The three answers are given in turn to the same window, so each round also relies on the one
  // before having released it. Escape counts as Cancel and yields 64.
  for (const Case& c : cases) {
    QTest::mouseClick(Window(w)->Control(1), Qt::LeftButton);
    Settle();
    QMessageBox* box = presenter_->PendingMessage();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle().toStdString(), "Question");
    EXPECT_EQ(box->text().toStdString(), "Save the count?\nIt changed.");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
    EXPECT_EQ(box->button(QMessageBox::Yes)->text().toStdString(), "&Yes");
    EXPECT_TRUE(Window(w)->Blocked()) << "the asking thread waits";
    EXPECT_FALSE(Window(other)->Blocked()) << "other threads go on";
    // Both windows are clicked while the box is up. The click on the asking window has to
    // disappear: if it were kept, a new box would follow the answer and PendingMessage() would not
    // be null at the end. The other window must report its click as usual.
    QTest::mouseClick(Window(w)->Control(1), Qt::LeftButton);
    QTest::mouseClick(Window(other)->Control(1), Qt::LeftButton);
    c.press(box);
    Settle();
    EXPECT_THAT(log.Take(), ElementsAre(c.expected)) << "the click during the box went nowhere";
    EXPECT_THAT(otherLog.Take(), ElementsAre("Accepted 1"));
    EXPECT_EQ(presenter_->PendingMessage(), nullptr);
    EXPECT_FALSE(Window(w)->Blocked());
  }
}

// A box asked by a window inside the frame leaves that window in sight:
// it stands beside the window (below it here, where the screen has room),
// not over the fields the question is about.
TEST_F(ModalTest, AMessageBoxLeavesItsWindowInSight) {
  ASSERT_NE(Run(FrameDef(), [] { return 0; }), 0);
  rt::WindowDef def = ChildDef("Form");
  def.at = {0, 0, 150, 60};
  def.Add(rt::ControlDef::Button(2, "?ASK", "&Ask", {4, 30, 40, 14}));
  auto closing = Closing();
  const int w = Run(def, [&] {
    if (rt::Accepted() == 2) rt::Message("Delete this line?", "Confirm Delete", rt::IconQuestion,
                                         rt::ButtonYes + rt::ButtonNo, rt::ButtonNo);
    return 0;
  });
  Settle();
  QTest::mouseClick(Window(w)->Control(2), Qt::LeftButton);
  Settle();
  QMessageBox* box = presenter_->PendingMessage();
  ASSERT_NE(box, nullptr);
  QWidget* form = Window(w)->Outer();
  // The form lives inside the frame, so its own position is relative to the area. It is mapped to
  // the screen to be comparable with the box, whose frameGeometry() is in screen coordinates and
  // includes its title bar.
  const QRect formRect(form->mapToGlobal(QPoint(0, 0)), form->size());
  EXPECT_FALSE(box->frameGeometry().intersects(formRect))
      << "box at " << box->frameGeometry().x() << "," << box->frameGeometry().y() << " form at "
      << formRect.x() << "," << formRect.y() << " " << formRect.width() << "x" << formRect.height();
  EXPECT_GE(box->frameGeometry().top(), formRect.bottom()) << "below the form";
  // The program is still waiting in Message(); answering the box lets its handler finish before
  // the windows are closed.
  box->button(QMessageBox::No)->click();
  Settle();
}

TEST_F(ModalTest, PopupAnswersTheItemChosenOrNothing) {
  rt::WindowDef def = rt::WindowDef::Window("Menu", {0, 0, 200, 100});
  def.Add(rt::ControlDef::Button(1, "?MENU", "&Menu", {4, 80, 40, 14}));
  Log log;
  auto closing = Closing();
  const int w = Run(def, [&] {
    if (rt::Accepted() == 1) {
      // Items are numbered from 1 across submenus: Insert is 1, By Name 2, By Date 3 and Delete 4.
      // The empty piece at the front, the Sort entry that opens the submenu and the separator take
      // no number, while Delete, disabled by its tilde, still does.
      log.Add("chose " + std::to_string(rt::Popup("|&Insert|&Sort{By &Name|By &Date}|-|~&Delete",
                                                  20, 10)));
    }
    return 0;
  });
  QTest::mouseClick(Window(w)->Control(1), Qt::LeftButton);
  Settle();
  QMenu* menu = presenter_->PendingPopup();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->pos(), Window(w)->GlobalPoint(20, 10));
  EXPECT_FALSE(rt::FindPopupAction(menu, 4)->isEnabled());
  rt::FindPopupAction(menu, 3)->trigger();  // By Date
  Settle();
  EXPECT_THAT(log.Take(), ElementsAre("chose 3"));

  QTest::mouseClick(Window(w)->Control(1), Qt::LeftButton);
  Settle();
  ASSERT_NE(presenter_->PendingPopup(), nullptr);
  // Closing the menu without a choice must still wake the waiting program, with the answer 0, a
  // number that no item has.
  presenter_->PendingPopup()->close();
  Settle();
  EXPECT_THAT(log.Take(), ElementsAre("chose 0"));
}

TEST_F(ModalTest, PopupOfNoItemsAnswersNothingAtOnce) {
  rt::WindowDef def = rt::WindowDef::Window("Menu", {0, 0, 200, 100});
  def.Add(rt::ControlDef::Button(1, "?MENU", "&Menu", {4, 80, 40, 14}));
  Log log;
  auto closing = Closing();
  const int w = Run(def, [&] {
    if (rt::Accepted() == 1) {
      // Neither string yields an item, so there is nothing to show and nobody who could close a
      // menu. Should the first call wait, the second would not be reached and the log would lack
      // its entry.
      log.Add("blank " + std::to_string(rt::Popup("  |  ")));
      log.Add("unbalanced " + std::to_string(rt::Popup("}}")));
    }
    return 0;
  });
  QTest::mouseClick(Window(w)->Control(1), Qt::LeftButton);
  Settle();
  EXPECT_THAT(log.Take(), ElementsAre("blank 0", "unbalanced 0"));
  EXPECT_EQ(presenter_->PendingPopup(), nullptr);
}

class GeometryTest : public QtScreenTest {};

TEST_F(GeometryTest, PositionSizeAndStateReadAndWrittenInDialogUnits) {
  Log log;
  auto closing = Closing();
  ASSERT_NE(Run(FrameDef(), Logger(log)), 0);
  rt::WindowDef def = ChildDef("Placed");
  def.at = {10, 20, 150, 80};
  def.resizable = true;
  const int w = Run(def, Logger(log));
  rt::QtWindow* window = Window(w);
  const rt::FontMetrics units = window->Units();
  QMdiSubWindow* sub = window->SubWindow();
  // The size in a definition is that of the surface, without title bar and borders, whereas the
  // position is that of the whole sub-window.
  EXPECT_EQ(window->Surface()->size(), rt::DialogSizeToPixels(150, 80, units));
  EXPECT_EQ(sub->pos(), rt::DialogPointToPixels(10, 20, units));

  // The user moves and sizes the window: the properties follow, in units.
  sub->move(rt::DialogPointToPixels(30, 40, units));
  // The difference is added to the outer size, and the surface grows by the same amount: 150 + 20
  // gives 170 units and 80 + 16 gives 96.
  sub->resize(sub->size() + rt::DialogSizeToPixels(20, 16, units));
  Settle();
  EXPECT_EQ(rt::GetPropOf(w, 0, rt::PropXPos), "30");
  EXPECT_EQ(rt::GetPropOf(w, 0, rt::PropYPos), "40");
  EXPECT_EQ(rt::GetPropOf(w, 0, rt::PropWidth), "170");
  EXPECT_EQ(rt::GetPropOf(w, 0, rt::PropHeight), "96");

  // The program restores a saved place and state.
  rt::SetPropOf(w, 0, rt::PropXPos, "5");
  rt::SetPropOf(w, 0, rt::PropWidth, "100");
  Settle();
  EXPECT_EQ(sub->x(), rt::DialogUnitsToPixelsX(5, units));
  EXPECT_EQ(window->Surface()->width(), rt::DialogUnitsToPixelsX(100, units));
  rt::SetPropOf(w, 0, rt::PropMaximize, "1");
  Settle();
  EXPECT_TRUE(sub->isMaximized());
  sub->showNormal();
  Settle();
  EXPECT_EQ(rt::GetPropOf(w, 0, rt::PropMaximize), "");
  // The width is that set before maximising: 100 units, neither the 170 the user had made it nor
  // that of the maximised window. Being maximised must not overwrite the normal size.
  EXPECT_EQ(window->Surface()->width(), rt::DialogUnitsToPixelsX(100, units));
}

TEST_F(GeometryTest, TheFramesSizeFollowsTheUser) {
  Log log;
  auto closing = Closing();
  const int frame = Run(FrameDef(), Logger(log));
  rt::QtWindow* window = Window(frame);
  const rt::FontMetrics units = window->Units();
  // For the frame the size in units is that of the whole host widget, menu and status bar
  // included, and not that of the area left for its children.
  EXPECT_EQ(window->Outer()->size(), rt::DialogSizeToPixels(381, 268, units));
  window->Outer()->resize(rt::DialogSizeToPixels(400, 300, units));
  Settle();
  EXPECT_EQ(rt::GetPropOf(frame, 0, rt::PropWidth), "400");
  EXPECT_EQ(rt::GetPropOf(frame, 0, rt::PropHeight), "300");
}

// Where each window was the moment it first showed.
class FirstShown : public QObject {
 public:
  // A filter on the application object sees the events of all widgets of the user interface
  // thread, including windows that do not exist yet. The object must therefore be made before the
  // windows are run.
  FirstShown() { QApplication::instance()->installEventFilter(this); }
  std::map<const QWidget*, QRect> at;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(o);
    // A sub-window of the MDI area is a child widget and not a window to Qt, so it needs a test of
    // its own. The filter runs before the widget handles the event, so the place noted is the one
    // it had on being shown.
    if (e->type() == QEvent::Show && w && (w->isWindow() || qobject_cast<QMdiSubWindow*>(w))) {
      // emplace() leaves an existing entry alone, so a window that is hidden and shown again keeps
      // the place of its first showing.
      at.emplace(w, QRect(w->pos(), w->size()));
    }
    // False passes the event on; true would swallow it and the windows would not see their own
    // Show.
    return false;
  }
};

TEST_F(GeometryTest, AWindowShowsAtThePlaceRestoredRightAfterItOpened) {
  // A window manager places a window where it is when it maps, and an MDI
  // area places a child on showing it: the place the program restores
  // after opening (from its settings file) must be there by then.
  auto restore = [] {
    // Number 0 means the window itself and not a control. The function is passed to Run() as its
    // last argument, so it runs in the program just after the window opens.
    rt::SetProp(0, rt::PropXPos, 30L);
    rt::SetProp(0, rt::PropYPos, 20L);
    rt::SetProp(0, rt::PropWidth, 150L);
    rt::SetProp(0, rt::PropHeight, 90L);
  };
  FirstShown shown;
  {
    auto closing = Closing();
    const int frame = Run(FrameDef(), [] { return 0; }, restore);
    rt::WindowDef childDef = ChildDef("Child");
    childDef.resizable = true;
    const int child = Run(childDef, [] { return 0; }, restore);
    for (int w : {frame, child}) {
      rt::QtWindow* window = Window(w);
      ASSERT_NE(window, nullptr);
      const rt::FontMetrics units = window->Units();
      // Checked before the lookup, because operator[] on a map adds an empty rectangle for a
      // missing key and the failure would then look like a wrong place.
      ASSERT_TRUE(shown.at.count(window->Outer())) << w;
      const QRect first = shown.at[window->Outer()];
      EXPECT_EQ(first.topLeft(), rt::DialogPointToPixels(30, 20, units)) << w;
      // What was noted for a sub-window includes its title bar and borders, while the restored
      // size means the surface. Their difference is taken off for the child; for the frame nothing
      // is.
      const QSize frameOfIt = window->SubWindow()
                                  ? window->SubWindow()->size() - window->Surface()->size()
                                  : QSize(0, 0);
      EXPECT_EQ(first.size() - frameOfIt, rt::DialogSizeToPixels(150, 90, units)) << w;
    }
  }
  // The first run: nothing restored, the frame at its definition's size.
  shown.at.clear();  // the new frame may live where the old one did
  auto closing = Closing();
  rt::QtWindow* window = Window(Run(FrameDef(), [] { return 0; }));
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(shown.at.count(window->Outer()));
  EXPECT_EQ(shown.at[window->Outer()].size(), rt::DialogSizeToPixels(381, 268, window->Units()));
}

TEST_F(GeometryTest, APlaceTheUserChoseStaysWhereHeLeftIt) {
  // Pixels to dialog units and back can land a pixel off; the runtime's
  // echo of the user's move must not move the window by that pixel.
  auto closing = Closing();
  ASSERT_NE(Run(FrameDef(), [] { return 0; }), 0);
  const int w = Run(ChildDef("Child"), [] { return 0; });
  QMdiSubWindow* sub = Window(w)->SubWindow();
  // Each place is compared in pixels after Settle(), when the program has been told of the move
  // and any reply has arrived. An exact match is asked for, as a single pixel is just the error in
  // question.
  for (const QPoint to : {QPoint(101, 57), QPoint(37, 103), QPoint(3, 3)}) {
    sub->move(to);
    Settle();
    EXPECT_EQ(sub->pos(), to);
  }
}

TEST_F(GeometryTest, AFixedSizeWindowIsFixedAndCascadeAndTileKeepItWhole) {
  auto closing = Closing();
  ASSERT_NE(Run(FrameDef(), [] { return 0; }), 0);
  rt::WindowDef fixed = ChildDef("List");
  fixed.at = {kDefault, kDefault, 300, 200};  // larger than the frame's area
  const int a = Run(fixed, [] { return 0; });
  const int b = Run(fixed, [] { return 0; });
  rt::WindowDef sizable = ChildDef("Form");
  sizable.resizable = true;
  const int c = Run(sizable, [] { return 0; });
  rt::QtFrameWindow* frame = presenter_->Frame();

  const QSize listSize = rt::DialogSizeToPixels(300, 200, Window(a)->Units());
  for (int w : {a, b}) {
    QMdiSubWindow* sub = Window(w)->SubWindow();
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint) << "no maximise box";
    EXPECT_TRUE(sub->windowFlags() & Qt::MSWindowsFixedSizeDialogHint) << "no resize border";
    EXPECT_EQ(sub->minimumSize(), sub->maximumSize());
    EXPECT_EQ(sub->sizeHint(), sub->size()) << "its real size for Cascade";
  }
  QMdiSubWindow* form = Window(c)->SubWindow();
  EXPECT_NE(form->minimumSize(), form->maximumSize()) << "a resizable window stays resizable";
  EXPECT_TRUE(form->windowFlags() & Qt::WindowMaximizeButtonHint);

  for (int action : {rt::StdCascadeWindow, rt::StdTileWindow, rt::StdCascadeWindow}) {
    // Read anew in each round: tiling may resize this form, so the second cascade has to be
    // measured against the size tiling left, not the original one.
    const QSize formBefore = form->widget()->size();
    frame->Perform(action);
    Settle();
    for (int w : {a, b}) {
      rt::QtWindow* list = Window(w);
      EXPECT_EQ(list->Surface()->size(), listSize) << "action " << action;
      // Outer size less surface must equal the margins alone. If the sub-window were stretched
      // without its contents, the surplus would show up here.
      EXPECT_EQ(list->SubWindow()->size() - list->Surface()->size(),
                QSize(list->SubWindow()->contentsMargins().left() +
                          list->SubWindow()->contentsMargins().right(),
                      list->SubWindow()->contentsMargins().top() +
                          list->SubWindow()->contentsMargins().bottom()))
          << "no grey space around the list";
    }
    // Tiling is free to change the size of a resizable window, so its size is checked for
    // cascading only.
    if (action == rt::StdCascadeWindow) {
      EXPECT_EQ(form->widget()->size(), formBefore) << "a resizable one cascades at its own size";
    }
  }

  // A fixed window of its own is fixed as well.
  rt::WindowDef alone = rt::WindowDef::Window("Alone", {0, 0, 120, 60});
  const int d = Run(alone, [] { return 0; });
  QWidget* top = Window(d)->Outer();
  EXPECT_EQ(top->minimumSize(), top->maximumSize());
  EXPECT_FALSE(top->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(ReachablePlaceTest, AWindowOpensWhereAllOfItCanBeReached) {
  const QRect area(0, 0, 600, 400);
  struct Case {
    QRect window;
    bool placedByProgram;
    // The furthest position at which the window is still whole is the area less its size: for 200
    // by 100 in 600 by 400 that is 400,300, and a window larger than the area goes to 0. With
    // placedByProgram set, 450,350 stays because a part of 150 by 50 is in sight, while 900,700
    // touches nothing and is brought in.
    QPoint expected;
  } cases[] = {
      {{20, 30, 200, 100}, false, {20, 30}},     // in sight: stays
      {{450, 350, 200, 100}, false, {400, 300}},  // moved up and left as far as needed
      {{100, 380, 200, 100}, false, {100, 300}},  // only up
      {{-30, -10, 200, 100}, false, {0, 0}},      // back from the top left
      {{50, 60, 700, 500}, false, {0, 0}},        // larger than the area: its corner
      {{50, 60, 200, 500}, false, {50, 0}},       // taller only
      {{450, 350, 200, 100}, true, {450, 350}},   // a saved place partly in sight stays
      {{900, 700, 200, 100}, true, {400, 300}},   // out of reach entirely: brought in
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::ReachablePlace(c.window, area, c.placedByProgram), c.expected)
        << c.window.x() << "," << c.window.y() << " placed " << c.placedByProgram;
  }
}

TEST_F(GeometryTest, ChildrenOpenWithinTheFramesVisibleArea) {
  // The first-run frame is small: the area's own placing of a second and
  // third form below and right of the first runs off its bottom, where
  // their OK and Cancel could be reached only by scrolling.
  auto closing = Closing();
  ASSERT_NE(Run(FrameDef(), [] { return 0; }), 0);
  QMdiArea* area = presenter_->Frame()->Area();
  rt::WindowDef list = ChildDef("List");
  list.at = {kDefault, kDefault, 300, 180};
  for (int i = 0; i < 2; ++i) ASSERT_NE(Run(list, [] { return 0; }), 0);
  rt::WindowDef form = ChildDef("Form");
  // At 214 units the form leaves just 54 of the frame's 268 for menu bar, status bar and its own
  // title bar, so there is little room to step down from the windows before it.
  form.at = {kDefault, kDefault, 210, 214};
  for (int i = 0; i < 2; ++i) {
    QMdiSubWindow* sub = Window(Run(form, [] { return 0; }))->SubWindow();
    EXPECT_TRUE(area->viewport()->rect().contains(sub->geometry()))
        << "form " << i << " at " << sub->x() << "," << sub->y() << " in "
        << area->viewport()->width() << "x" << area->viewport()->height();
  }

  // A saved place partly in sight is the program's and stays; one wholly
  // out of sight (a larger screen's) is brought in, and the program reads
  // the place it has now.
  rt::WindowDef saved = ChildDef("Saved");
  // With the left edge at 300 and a width of 120 it would end at 420, past the frame's 381, yet
  // its left part is visible, so it has to stay put.
  saved.at = {300, 200, 120, 60};
  rt::QtWindow* partly = Window(Run(saved, [] { return 0; }));
  EXPECT_EQ(partly->SubWindow()->pos(), rt::DialogPointToPixels(300, 200, partly->Units()));
  saved.at = {2000, 1500, 120, 60};
  const int far = Run(saved, [] { return 0; });
  QMdiSubWindow* sub = Window(far)->SubWindow();
  EXPECT_TRUE(area->viewport()->rect().contains(sub->geometry()));
  Settle();
  // The expected value is worked out from where the sub-window really is, so it holds for any
  // screen or font. Settle() before it gives the program time to learn of the corrected place.
  EXPECT_EQ(rt::GetPropOf(far, 0, rt::PropXPos),
            std::to_string(rt::PixelPointToDialog(sub->pos(), Window(far)->Units()).x()));
  EXPECT_NE(rt::GetPropOf(far, 0, rt::PropXPos), "2000");
}

// A window wider or taller than the first-run frame's area (the count
// report, a list) grows the frame to show it whole, within the screen,
// and the program reads the frame's new size.
TEST_F(GeometryTest, AWindowLargerThanTheFramesAreaGrowsTheFrame) {
  auto closing = Closing();
  const int frame = Run(FrameDef(), [] { return 0; });
  ASSERT_NE(frame, 0);
  rt::QtFrameWindow* host = presenter_->Frame();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host));  // as the program's frame is before a menu is used
  QMdiArea* area = host->Area();
  rt::WindowDef report = ChildDef("Report");
  report.at = {kDefault, kDefault, 420, 238};  // wider than the frame, within the smallest screen
  QMdiSubWindow* sub = Window(Run(report, [] { return 0; }))->SubWindow();
  auto whole = [&] { return area->viewport()->rect().contains(sub->geometry()); };
  // The frame may grow in several steps through the event loop, so the condition is polled while
  // events are handled, for at most three seconds. The lambda reads area and window afresh on each
  // try.
  EXPECT_TRUE(QTest::qWaitFor(whole, 3000)) << "report " << sub->width() << "x" << sub->height() << " at "
                                            << sub->x() << "," << sub->y() << " in " << area->viewport()->width()
                                            << "x" << area->viewport()->height();
  Settle();
  // frameGeometry() includes the title bar and borders, so the grown frame has to fit with them
  // into the part of the screen that is free for windows.
  const QRect room = host->screen()->availableGeometry(), outer = host->frameGeometry();
  EXPECT_TRUE(room.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height()
                                    << " on " << room.width() << "x" << room.height();
  const QSize units = rt::PixelSizeToDialog(host->size(), Window(frame)->Units());
  EXPECT_GT(units.width(), 381);
  // The property must report the size that the growing produced; a program that saves it would
  // otherwise store the old 381.
  EXPECT_EQ(rt::GetPropOf(frame, 0, rt::PropWidth), std::to_string(units.width()));
}

TEST_F(GeometryTest, MetricsAreTheFontsAndMatchTheList) {
  const rt::ScreenMetrics m = presenter_->Metrics({"Arial", 9, 700});
  const QFont font = rt::WindowFont("Arial", 9, 700);
  EXPECT_EQ(m.font.averageCharWidth, rt::DialogMetrics(font).averageCharWidth);
  EXPECT_EQ(m.font.height, rt::DialogMetrics(font).height);
  // The expected heights come from the functions that take the font directly, so what Metrics()
  // reports has to agree with them; a difference would throw off any count of rows to a page.
  EXPECT_EQ(m.listRowHeight, rt::ListRowHeight(font));
  EXPECT_EQ(m.listHeaderHeight, rt::ListHeaderHeight(font));
  const rt::ScreenMetrics small = presenter_->Metrics({"MS Sans Serif", 8, 400});
  // A second, smaller font must give a smaller height, which shows that the result follows the
  // font passed in and is not kept from the first call.
  EXPECT_LT(small.font.height, m.font.height);
}

}  // namespace
}  // namespace rt_qt_test

