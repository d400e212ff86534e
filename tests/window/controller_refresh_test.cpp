// When the controller refreshes its components, and how hard.

#include "window/controller_fixture.h"

namespace window_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(ControllerTest, TheFirstSizedOnlyCountsLaterOnesRefreshAndEveryOneAsksForAResize) {
  Probe a("A", log_);
  TestController ctl = Make();
  ctl.components = {&a};
  auto closing = Closing();
  int w = Start(ctl);
  // Opening: FinishOpen refreshes; the opening's EventSized does not (a
  // refresh for a window event comes before the components see it); the
  // window then gains focus, which refreshes.
  EXPECT_THAT(Lines({"FinishOpen", "Refresh ", "A Sized", "A GainFocus", "A 0x3FF"}),
              ElementsAre("FinishOpen", "Refresh 0", "A Sized", "Refresh 0", "A GainFocus", "A 0x3FF"));
  EXPECT_EQ(ctl.INITED, 3);

  Post(w, rt::EventSized);
  EXPECT_THAT(Lines({"Refresh ", "A Sized", "A 0x3FF"}), ElementsAre("Refresh 0", "A Sized", "A 0x3FF"));
}

TEST_F(ControllerTest, GainingFocusBeforeTheOpeningEventFinishesTheOpenOnce) {
  TestController ctl = Make();
  ctl.configure = [](TestController&) { rt::Post(rt::EventGainFocus); };
  auto closing = Closing();
  int w = Start(ctl);
  ASSERT_NE(w, 0);
  std::vector<std::string> lines = Lines({"FinishOpen"});
  EXPECT_EQ(Count(lines, "FinishOpen"), 1);
  // Once open, gaining focus only refreshes.
  Post(w, rt::EventGainFocus);
  EXPECT_THAT(Lines({"FinishOpen", "Refresh"}), ElementsAre("Refresh 0"));
}

// Losing focus with RESETONGAINFOCUS set makes the next refresh a forced
// one; without it the refresh on regaining focus is an ordinary one.
class ResetOnGainFocusTest : public ControllerTest, public ::testing::WithParamInterface<int> {};

TEST_P(ResetOnGainFocusTest, RegainingFocusRefreshes) {
  Probe a("A", log_);
  TestController ctl = Make();
  ctl.components = {&a};
  ctl.configure = [](TestController& c) { c.RESETONGAINFOCUS = static_cast<uint8_t>(GetParam()); };
  auto closing = Closing();
  int w = Start(ctl);
  log_.Take();
  Post(w, rt::EventLoseFocus);
  Post(w, rt::EventGainFocus);
  EXPECT_THAT(Lines({"Refresh", "A Refresh "}),
              ElementsAre("Refresh 0", "A Refresh " + std::to_string(GetParam())));
  // The forcing is used up by that refresh.
  Post(w, rt::EventGainFocus);
  EXPECT_THAT(Lines({"A Refresh "}), ElementsAre("A Refresh 0"));
}

INSTANTIATE_TEST_SUITE_P(Flag, ResetOnGainFocusTest, ::testing::Values(0, 1));

TEST_F(ControllerTest, NoRefreshReachesTheComponentsWhileTheRuntimeChecksEveryEntry) {
  Probe a("A", log_);
  a.needsRefresh = 1;
  TestController ctl = Make();
  ctl.REQUEST = kit::ReqChange;
  ctl.components = {&a};
  ctl.configure = [](TestController& c) { c.OKCONTROL = kOk; };
  auto closing = Closing();
  int w = Start(ctl);
  log_.Take();
  Post(w, rt::EventAccepted, kOk);
  // The accept-all pass starts with the OK button's event: every refresh
  // asked for until it has ended must leave the screen alone.  (With no
  // file to save, completion stops at the controller.)
  EXPECT_THAT(Lines({"A Accepted", "A Completed", "A Refresh "}),
              ElementsAre("A Accepted 10", "A Accepted 1", "A Accepted 2"));
  Post(w, rt::EventAccepted, kOther);
  EXPECT_THAT(Lines({"A Accepted", "A Refresh "}), ElementsAre("A Accepted 12", "A Refresh 0"));
}

TEST_F(ControllerTest, AWindowWithoutComponentsRefreshesOnlyItsScreen) {
  vars_[1].SetText("before");
  TestController ctl = Make();
  auto closing = Closing();
  int w = Start(ctl);
  EXPECT_THAT(screen_->Control(w, kEntry1)->text, ::testing::StartsWith("before"));
  vars_[1].SetText("after");
  Post(w, rt::EventGainFocus);  // Refresh(0): nothing to ask, the controls redisplay
  EXPECT_THAT(screen_->Control(w, kEntry1)->text, ::testing::StartsWith("after"));
  ASSERT_TRUE(screen_->CloseWindow(w));
  Finish();
  EXPECT_EQ(response_, kit::RespCancelled);
}

TEST_F(ControllerTest, UpdateComponentsAsksEveryComponentInOrder) {
  Probe a("A", log_), b("B", log_);
  TestController ctl = Make();
  ctl.components = {&a, &b};
  ctl.configure = [](TestController& c) { c.UpdateComponents(); };
  auto closing = Closing();
  Start(ctl);
  EXPECT_THAT(Lines({"A UpdateRecord", "B UpdateRecord"}), ElementsAre("A UpdateRecord", "B UpdateRecord"));
}

TEST_F(ControllerTest, ARemovedComponentSeesNothingMoreAndIsNotShutDown) {
  Probe a("A", log_), b("B", log_), c("C", log_);
  TestController ctl = Make();
  ctl.components = {&a, &b, &c};
  ctl.configure = [&](TestController& t) { t.RemoveComponent(b); };
  auto closing = Closing();
  int w = Start(ctl);
  log_.Take();
  Post(w, rt::EventAccepted, kOther);
  EXPECT_THAT(Lines({"A Accepted", "B ", "C Accepted"}), ElementsAre("A Accepted 12", "C Accepted 12"));
  ASSERT_TRUE(screen_->CloseWindow(w));
  Finish();
  EXPECT_THAT(Lines({"A Shutdown", "B Shutdown", "C Shutdown"}), ElementsAre("A Shutdown", "C Shutdown"));
}

}  // namespace
}  // namespace window_test
