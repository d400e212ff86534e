// Alt+letter in a window inside the frame: the window's own control with
// that mnemonic acts, even when a menu of the frame has the same letter;
// controls of one window that share a letter take the focus in turn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <atomic>

#include "runtime/data/queue.h"
#include "runtime/qt/paged_list.h"
#include "runtime/qt/qt_frame_window.h"
#include "runtime/qt/qt_test_support.h"
#include "runtime/ui/modal.h"

namespace rt_qt_test {
namespace {

using rt::kDefault;
using rt_ui_test::Vars;

class MnemonicsTest : public QtScreenTest {};

TEST_F(MnemonicsTest, TheActiveWindowsButtonWinsOverTheFramesMenu) {
  rt::WindowDef frame = rt::WindowDef::Frame("Frame", {kDefault, kDefault, 400, 300});
  frame.menu = {rt::MenuDef::Menu(-1, "?COUNTMENU", "&Count", {rt::MenuDef::Item(-2, "?LINES", "&Lines")}),
                rt::MenuDef::Menu(-3, "?FILEMENU", "&File", {rt::MenuDef::Item(-4, "?OPEN", "&Open")})};
  ASSERT_NE(Run(frame, [] { return 0; }), 0);

  Vars vars;
  const int code = vars.String("CODE", 10);
  rt::WindowDef def = rt::WindowDef::Window("Child", {4, 4, 200, 80});
  def.mdiChild = true;
  def.Add(rt::ControlDef::Entry(1, "?CODE", "@s10", {4, 4, 60, 10}, vars[code]));
  def.Add(rt::ControlDef::Button(2, "?CLOSE", "&Close", {4, 40, 40, 14}));
  std::atomic<int> closes{0};
  const int w = Run(def, [&] {
    if (rt::CurrentEvent() == rt::EventAccepted && rt::Accepted() == 2) ++closes;
    return 0;
  }, [] { rt::Select(1); });
  ASSERT_NE(w, 0);
  QWidget* window = Window(w)->Outer()->window();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  PumpUntilIdle(presenter_.get());
  auto* entry = ControlOf<QLineEdit>(w, 1);
  ASSERT_NE(entry, nullptr);
  entry->setFocus();

  QTest::keyClick(entry, Qt::Key_C, Qt::AltModifier);
  PumpUntilIdle(presenter_.get());
  EXPECT_EQ(closes.load(), 1);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

  // A letter no control of the window has still opens the frame's menu.
  QTest::keyClick(entry, Qt::Key_F, Qt::AltModifier);
  PumpUntilIdle(presenter_.get());
  EXPECT_EQ(closes.load(), 1);
}

// Alt+letter is a command: one that reaches no control and no menu is not
// typed into the list's search (its letters still are).
TEST_F(MnemonicsTest, ALetterThatReachesNothingTypesNothing) {
  ASSERT_NE(Run(rt::WindowDef::Frame("Frame", {kDefault, kDefault, 400, 300}), [] { return 0; }), 0);
  rt::Queue rows(rt::RecordLayout{});
  rt::WindowDef def = rt::WindowDef::Window("Child", {4, 4, 200, 80});
  def.mdiChild = true;
  def.Add(rt::ControlDef::List(1, "?LIST", {4, 4, 180, 50}, "40L~SKU~@s8@")).Rows(&rows).Immediate();
  def.Add(rt::ControlDef::Button(2, "?CLOSE", "&Close", {4, 60, 40, 14}));
  const int w = Run(def, [] { return 0; }, [] { rt::Select(1); });
  ASSERT_NE(w, 0);
  QWidget* window = Window(w)->Outer()->window();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  PumpUntilIdle(presenter_.get());
  auto* list = ControlOf<rt::PagedList>(w, 1);
  ASSERT_NE(list, nullptr);
  list->setFocus();
  // What reaches the list's own filters reaches the runtime as typed.
  struct Typed : QObject {
    int keys = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() != Qt::Key_Alt) ++keys;
      return false;
    }
  } typed;
  list->installEventFilter(&typed);
  QTest::keyClick(list, Qt::Key_P, Qt::AltModifier);
  EXPECT_EQ(typed.keys, 0) << "Alt+P reached the list";
  QTest::keyClick(list, Qt::Key_Q);
  EXPECT_EQ(typed.keys, 1) << "a plain letter goes to the list";
  list->removeEventFilter(&typed);
  PumpUntilIdle(presenter_.get());
  EXPECT_EQ(QApplication::focusWidget(), list);
}

TEST_F(MnemonicsTest, ControlsSharingALetterTakeTheFocusInTurnAndNoneActs) {
  ASSERT_NE(Run(rt::WindowDef::Frame("Frame", {kDefault, kDefault, 400, 300}), [] { return 0; }), 0);
  rt::WindowDef def = rt::WindowDef::Window("Child", {4, 4, 200, 80});
  def.mdiChild = true;
  def.Add(rt::ControlDef::Button(1, "?CHANGE", "&Change", {4, 40, 40, 14}));
  def.Add(rt::ControlDef::Button(2, "?CLOSE", "&Close", {50, 40, 40, 14}));
  std::atomic<int> accepted{0};
  const int w = Run(def, [&] {
    if (rt::CurrentEvent() == rt::EventAccepted) ++accepted;
    return 0;
  }, [] { rt::Select(1); });
  ASSERT_NE(w, 0);
  QWidget* window = Window(w)->Outer()->window();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  PumpUntilIdle(presenter_.get());
  auto* change = ControlOf<QPushButton>(w, 1);
  auto* close = ControlOf<QPushButton>(w, 2);
  ASSERT_TRUE(change && close);
  change->setFocus();

  QTest::keyClick(change, Qt::Key_C, Qt::AltModifier);
  PumpUntilIdle(presenter_.get());
  EXPECT_EQ(QApplication::focusWidget(), close);
  QTest::keyClick(close, Qt::Key_C, Qt::AltModifier);
  PumpUntilIdle(presenter_.get());
  EXPECT_EQ(QApplication::focusWidget(), change);
  EXPECT_EQ(accepted.load(), 0);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MnemonicsTest, AMessageBoxOverAWindowOfTheFrameAnswersItsOwnLetters) {
  // The box is the window's own dialog, so its buttons are among the
  // window's children; its letters are the box's alone.  Alt+N had met
  // the form's "Sort &Number" and only moved the focus; Alt+C could have
  // pressed the form's "&Cancel" under the box.
  ASSERT_NE(Run(rt::WindowDef::Frame("Frame", {kDefault, kDefault, 400, 300}), [] { return 0; }), 0);
  Vars vars;
  const int number = vars.String("NUMBER", 10);
  rt::WindowDef def = rt::WindowDef::Window("Form", {4, 4, 200, 80});
  def.mdiChild = true;
  def.Add(rt::ControlDef::Prompt(1, "?NUMBER:PROMPT", "Sort &Number:", {4, 4, 40, 10}));
  def.Add(rt::ControlDef::Entry(2, "?NUMBER", "@s10", {50, 4, 60, 10}, vars[number]));
  def.Add(rt::ControlDef::Button(3, "?DELETE", "&Delete", {4, 40, 40, 14}));
  def.Add(rt::ControlDef::Button(4, "?CANCEL", "&Cancel", {50, 40, 40, 14}));
  std::atomic<int> answer{0};
  std::atomic<int> cancels{0};
  const int w = Run(def, [&] {
    if (rt::CurrentEvent() != rt::EventAccepted) return 0;
    if (rt::Accepted() == 4) ++cancels;
    if (rt::Accepted() == 3) {
      answer = rt::Message("Delete it?", "Confirm Delete", rt::IconQuestion,
                           rt::ButtonYes + rt::ButtonNo + rt::ButtonCancel, rt::ButtonYes);
    }
    return 0;
  }, [] { rt::Select(2); });
  ASSERT_NE(w, 0);
  QWidget* window = Window(w)->Outer()->window();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  PumpUntilIdle(presenter_.get());

  const std::pair<Qt::Key, int> cases[] = {{Qt::Key_N, rt::ButtonNo}, {Qt::Key_C, rt::ButtonCancel}};
  for (const auto& [key, expected] : cases) {
    answer = 0;
    QTest::mouseClick(Window(w)->Control(3), Qt::LeftButton);
    PumpUntilIdle(presenter_.get());
    QMessageBox* box = presenter_->PendingMessage();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
    // A button pressed by its letter clicks a moment later, as it shows
    // itself pressed first.
    for (int i = 0; i < 100 && answer == 0; ++i) PumpUntilIdle(presenter_.get(), 20ms);
    EXPECT_EQ(answer.load(), expected);
    EXPECT_EQ(presenter_->PendingMessage(), nullptr);
  }
  EXPECT_EQ(cancels.load(), 0) << "the form's own Cancel was not pressed";
}

}  // namespace
}  // namespace rt_qt_test
