// The error dialog through the headless presenter: its buttons packed
// against the right edge, the default button with the focus, the history
// rows, and the answer.
#include "errors/dialog/message_dialog.h"

#include <gtest/gtest.h>

#include <atomic>

#include "errors/message_numbers.h"
#include "runtime/ui/ui_test_support.h"

namespace kit {
namespace {

// Connects a reporter to the real history dialog on the test screen. ShowHistory and Raise reach
// the dialog through the hook; some tests call RunHistoryDialog directly.
class MessageDialogTest : public rt_ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ErrorReporterHooks hooks;
    hooks.historyDialog = [](ErrorReporter& r, std::string_view caption, int icon, int buttons,
                             int def) { return RunHistoryDialog(r, caption, icon, buttons, def); };
    reporter.SetHooks(hooks);
    reporter.Setup(&status);
  }

  // Shows the dialog on a runtime thread; answer() becomes its result.
  int Show(std::function<int()> show) {
    answer = -1;
    rt::Start([this, show] { answer = show(); });
    Settle();
    return screen_->Windows().empty() ? 0 : screen_->Windows().back().id;
  }
  int Answer() {
    Settle();
    return answer.load();
  }
  // The pointer refers into the snapshot kept in state, so it is good only until the next call,
  // which replaces the snapshot. Null means the window has no such control.
  const rt::ControlState* ControlOf(int window, int number) {
    state = screen_->Window(window);
    for (const auto& c : state->controls) {
      if (c.number == number) return &c;
    }
    return nullptr;
  }
  // Button 100 is the rightmost, so counting down from 107 lists the buttons from left to right.
  // Hidden ones are left out.
  std::vector<std::pair<std::string, int>> ShownButtons(int window) {
    std::vector<std::pair<std::string, int>> shown;
    for (int n = 107; n >= 100; --n) {
      const rt::ControlState* c = ControlOf(window, n);
      if (c && c->visible) shown.emplace_back(c->text, c->at.x);
    }
    return shown;
  }

  ThreadErrorStatus status;
  ErrorReporter reporter;
  std::atomic<int> answer{-1};
  std::shared_ptr<const rt::WindowState> state;
};

TEST_F(MessageDialogTest, ShowHistoryOffersOkAndHelpAtTheRightEdge) {
  auto closing = Closing();
  int w = Show([this] { return reporter.ShowHistory(); });
  ASSERT_NE(w, 0);
  EXPECT_EQ(screen_->Window(w)->caption, "Errors History");
  using Shown = std::vector<std::pair<std::string, int>>;
  // The last button stands at 284 and each one before it 40 further left, so two buttons start at
  // 244 and three at 204.
  EXPECT_EQ(ShownButtons(w), (Shown{{"O&k", 244}, {"&Help", 284}}));
  EXPECT_EQ(ControlOf(w, kDialogIcon)->text, std::string("\xFF\x01\x04\x7F", 4));
  ASSERT_TRUE(screen_->Click(w, 100));  // the rightmost: Help
  EXPECT_EQ(Answer(), ButtonHelp);
  EXPECT_TRUE(screen_->Windows().empty());
}

TEST_F(MessageDialogTest, TheDefaultButtonHasTheFocus) {
  auto closing = Closing();
  int w = Show([this] {
    return RunHistoryDialog(reporter, "", 0, ButtonYes + ButtonNo + ButtonCancel, ButtonCancel);
  });
  ASSERT_NE(w, 0);
  EXPECT_EQ(screen_->Window(w)->caption, "Error");  // no caption: the window's own
  using Shown = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(ShownButtons(w), (Shown{{"&Yes", 204}, {"&No", 244}, {"&Cancel", 284}}));
  const rt::ControlState* cancel = ControlOf(w, 100);
  EXPECT_TRUE(cancel->isDefault);
  EXPECT_TRUE(cancel->focused);
  // Clicks a button other than the default, so the answer must come from the click.
  ASSERT_TRUE(screen_->Click(w, 101));  // No
  EXPECT_EQ(Answer(), ButtonNo);
}

TEST_F(MessageDialogTest, ClosingWithoutAButtonAnswersTheDefault) {
  auto closing = Closing();
  int w = Show([this] { return RunHistoryDialog(reporter, "Oops", 0, ButtonOk, ButtonOk); });
  ASSERT_NE(w, 0);
  ASSERT_TRUE(screen_->CloseWindow(w));
  EXPECT_EQ(Answer(), ButtonOk);
}

TEST_F(MessageDialogTest, TheListShowsTheHistoryWithTheNewestHighlighted) {
  reporter.SetHistoryThreshold(-1);
  // With a threshold of -1 the history is on and keeps all three reports.
  reporter.SetSilent(true);  // record without showing
  for (const char* file : {"A", "B", "C"}) {
    reporter.NoteFile(file);
    reporter.Raise(kMsgRecordHeld);
  }
  // Silent mode ends before ShowHistory, so that the dialog is really shown.
  reporter.SetSilent(false);
  auto closing = Closing();
  int w = Show([this] { return reporter.ShowHistory(); });
  ASSERT_NE(w, 0);
  auto cells = screen_->ListCells(w, kDialogList);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_NE(cells[0][0].find("from the A file"), std::string::npos);
  EXPECT_EQ(cells[2][1], "Wyx");
  // Highlighted rows count from 1 while cells counts from 0, so row 3 is cells[2], the newest
  // report.
  EXPECT_EQ(screen_->ListHighlightedRow(w, kDialogList), 3);
  screen_->Click(w, 101);  // Ok
  EXPECT_EQ(Answer(), ButtonOk);
}

TEST_F(MessageDialogTest, AtTheViewLevelTheReporterShowsTheDialog) {
  reporter.SetHistoryThreshold(5);
  reporter.SetHistoryViewLevel(SevNotify);
  auto closing = Closing();
  // Here the answer is what Raise returns, a severity, and not the number of the button.
  int w = Show([this] { return static_cast<int>(reporter.Raise(kMsgRecordChangedByOther)); });
  ASSERT_NE(w, 0);
  EXPECT_EQ(screen_->Window(w)->caption, "Record Was Not Updated");
  EXPECT_EQ(screen_->ListCells(w, kDialogList).size(), 1u);
  // Raise can return only once the dialog is closed, so the click comes before the answer is read.
  screen_->Click(w, 100);
  EXPECT_EQ(Answer(), SevNotify);
}

}  // namespace
}  // namespace kit
