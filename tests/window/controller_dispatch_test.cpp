// How one event travels: the controller's own handlers, then the
// components in the order they were added, the first non-zero answer
// ending the walk and steering the event loop.

#include "window/controller_fixture.h"

namespace window_test {
namespace {

using window_test::PrintTo;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(ControllerTest, OwnHandlersThenComponentsInOrderAndTheFirstNonZeroStops) {
  Probe a("A", log_), b("B", log_), c("C", log_);
  b.onEvent = [] {
    return rt::CurrentEvent() == rt::EventAccepted && rt::Field() == kOk ? kit::SevNotify : kit::SevBenign;
  };
  b.needsRefresh = 1;
  TestController ctl = Make();
  ctl.components = {&a, &b, &c};
  auto closing = Closing();
  int w = Start(ctl);
  ASSERT_NE(w, 0);
  log_.Take();

  // B consumes the event: C never sees it, and nobody is asked whether it
  // needs a refresh.
  Post(w, rt::EventAccepted, kOk);
  EXPECT_THAT(Lines({"Handle", "A ", "B ", "C ", "Refresh"}),
              ElementsAre("HandleAccepted 10", "HandleFieldEvent Accepted 10", "A Accepted 10",
                          "B Accepted 10"));

  // Everyone sees it; B's wish for a refresh ends the questions, and the
  // refresh reaches every component before any redisplays.
  Post(w, rt::EventAccepted, kOther);
  EXPECT_THAT(Lines({"Handle", "A ", "B ", "C ", "Refresh"}),
              ElementsAre("HandleAccepted 12", "HandleFieldEvent Accepted 12", "A Accepted 12",
                          "B Accepted 12", "C Accepted 12", "A NeedsRefresh", "B NeedsRefresh",
                          "Refresh 0", "A Refresh 0", "B Refresh 0", "C Refresh 0",
                          "A RefreshDisplay", "B RefreshDisplay", "C RefreshDisplay"));
}

TEST_F(ControllerTest, AnOwnHandlersAnswerHidesTheEventFromFieldHandlerAndComponents) {
  Probe a("A", log_);
  TestController ctl = Make();
  ctl.components = {&a};
  ctl.acceptedResult[kOther] = kit::SevNotify;
  ctl.overrideCloseRequest = true;
  ctl.closeRequestResult = kit::SevNotify;
  auto closing = Closing();
  int w = Start(ctl);
  log_.Take();

  Post(w, rt::EventAccepted, kOther);
  EXPECT_THAT(Lines({"Handle", "A "}), ElementsAre("HandleAccepted 12"));

  // A window event answered by the window handler goes no further either,
  // and a consumed close request leaves the window open.
  ASSERT_TRUE(screen_->CloseWindow(w));
  Settle();
  EXPECT_THAT(Lines({"Handle", "A "}), ElementsAre("HandleCloseRequest CloseWindow"));
  EXPECT_TRUE(rt::IsOpen(w));
  ctl.overrideCloseRequest = false;
}

TEST_F(ControllerTest, WithoutAutoRefreshNoComponentIsAskedAboutARefresh) {
  Probe a("A", log_);
  a.needsRefresh = 1;
  TestController ctl = Make();
  ctl.components = {&a};
  ctl.configure = [](TestController& c) { c.AUTOREFRESH = 0; };
  auto closing = Closing();
  int w = Start(ctl);
  Post(w, rt::EventAccepted, kOther);
  EXPECT_THAT(Lines({"A NeedsRefresh"}), IsEmpty());
}

// A component's answer to the close request (or to an accepted button)
// decides whether the window goes.
struct Steering {
  const char* name;
  bool close;            // the user closes the window; else presses Other
  kit::Severity answer;  // the component's answer to that event
  bool staysOpen;
};

class SteeringTest : public ControllerTest, public ::testing::WithParamInterface<Steering> {};

TEST_P(SteeringTest, HandlerResultSteersTheLoop) {
  const Steering& s = GetParam();
  Probe a("A", log_);
  const int event = s.close ? rt::EventCloseWindow : rt::EventAccepted;
  a.onEvent = [event, answer = s.answer] {
    return rt::CurrentEvent() == event ? answer : kit::SevBenign;
  };
  TestController ctl = Make();
  ctl.components = {&a};
  auto closing = Closing();
  int w = Start(ctl);
  if (s.close) {
    ASSERT_TRUE(screen_->CloseWindow(w));
    Settle();
  } else {
    Post(w, rt::EventAccepted, kOther);
  }
  EXPECT_EQ(rt::IsOpen(w), s.staysOpen);
  EXPECT_EQ(response_ == -1, s.staysOpen) << "Execute returns once the loop has ended";
  a.answering = false;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SteeringTest,
    ::testing::Values(Steering{"CloseDefault", true, kit::SevBenign, false},
                      Steering{"CloseConsumed", true, kit::SevNotify, true},
                      Steering{"CloseLeaves", true, kit::SevFatal, false},
                      Steering{"CloseOtherValueActsLikeDefault", true, kit::SevProgram, false},
                      Steering{"AcceptedLeaves", false, kit::SevFatal, false},
                      Steering{"AcceptedConsumed", false, kit::SevNotify, true},
                      Steering{"AcceptedDefault", false, kit::SevBenign, true}),
    CaseName<Steering>);

// EventCloseDown (the frame closing) is a close request like any other.
class CloseRequestTest : public ControllerTest, public ::testing::WithParamInterface<int> {};

TEST_P(CloseRequestTest, CloseEventsGoToHandleCloseRequestAndCloseTheWindow) {
  TestController ctl = Make();
  auto closing = Closing();
  int w = Start(ctl);
  log_.Take();
  Post(w, GetParam());
  Finish();
  std::vector<std::string> lines = Lines({"HandleCloseRequest"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "HandleCloseRequest " + rt_ui_test::EventName(GetParam()));
  EXPECT_FALSE(rt::IsOpen(w));
  EXPECT_EQ(response_, kit::RespCancelled);
}

INSTANTIATE_TEST_SUITE_P(Events, CloseRequestTest,
                         ::testing::Values(rt::EventCloseWindow, rt::EventCloseDown),
                         [](const auto& info) { return rt_ui_test::EventName(info.param); });

TEST_F(ControllerTest, ARightClickLeftPendingIsForgottenBySetup) {
  TestController ctl = Make();
  std::atomic<int> keyBefore{-1}, keyInSetup{-1};
  ctl.configure = [&](TestController&) { keyInSetup = rt::KeyCode(); };
  auto closing = Closing();
  rt::Start([&] {
    rt::SetKeyCode(rt::KeyMouseRight);
    keyBefore = rt::KeyCode();
    ctl.Execute();
  });
  Settle();
  EXPECT_EQ(keyBefore, rt::KeyMouseRight);
  EXPECT_EQ(keyInSetup, 0);
}

}  // namespace
}  // namespace window_test
