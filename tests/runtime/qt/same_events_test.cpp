// What a person does on the desktop raises the same events as the same
// action of the headless presenter's scripted user: one table of actions,
// each done both ways on the same window, the events compared.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include "runtime/data/queue.h"
#include "runtime/qt/paged_list.h"
#include "runtime/qt/qt_test_support.h"

namespace rt_qt_test {
namespace {

using rt_ui_test::Describe;
using rt_ui_test::Log;

// Runs one table of user actions twice, first through the headless presenter and then on real Qt
// widgets, and compares the events each action raised. Both runs open a fresh window from the same
// definition, on a runtime thread whose handler writes one log line per event. After each action
// the test waits until the program is idle and takes the log, which gives one list of lines per
// action. Focus, selection and scroll position carry over from one action to the next, so the
// order of the table matters. A second test types characters on the desktop list alone and checks
// the logged character codes.
struct TestWindow {
  rt::Queue rows{[] {
    rt::RecordLayout l;
    l.AddString("SKU", 8);
    l.AddLong("QTY");
    return l;
  }()};
  rt_ui_test::Vars vars;
  // Holds the index of the variable, which Def uses to bind the entry. It must stay below vars,
  // because members are initialised in the order they are declared.
  int name = vars.String("NAME", 10);

  TestWindow() {
    // Fills the record buffer and appends it, giving the rows A1/10, A2/20 and A3/30.
    for (int i = 1; i <= 3; ++i) {
      rows.What(1).SetText("A" + std::to_string(i));
      rows.What(2).SetText(std::to_string(i * 10));
      rows.Add();
    }
  }

  // The control numbers 1 to 7 are what the action table uses to reach the controls. The list
  // keeps a pointer to rows, so the TestWindow has to outlive the window.
  rt::WindowDef Def() {
    rt::WindowDef w = rt::WindowDef::Window("Same Events", {0, 0, 260, 150});
    w.Add(rt::ControlDef::List(1, "?LIST", {4, 20, 150, 80}, "40L~SKU~@s8@30R~Qty~@n5@"))
        .Rows(&rows)
        .Immediate()
        .VScroll();
    w.Add(rt::ControlDef::Button(2, "?OK", "&OK", {4, 120, 40, 14}));
    w.Add(rt::ControlDef::Prompt(3, "?NAME:PROMPT", "&Name:", {160, 20, 30, 10}));
    w.Add(rt::ControlDef::Entry(4, "?NAME", "@s10", {195, 20, 50, 10}, vars[name]));
    w.Add(rt::ControlDef::Sheet(5, "?SHEET", {160, 40, 90, 60}));
    // The last argument puts both tabs on sheet 5. The desktop side therefore finds them through
    // the tab bar of control 5, not as controls of their own.
    w.Add(rt::ControlDef::Tab(6, "?TAB1", "&One", 5));
    w.Add(rt::ControlDef::Tab(7, "?TAB2", "&Two", 5));
    return w;
  }
};

// Every event but those of the window manager, with what a handler would
// read about it.
int LogEvent(Log& log) {
  const int e = rt::CurrentEvent();
  if (e == rt::EventOpenWindow || e == rt::EventSized || e == rt::EventGainFocus ||
      e == rt::EventLoseFocus || e == rt::EventMoved) {
    return 0;
  }
  // The longest text is 32 characters, with 8 hex digits and an 11-character decimal, so 48 bytes
  // hold it with its terminating zero.
  char key[48];
  std::snprintf(key, sizeof key, " key 0x%X char %d", rt::KeyCode(), rt::KeyChar());
  std::string s = Describe() + key;
  // For the list, the line also records the mouse and scroll properties as they read while the
  // event is handled, so a difference in state shows up even when the events are the same.
  if (rt::Field() == 1) {
    s += " row " + rt::GetProp(1, rt::PropMouseDownRow) + " col " +
         rt::GetProp(1, rt::PropMouseDownColumn) + " zone " +
         rt::GetProp(1, rt::PropMouseDownZone) + " pos " + rt::GetProp(1, rt::PropVScrollPos);
  }
  log.Add(s);
  return 0;
}

// Passed to Run as its setup and called by the scripted thread at the same point, after the open
// and before the accept loop. Both runs thus start with the same alerted keys and with control 1
// selected.
void SetUpWindow() {
  rt::SetProp(1, rt::PropAlert, rt::KeyDoubleClick, 252);
  rt::SetProp(1, rt::PropAlert, rt::KeyMouseRight, 249);
  rt::SetProp(1, rt::PropAlert, rt::KeyInsert, 255);
  rt::Select(1);
}

// The same action, once for each presenter.
struct Action {
  const char* what;
  // Answers false when the headless presenter refuses the action; the test then prints
  // LastRefusal. The desktop half has no such answer and is judged by the log alone.
  std::function<bool(rt::HeadlessPresenter&, int)> scripted;
  std::function<void(rt::QtWindow&)> desktop;
};

rt::PagedList* ListOf(rt::QtWindow& w) { return qobject_cast<rt::PagedList*>(w.Control(1)); }

// The arguments are captured by value, since the returned function runs long after this call has
// ended.
std::function<void(rt::QtWindow&)> KeyOn(int control, Qt::Key key,
                                         Qt::KeyboardModifiers mods = Qt::NoModifier) {
  return [=](rt::QtWindow& w) { QTest::keyClick(w.Control(control), key, mods); };
}

std::function<bool(rt::HeadlessPresenter&, int)> PressKey(int key, int control) {
  return [=](rt::HeadlessPresenter& s, int w) { return s.PressKey(w, key, control); };
}

// Qt counts wheel movement in eighths of a degree, and a usual notch is 120: 240 is two notches
// up, -120 one notch down. The event is sent to the list directly, aimed at the middle of its
// first cell.
void Wheel(rt::PagedList* list, int degrees8) {
  const QPointF at = list->CellRect(1, 1).center();
  QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, degrees8), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(list, &wheel);
}

// Qt reports a double click as a normal press and release followed by a double-click event in
// place of the second press. The first click is therefore sent in full and the second event is
// built by hand.
void DoubleClick(rt::PagedList* list, QPoint at) {
  QTest::mouseClick(list, Qt::LeftButton, {}, at);
  QMouseEvent second(QEvent::MouseButtonDblClick, at, list->mapToGlobal(at), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &second);
}

// Each row starts from the state the row before it left behind, so adding or moving one changes
// what later rows log, though equally for both presenters. The close box has to stay last, because
// no window is left after it.
std::vector<Action> Actions() {
  using S = rt::HeadlessPresenter;
  return {
      {"Up", PressKey(rt::KeyUp, 1), KeyOn(1, Qt::Key_Up)},
      {"Down", PressKey(rt::KeyDown, 1), KeyOn(1, Qt::Key_Down)},
      {"PgDn", PressKey(rt::KeyPgDn, 1), KeyOn(1, Qt::Key_PageDown)},
      {"PgUp", PressKey(rt::KeyPgUp, 1), KeyOn(1, Qt::Key_PageUp)},
      {"Ctrl+End", PressKey(rt::KeyCtrlEnd, 1), KeyOn(1, Qt::Key_End, Qt::ControlModifier)},
      {"Ctrl+Home", PressKey(rt::KeyCtrlHome, 1), KeyOn(1, Qt::Key_Home, Qt::ControlModifier)},
      {"typed letter", PressKey('K', 1), KeyOn(1, Qt::Key_K)},
      {"alerted Insert", PressKey(rt::KeyInsert, 1), KeyOn(1, Qt::Key_Insert)},
      {"wheel up two notches", [](S& s, int w) { return s.Wheel(w, 1, 2); },
       [](rt::QtWindow& w) { Wheel(ListOf(w), 240); }},
      {"wheel down", [](S& s, int w) { return s.Wheel(w, 1, -1); },
       [](rt::QtWindow& w) { Wheel(ListOf(w), -120); }},
      {"scroll bar line down",
       [](S& s, int w) { return s.PressScrollBar(w, 1, rt::ScrollPart::LineDown); },
       [](rt::QtWindow& w) {
         ListOf(w)->findChild<QScrollBar*>()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
       }},
      {"scroll bar page up",
       [](S& s, int w) { return s.PressScrollBar(w, 1, rt::ScrollPart::PageUp); },
       [](rt::QtWindow& w) {
         ListOf(w)->findChild<QScrollBar*>()->triggerAction(QAbstractSlider::SliderPageStepSub);
       }},
      {"thumb dragged", [](S& s, int w) { return s.DragThumb(w, 1, 70); },
       [](rt::QtWindow& w) {
         QScrollBar* bar = ListOf(w)->findChild<QScrollBar*>();
         // While the slider is down, setting its position counts as the user's drag, and letting
         // it up ends the drag. A plain setValue would skip these steps. The 70 is the position
         // DragThumb is given on the scripted side.
         bar->setSliderDown(true);
         bar->setSliderPosition(70);
         bar->setSliderDown(false);
       }},
      {"click row 2", [](S& s, int w) { return s.ClickCell(w, 1, 2, 1); },
       [](rt::QtWindow& w) {
         QTest::mouseClick(ListOf(w), Qt::LeftButton, {}, ListOf(w)->CellRect(2, 1).center());
       }},
      {"double click row 3", [](S& s, int w) { return s.DoubleClickCell(w, 1, 3, 2); },
       [](rt::QtWindow& w) { DoubleClick(ListOf(w), ListOf(w)->CellRect(3, 2).center()); }},
      {"right click row 1", [](S& s, int w) { return s.RightClickCell(w, 1, 1, 1); },
       [](rt::QtWindow& w) {
         QTest::mouseClick(ListOf(w), Qt::RightButton, {}, ListOf(w)->CellRect(1, 1).center());
       }},
      {"click the header", [](S& s, int w) { return s.ClickCell(w, 1, 0, 2); },
       [](rt::QtWindow& w) {
         // The scripted user names the header as row 0. Here the point is put together from the x
         // of column 2, read from a cell in row 1, and half the height of the header.
         const QPoint at(ListOf(w)->CellRect(1, 2).center().x(), ListOf(w)->HeaderHeight() / 2);
         QTest::mouseClick(ListOf(w), Qt::LeftButton, {}, at);
       }},
      {"Tab from the list", PressKey(rt::KeyTab, 1), KeyOn(1, Qt::Key_Tab)},
      {"Enter on the button", PressKey(rt::KeyEnter, 2), KeyOn(2, Qt::Key_Return)},
      {"click the button", [](S& s, int w) { return s.Click(w, 2); },
       [](rt::QtWindow& w) { QTest::mouseClick(w.Control(2), Qt::LeftButton); }},
      {"type into the entry", [](S& s, int w) { return s.TypeText(w, 4, "ab"); },
       [](rt::QtWindow& w) { QTest::keyClicks(w.Control(4), "ab"); }},
      {"Enter in the entry", PressKey(rt::KeyEnter, 4), KeyOn(4, Qt::Key_Return)},
      {"Shift+Tab from the entry", PressKey(rt::KeyShiftTab, 4),
       KeyOn(4, Qt::Key_Backtab, Qt::ShiftModifier)},
      {"click the entry", [](S& s, int w) { return s.Click(w, 4); },
       [](rt::QtWindow& w) { QTest::mouseClick(w.Control(4), Qt::LeftButton); }},
      {"choose the second tab", [](S& s, int w) { return s.ChooseTab(w, 7); },
       [](rt::QtWindow& w) {
         QTabBar* bar = qobject_cast<QTabWidget*>(w.Control(5))->tabBar();
         // Tab bar positions count from zero, so index 1 is the second tab, control 7 in the
         // definition.
         QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
       }},
      {"close box", [](S& s, int w) { return s.CloseWindow(w); },
       [](rt::QtWindow& w) { w.Outer()->close(); }},
  };
}

class SameEventsTest : public QtScreenTest {};

TEST_F(SameEventsTest, KeysAndMouseRaiseTheEventsOfTheScriptedUser) {
  const std::vector<Action> actions = Actions();

  // The scripted user first.
  std::vector<std::vector<std::string>> expected;
  {
    auto headless = std::make_shared<rt::HeadlessPresenter>();
    // Takes the place of the Qt presenter that SetUp installed. The fixture still holds that one
    // in presenter_, and it is set again before the desktop half.
    rt::SetPresenter(headless);
    TestWindow tw;
    Log log;
    rt::Start([&] {
      int w = rt::Open(tw.Def());
      SetUpWindow();
      rt::AcceptLoop loop(w);
      while (loop.Next()) loop.Done(LogEvent(log));
    });
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    const int w = headless->FindWindow("Same Events");
    ASSERT_NE(w, 0);
    // Drops what opening the window logged, so the first action is compared on its own events.
    log.Take();
    for (const Action& a : actions) {
      ASSERT_TRUE(a.scripted(*headless, w)) << a.what << ": " << headless->LastRefusal();
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
      expected.push_back(log.Take());
    }
    // The thread uses tw and log by reference, so it must have ended before this block destroys
    // them. The close box, the last action, is what ends it.
    ASSERT_TRUE(rt::WaitAllThreadsEnded(5s));
  }

  // Then the same on the desktop.
  rt::SetPresenter(presenter_);
  TestWindow tw;
  Log log;
  auto closing = Closing();
  const int w = Run(tw.Def(), [&] { return LogEvent(log); }, SetUpWindow);
  ASSERT_NE(w, 0);
  log.Take();
  for (size_t i = 0; i < actions.size(); ++i) {
    // The window is looked up again for every action, since a pointer kept from an earlier round
    // would dangle if an action had closed the window.
    rt::QtWindow* window = Window(w);
    ASSERT_NE(window, nullptr) << actions[i].what;
    actions[i].desktop(*window);
    Settle();
    EXPECT_EQ(log.Take(), expected[i]) << actions[i].what;
  }
  EXPECT_EQ(Window(w), nullptr) << "the close box closed the window";
}

}  // namespace
}  // namespace rt_qt_test

namespace rt_qt_test {
namespace {

// A typed character reaches the list's locator as that character, whatever
// its code would be as a key: '(' is 0x28, the number of Down.
TEST_F(SameEventsTest, TypedCharactersOnAListAreCharactersNotNamedKeys) {
  TestWindow tw;
  Log log;
  auto closing = Closing();
  const int w = Run(tw.Def(), [&] { return LogEvent(log); }, SetUpWindow);
  ASSERT_NE(w, 0);
  log.Take();
  // The codes of these characters are 0x21 to 0x28 and 0x2E. Each must give exactly one AlertKey
  // line with its own code: for '(' the line contains " char 40 ". The space after the number
  // comes from the " row " part that LogEvent adds for the list, and it keeps 40 from matching
  // 400.
  for (char c : std::string("(&!\".$#%'")) {
    QTest::keyClick(Window(w)->Control(1), c);
    Settle();
    const std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), 1u) << c;
    EXPECT_THAT(lines[0], ::testing::StartsWith("AlertKey 1 ")) << c;
    EXPECT_THAT(lines[0], ::testing::HasSubstr(" char " + std::to_string(c) + " ")) << c;
  }
  // Named keys still come from the keys themselves.
  QTest::keyClick(Window(w)->Control(1), Qt::Key_Down);
  Settle();
  EXPECT_THAT(log.Take(), ::testing::ElementsAre(::testing::StartsWith("ScrollDown 1")));
}

}  // namespace
}  // namespace rt_qt_test
