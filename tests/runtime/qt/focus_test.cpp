// Keyboard focus and activation on the desktop: the runtime's focus is the
// one the widgets show, also after a message box, the window that asked is
// active again when its box closes, and focus that Tab moved looks like it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <atomic>

#include "runtime/data/queue.h"
#include "runtime/qt/qt_frame_window.h"
#include "runtime/qt/qt_test_support.h"
#include "runtime/ui/modal.h"

namespace rt_qt_test {
namespace {

using rt::kDefault;
using rt_ui_test::Vars;

rt::WindowDef FrameDef() {
  return rt::WindowDef::Frame("Frame", {kDefault, kDefault, 400, 300});
}

// Makes the frame the active window and sub the active sub-window, as a
// click on its caption does.
void ActivateChild(rt::QtWindow* child) {
  QWidget* frame = child->Outer()->window();
  frame->activateWindow();
  QApplication::setActiveWindow(frame);
  child->SubWindow()->mdiArea()->setActiveSubWindow(child->SubWindow());
}

QMessageBox* WaitForBox(rt::QtPresenter* presenter) {
  PumpUntilIdle(presenter);
  return presenter->PendingMessage();
}

// A list row edited in place, as the quantity editor does: Down in the
// editor shows a message and moves the edit to the next row, with a new
// editor that the program selects.  The table varies the order of the
// message and the new editor's SELECT, and the kind of window.
struct EditCase {
  const char* what;
  bool selectFirst;  // the new editor is selected before the message shows
  bool inFrame;
};

class FocusAfterMessageTest : public QtScreenTest,
                              public ::testing::WithParamInterface<EditCase> {};

TEST_P(FocusAfterMessageTest, TheNextRowsEditorHasTheFocusAndItsTextSelected) {
  const EditCase& c = GetParam();
  Vars vars;
  const int qty = vars.Decimal("QTY", 7, 2);
  vars[qty].SetText("171");
  rt::Queue rows([] {
    rt::RecordLayout l;
    l.AddString("SKU", 8);
    l.AddDecimal("QTY", 7, 2);
    return l;
  }());
  for (int i = 1; i <= 5; ++i) {
    rows.What(1).SetText("A" + std::to_string(i));
    rows.What(2).SetText(std::to_string(i * 10));
    rows.Add();
  }
  if (c.inFrame) {
    ASSERT_NE(Run(FrameDef(), [] { return 0; }), 0);
  }
  rt::WindowDef def = rt::WindowDef::Window("Edit", {4, 4, 200, 120});
  def.mdiChild = c.inFrame;
  def.Add(rt::ControlDef::List(1, "?LIST", {4, 4, 180, 90}, "40L~SKU~@s8@50R(4)~Qty~@n-_9.2@"))
      .Rows(&rows)
      .Immediate();
  def.Add(rt::ControlDef::Button(2, "?OK", "&OK", {4, 100, 40, 14}));
  auto place = [&](int editor, long row) {
    rt::Create(editor, rt::CreateEntry);
    rt::SetProp(editor, rt::PropText, "@n-_9.2");
    rt::SetUse(editor, vars[qty]);
    rt::SetProp(editor, rt::PropAlert, rt::KeyDown, 1);
    rt::Select(1, row);
    rt::SetProp(1, rt::PropColumnEditControl, editor, 2);
    rt::Display(editor);
  };
  auto closing = Closing();
  const int editor = 10;
  const int w = Run(def, [&] {
    if (rt::CurrentEvent() != rt::EventAlertKey || rt::Field() != editor) return 0;
    if (rt::KeyCode() != rt::KeyDown) return 0;
    // A new editor for the next row, under the number the old one had, as
    // a control the runtime numbers gets it again.
    auto next = [&] {
      rt::SetProp(1, rt::PropColumnEditControl, 0L, 2);
      rt::Destroy(editor);
      place(editor, 2);
      rt::Select(editor);
    };
    if (c.selectFirst) {
      next();
      rt::FlushScreen();
    }
    rt::Message("This is where you would update inventory if a change was made.",
                "You Should See This", rt::IconAsterisk, rt::ButtonOk);
    if (!c.selectFirst) next();
    return 0;
  }, [&] {
    place(editor, 1);
    rt::Select(editor);
  });
  ASSERT_NE(w, 0);
  rt::QtWindow* window = Window(w);
  if (c.inFrame) ActivateChild(window);
  Settle();
  ASSERT_EQ(QApplication::focusWidget(), window->Control(10));

  QTest::keyClick(window->Control(10), Qt::Key_Down);
  QMessageBox* box = WaitForBox(presenter_.get());
  ASSERT_NE(box, nullptr);
  box->button(QMessageBox::Ok)->click();
  Settle();

  auto* next = qobject_cast<QLineEdit*>(window->Control(10));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), next) << "the editor the program selected";
  EXPECT_EQ(next->selectedText().trimmed().toStdString(), "171.00");
  QTest::keyClicks(QApplication::focusWidget(), "7");
  EXPECT_EQ(next->text().toStdString(), "7") << "typing replaces the value";
}

INSTANTIATE_TEST_SUITE_P(
    Orders, FocusAfterMessageTest,
    ::testing::Values(EditCase{"SelectedWhileTheBoxIsUp_InTheFrame", true, true},
                      EditCase{"SelectedAfterTheBox_InTheFrame", false, true},
                      EditCase{"SelectedWhileTheBoxIsUp_OnTheDesktop", true, false},
                      EditCase{"SelectedAfterTheBox_OnTheDesktop", false, false}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.what); });

class ActivationTest : public QtScreenTest {};

TEST_F(ActivationTest, ClosingAMessageBoxActivatesTheListThatAskedNotTheOther) {
  ASSERT_NE(Run(FrameDef(), [] { return 0; }), 0);
  Vars vars;
  const int name = vars.String("NAME", 10);
  auto def = [&](const char* caption) {
    rt::WindowDef d = rt::WindowDef::Window(caption, {kDefault, kDefault, 160, 80});
    d.mdiChild = true;
    d.Add(rt::ControlDef::Entry(1, "?NAME", "@s10", {4, 4, 60, 10}, vars[name]));
    d.Add(rt::ControlDef::Button(2, "?ASK", "&Ask", {4, 40, 40, 14}));
    return d;
  };
  auto asker = [] {
    if (rt::Accepted() == 2) {
      rt::Message("Record Was Not Updated", "Update", rt::IconExclamation, rt::ButtonOk);
      rt::Select(1);
    }
    return 0;
  };
  auto closing = Closing();
  const int first = Run(def("First"), asker, [] { rt::Select(1); });
  const int second = Run(def("Second"), asker, [] { rt::Select(1); });
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  QMdiArea* area = presenter_->Frame()->Area();

  for (int asking : {first, second, first}) {
    rt::QtWindow* window = Window(asking);
    ActivateChild(window);
    Settle();
    QTest::mouseClick(window->Control(2), Qt::LeftButton);
    QMessageBox* box = WaitForBox(presenter_.get());
    ASSERT_NE(box, nullptr);
    // The box is the asking window's dialog: a window manager keeps it over
    // that window and gives it no minimise or maximise box.
    EXPECT_EQ(box->parentWidget(), window->Outer());
    EXPECT_TRUE(box->isWindow());
    EXPECT_EQ(box->windowType(), Qt::Dialog);
    // Whatever is active meanwhile (the other list, say), the window that
    // asked must be the active one once the box is answered.
    ActivateChild(Window(asking == first ? second : first));
    box->activateWindow();
    QApplication::setActiveWindow(box);
    box->button(QMessageBox::Ok)->click();
    Settle();
    EXPECT_EQ(area->activeSubWindow(), window->SubWindow()) << window->State().caption;
    EXPECT_EQ(QApplication::focusWidget(), window->Control(1)) << window->State().caption;
  }
}

TEST_F(ActivationTest, AMessageBoxThatGoesWithItsWindowStillAnswers) {
  ASSERT_NE(Run(FrameDef(), [] { return 0; }), 0);
  rt::WindowDef def = rt::WindowDef::Window("Asking", {kDefault, kDefault, 160, 80});
  def.mdiChild = true;
  def.Add(rt::ControlDef::Button(1, "?ASK", "&Ask", {4, 40, 40, 14}));
  std::atomic<int> answer{-1};
  auto closing = Closing();
  const int w = Run(def, [&] {
    if (rt::Accepted() == 1) answer = rt::Message("Sure?", "Ask", "", rt::ButtonYes + rt::ButtonNo, rt::ButtonNo);
    return 0;
  });
  QTest::mouseClick(Window(w)->Control(1), Qt::LeftButton);
  QMessageBox* box = WaitForBox(presenter_.get());
  ASSERT_NE(box, nullptr);
  delete Window(w)->SubWindow();  // the box is its child and goes with it
  Settle();
  EXPECT_EQ(answer, rt::ButtonNo) << "the default button, and the thread goes on";
}

TEST_F(ActivationTest, FocusMovedByTabShowsAsKeyboardFocus) {
  rt::WindowDef def = rt::WindowDef::Window("Buttons", {0, 0, 160, 60});
  def.Add(rt::ControlDef::Button(1, "?EDIT", "&Edit Quantity", {4, 30, 60, 14}));
  def.Add(rt::ControlDef::Button(2, "?CLOSE", "&Close", {70, 30, 60, 14}));
  auto closing = Closing();
  const int w = Run(def, [] { return 0; }, [] { rt::Select(2); });
  rt::QtWindow* window = Window(w);
  window->Outer()->activateWindow();
  QApplication::setActiveWindow(window->Outer());
  Settle();
  auto* close = qobject_cast<QPushButton*>(window->Control(2));
  ASSERT_EQ(QApplication::focusWidget(), close);
  const QImage byProgram = close->grab().toImage();

  // Tab, and Tab again: the same button has the focus, now the keyboard's.
  QTest::keyClick(close, Qt::Key_Tab);
  Settle();
  ASSERT_EQ(QApplication::focusWidget(), window->Control(1));
  QTest::keyClick(window->Control(1), Qt::Key_Tab);
  Settle();
  ASSERT_EQ(QApplication::focusWidget(), close);
  EXPECT_NE(close->grab().toImage(), byProgram) << "no focus ring after Tab";
}

}  // namespace
}  // namespace rt_qt_test
