// Check boxes: a click or Space flips the bound variable at once and raises
// EventAccepted; DISPLAY shows what the variable holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/ui/ui_test_support.h"

namespace rt_ui_test {
namespace {

using ::testing::ElementsAre;

class CheckBoxTest : public UiTest {};

TEST_F(CheckBoxTest, ClickAndSpaceFlipTheVariableAndDisplayShowsIt) {
  Vars vars;
  int flag = vars.Long("ADD");
  vars[flag].SetText("1");
  rt::WindowDef def = rt::WindowDef::Window("Checks", {0, 0, 120, 60});
  def.Add(rt::ControlDef::Check(1, "?ADD", "&Add to count", {4, 4, rt::kDefault, rt::kDefault}, vars[flag]));
  def.Add(rt::ControlDef::Button(2, "?OK", "&OK", {4, 30, 40, 14}));
  Log log;
  // Declared after the variables that the handler captures by reference, so it is destroyed before
  // them.
  auto closing = Closing();
  int w = Run(def, [&] {
    if (rt::CurrentEvent() == rt::EventAccepted) log.Add(Describe() + " " + vars[flag].Text());
    return 0;
  }, [] { rt::Display(); });
  ASSERT_NE(w, 0);
  EXPECT_EQ(screen_->Window(w)->Control(1)->selected, 1);

  ASSERT_TRUE(screen_->Click(w, 1)) << screen_->LastRefusal();
  Settle();
  EXPECT_EQ(screen_->Window(w)->Control(1)->selected, 0);
  ASSERT_TRUE(screen_->PressKey(w, rt::KeySpace, 1));
  Settle();
  // The handler logs the variable as it stands during the event. Starting from 1, the click gives
  // 0 and Space gives 1, so each flip has reached the variable before EventAccepted is handled.
  EXPECT_THAT(log.Take(), ElementsAre("Accepted 1 0", "Accepted 1 1"));

  // Assigning the variable is not enough for the screen; Display(1) brings the new value to the
  // box.
  Call(w, [&] {
    vars[flag].SetText("0");
    rt::Display(1);
  });
  EXPECT_EQ(screen_->Window(w)->Control(1)->selected, 0);
}

}  // namespace
}  // namespace rt_ui_test
