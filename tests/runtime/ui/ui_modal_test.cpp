// MESSAGE and POPUP through the headless presenter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include "runtime/ui/modal.h"
#include "runtime/ui/ui_test_support.h"

namespace rt_ui_test {
namespace {

using ::testing::ElementsAre;

// Plays the user against message boxes and popup menus that block the runtime thread that calls
// them. Ask starts the request on such a thread and settles. The test then inspects what screen_
// shows, answers it, settles again and reads answer_, which the runtime thread writes and the test
// thread reads.
class ModalTest : public UiTest {
 protected:
  // Runs request on a runtime thread and waits until it shows or returns.
  void Ask(std::function<int()> request) {
    // Reset before each request, so a leftover answer cannot pass for the new one; -1 means the
    // request has not returned.
    answer_ = -1;
    rt::Start([this, request] { answer_ = request(); });
    Settle();
  }
  std::atomic<int> answer_{-1};
};

TEST_F(ModalTest, MessageAnswersTheButtonPressed) {
  Ask([] {
    return rt::Message("Save the changes?", "Question", rt::IconQuestion,
                       rt::ButtonYes + rt::ButtonNo + rt::ButtonCancel, rt::ButtonCancel);
  });
  auto m = screen_->Message();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->caption, "Question");
  EXPECT_EQ(m->text, "Save the changes?");
  EXPECT_EQ(m->icon, rt::IconQuestion);
  EXPECT_EQ(m->defaultButton, rt::ButtonCancel);
  std::vector<std::string> labels;
  for (const auto& b : m->buttons) labels.push_back(b.label);
  EXPECT_THAT(labels, ElementsAre("&Yes", "&No", "&Cancel"));
  EXPECT_EQ(answer_.load(), -1) << "the thread waits for the answer";

  // A refused answer leaves the box up, which is why the next call can still press No.
  EXPECT_FALSE(screen_->AnswerMessage(rt::ButtonOk)) << "no such button on the box";
  ASSERT_TRUE(screen_->AnswerMessage("No"));
  Settle();
  EXPECT_EQ(answer_.load(), rt::ButtonNo);
  EXPECT_FALSE(screen_->Message().has_value());
}

TEST_F(ModalTest, MessageDefaultsAreSane) {
  struct Case {
    int buttons;
    int defaultButton;
    int expectDefault;
  };
  // No buttons at all gives OK, a default that is not on the box falls back to Yes, and Help stays
  // because it is on the box.
  for (Case c : {Case{0, 0, rt::ButtonOk}, Case{rt::ButtonYes + rt::ButtonNo, rt::ButtonOk, rt::ButtonYes},
                 Case{rt::ButtonOk + rt::ButtonHelp, rt::ButtonHelp, rt::ButtonHelp}}) {
    Ask([c] { return rt::Message("text", "caption", "", c.buttons, c.defaultButton); });
    auto m = screen_->Message();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->defaultButton, c.expectDefault) << c.buttons;
    screen_->AnswerMessage(m->defaultButton);
    Settle();
    EXPECT_EQ(answer_.load(), c.expectDefault);
  }
  // Without a presenter nobody can answer: the default button.
  rt::SetPresenter(nullptr);
  Ask([] { return rt::Message("text", "caption", "", rt::ButtonYes + rt::ButtonNo, rt::ButtonNo); });
  EXPECT_EQ(answer_.load(), rt::ButtonNo);
  rt::SetPresenter(screen_);
}

TEST_F(ModalTest, PopupNumbersItsEntriesAndAnswersZeroWhenDismissed) {
  // The braces put B and C under A, and the tilde disables Off. Counting gives B 1, C 2, Off 3, D
  // 4, so a disabled entry still uses up its number.
  const char* menu = "A{B|C}-|~Off|D";
  Ask([menu] { return rt::Popup(menu); });
  auto p = screen_->Popup();
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->menuText, menu);
  // A is a submenu header and the separator no entry: B, C, Off, D.
  EXPECT_THAT(p->items, ElementsAre("B", "C", "Off", "D"));
  EXPECT_FALSE(screen_->ChoosePopup(3)) << "a disabled entry cannot be chosen";
  ASSERT_TRUE(screen_->ChoosePopup("D"));
  Settle();
  EXPECT_EQ(answer_.load(), 4);

  Ask([] { return rt::Popup("|&Insert|&Change|&Delete"); });
  ASSERT_TRUE(screen_->ChoosePopup(2));
  Settle();
  EXPECT_EQ(answer_.load(), 2);

  Ask([] { return rt::Popup("|&Insert|&Change"); });
  ASSERT_TRUE(screen_->DismissPopup());
  Settle();
  EXPECT_EQ(answer_.load(), 0);

  // The answer above was 0 too; only the reset in Ask makes this 0 proof that the call returned by
  // itself.
  Ask([] { return rt::Popup(""); });
  EXPECT_EQ(answer_.load(), 0) << "an empty menu is not shown";
  EXPECT_FALSE(screen_->Popup().has_value());
}

TEST_F(ModalTest, WindowChangesShowBeforeTheMessage) {
  rt::WindowDef def = rt::WindowDef::Window("Form", {0, 0, 100, 60});
  def.Add(rt::ControlDef::Button(1, "?OK", "&OK", {4, 4, 40, 14}));
  auto closing = Closing();
  // The message blocks inside the handler, before the loop gets control back, so the new button
  // text has to reach the screen without waiting for the next event.
  int w = Run(def, [] {
    if (rt::Accepted() == 1) {
      rt::SetProp(1, rt::PropText, "&Done");
      rt::Message("Pressed");
    }
    return 0;
  });
  screen_->Click(w, 1);
  Settle();
  ASSERT_TRUE(screen_->Message().has_value());
  EXPECT_EQ(screen_->Control(w, 1)->text, "&Done");
  EXPECT_EQ(screen_->Message()->thread, screen_->Window(w)->thread);
  screen_->AnswerMessage(rt::ButtonOk);
  Settle();
}

}  // namespace
}  // namespace rt_ui_test
