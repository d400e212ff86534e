// Setup, open, loop, shutdown; response buttons and completion.

#include "window/controller_fixture.h"
#include "window/toolbar_router.h"

namespace window_test {
namespace {

using window_test::PrintTo;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(ControllerTest, ExecuteRunsTheLifeCycleInOrderAndKeepsTheWindowForShutdown) {
  Probe a("A", log_), b("B", log_);
  kit::ToolbarRouter router;
  TestController ctl = Make();
  ctl.components = {&a, &b};
  // Runs inside Setup, after the base Setup and before the window opens, so the router is attached
  // by the time the loop starts.
  ctl.configure = [&](TestController& c) { c.AttachToolbar(router); };
  // Declared after ctl and so destroyed before it: ending the window at scope exit still finds a
  // live controller. The other tests keep this order too.
  auto closing = Closing();
  int w = Start(ctl);
  ASSERT_NE(w, 0);
  // Lines empties the whole log, including the lines it filters out, so the next call sees just
  // what was logged after this point.
  EXPECT_THAT(Lines({"Setup", "OpenWindow", "A RegisterKeys", "B RegisterKeys", "FinishOpen"}),
              ElementsAre("Setup", "OpenWindow", "A RegisterKeys", "B RegisterKeys", "FinishOpen"));
  EXPECT_EQ(ctl.OPENED, 1);
  EXPECT_EQ(ctl.MYWINDOW, w);
  EXPECT_NE(router.LIST, nullptr);

  // The close request is what ends the loop. Finish then waits for the thread, so the fields below
  // are read after Execute has returned.
  ASSERT_TRUE(screen_->CloseWindow(w));
  Finish();
  // Components are shut down in the order they were added, after the
  // loop; the window was still there for the procedure's Shutdown and is
  // gone once Execute returns.
  EXPECT_THAT(Lines({"HandleCloseRequest", "Shutdown", "A Shutdown", "B Shutdown"}),
              ElementsAre("HandleCloseRequest CloseWindow", "A Shutdown", "B Shutdown", "Shutdown 0"));
  EXPECT_TRUE(ctl.openDuringShutdown);
  EXPECT_FALSE(rt::IsOpen(w));
  EXPECT_EQ(response_, kit::RespCancelled);  // nobody set a response
  EXPECT_EQ(ctl.DEAD, 1);
  EXPECT_EQ(ctl.CL, nullptr);
  EXPECT_EQ(ctl.BUTTONS, nullptr);
  EXPECT_EQ(router.LIST, nullptr);
  EXPECT_EQ(bindingsAfter_, bindingsBefore_.load()) << "the binding scope of Setup is popped";
}

TEST_F(ControllerTest, SetupGivesTheDocumentedDefaults) {
  TestController ctl = Make();
  // Set before Start, because Setup copies the request into ORIGINALREQUEST.
  ctl.REQUEST = kit::ReqChange;
  auto closing = Closing();
  Start(ctl);
  EXPECT_EQ(ctl.ORIGINALREQUEST, kit::ReqChange);
  EXPECT_EQ(static_cast<int>(ctl.INSERTACTION), 2);
  EXPECT_EQ(static_cast<int>(ctl.DELETEACTION), 2);
  EXPECT_EQ(static_cast<int>(ctl.CHANGEACTION), 2);
  EXPECT_EQ(static_cast<int>(ctl.CANCELACTION), 3);
  EXPECT_EQ(ctl.AUTOTOOLBAR, 1);
  EXPECT_EQ(ctl.AUTOREFRESH, 1);
}

TEST_F(ControllerTest, ADeadControllerNeitherRunsNorShutsDownAgain) {
  Probe a("A", log_);
  TestController ctl = Make();
  ctl.components = {&a};
  std::atomic<int> second{-1}, again{-1};
  // Runs on the controller's own thread right after the first Execute returns, when the controller
  // is already DEAD.
  afterExecute_ = [&](TestController& c) {
    second = c.Shutdown();
    again = c.Execute();  // refused by Setup, loop skipped, Shutdown refused
  };
  auto closing = Closing();
  int w = Start(ctl);
  ASSERT_TRUE(screen_->CloseWindow(w));
  Finish();
  EXPECT_EQ(second, kit::SevNotify);
  EXPECT_EQ(again, kit::RespCancelled);
  std::vector<std::string> lines = Lines({"Setup", "OpenWindow", "A Shutdown", "Shutdown"});
  // The second Setup line comes from the refused Execute: TestController logs before it asks the
  // base, which then turns the call down before any window opens.
  EXPECT_EQ(Count(lines, "Setup"), 2);
  EXPECT_EQ(Count(lines, "OpenWindow"), 1);
  EXPECT_EQ(Count(lines, "A Shutdown"), 1);
  // Count compares whole lines. The first, real Shutdown logged 0; the two refusals, one called
  // directly and one through the second Execute, logged SevNotify, which is 5.
  EXPECT_EQ(Count(lines, "Shutdown 5"), 2);
  EXPECT_TRUE(screen_->Windows().empty());
  EXPECT_EQ(bindingsAfter_, bindingsBefore_.load());
}

TEST_F(ControllerTest, ShutdownOfAControllerNeverSetUpChangesNothing) {
  TestController ctl = Make();
  std::atomic<int> r{-1}, depthBefore{-1}, depthAfter{-1};
  // Binding scopes belong to a thread, so the depth has to be measured on the thread that calls
  // Shutdown.
  rt::Start([&] {
    depthBefore = rt::ThreadBindings().Depth();
    r = ctl.Shutdown();
    depthAfter = rt::ThreadBindings().Depth();
  });
  Finish();
  EXPECT_EQ(r, kit::SevNotify);
  // The refusal must not mark the controller dead, nor pop a binding scope that no Setup has
  // pushed.
  EXPECT_EQ(ctl.DEAD, 0);
  EXPECT_EQ(depthAfter, depthBefore.load());
}

TEST_F(ControllerTest, AFailedSetupSkipsTheLoopButStillShutsDown) {
  TestController ctl = Make();
  // The failure comes after the base Setup has succeeded and before the window opens, so there is
  // a binding scope for Shutdown to pop but no window to close.
  ctl.failSetup = true;
  auto closing = Closing();
  Start(ctl);
  Finish();
  EXPECT_THAT(Lines({"Setup", "OpenWindow", "Shutdown"}), ElementsAre("Setup", "Shutdown 0"));
  EXPECT_EQ(response_, kit::RespCancelled);
  EXPECT_EQ(bindingsAfter_, bindingsBefore_.load());
}

TEST_F(ControllerTest, AWindowThatCannotOpenRunsNoLoopOnAnotherWindow) {
  rt::WindowDef broken = rt::WindowDef::Window("Broken", {0, 0, 50, 50});
  broken.Add(rt::ControlDef::Entry(1, "?X", "@s5", {0, 0, 20, 10}));
  broken.Add(rt::ControlDef::Entry(1, "?Y", "@s5", {0, 20, 20, 10}));  // a number used twice
  TestController ctl(log_, broken);
  auto closing = Closing();
  // The thread's target is another window: the controller must not take
  // over its events when its own window failed to open.
  rt::Start([&] {
    // Opened first on the same thread, so it is the window a loop without one of its own would
    // pick up.
    rt::Open(rt::WindowDef::Window("Other", {0, 0, 50, 50}));
    response_ = ctl.Execute();
  });
  Settle();
  // Had the controller looped on the other window, Execute would still be running and response_
  // would still be -1.
  EXPECT_EQ(response_, kit::RespCancelled);
  EXPECT_EQ(ctl.OPENED, 0);
  // OpenWindow is left out of the prefixes because its line is logged before the open is tried.
  // The absent FinishOpen line shows that the loop never began.
  EXPECT_THAT(Lines({"Setup", "FinishOpen", "Shutdown"}), ElementsAre("Setup", "Shutdown 0"));
}

// Buttons registered with a response close the window with it and keep
// the press from the components; a cancelling one also drops a pending
// toolbar navigation.
struct ButtonCase {
  const char* name;
  int control;
  uint8_t response;
  // What the controller leaves in the variable VCRREQUEST points to, which starts as NavNext.
  int32_t toolbarRequestAfter;
};

class ResponseButtonTest : public ControllerTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ResponseButtonTest, AResponseButtonClosesWithItsResponse) {
  const ButtonCase& bc = GetParam();
  Probe a("A", log_);
  kit::ToolbarRouter router;
  int32_t toolbarRequest = kit::NavNext;
  TestController ctl = Make();
  ctl.components = {&a};
  ctl.configure = [&](TestController& c) {
    // The controller writes through this pointer, so the local must live until Finish has
    // returned.
    c.VCRREQUEST = &toolbarRequest;
    c.AttachToolbar(router);
    c.AddResponseButton(kOk, kit::RespCompleted);
    c.AddResponseButton(kCancel, kit::RespCancelled);
  };
  auto closing = Closing();
  int w = Start(ctl);
  log_.Take();
  Post(w, rt::EventAccepted, bc.control);
  Finish();
  EXPECT_EQ(response_, bc.response);
  EXPECT_EQ(toolbarRequest, bc.toolbarRequestAfter);
  EXPECT_THAT(Lines({"A Accepted"}), IsEmpty());
  EXPECT_FALSE(rt::IsOpen(w));
}

// The completing button leaves NavNext in place for the caller to follow; the cancelling one sets
// it to 0.
INSTANTIATE_TEST_SUITE_P(Buttons, ResponseButtonTest,
                         ::testing::Values(ButtonCase{"Completed", kOk, kit::RespCompleted, kit::NavNext},
                                           ButtonCase{"Cancelled", kCancel, kit::RespCancelled, 0}),
                         CaseName<ButtonCase>);

// OKCONTROL asks for completion; how depends on the request the window
// was opened with.  Entries are checked by the runtime's accept-all pass.
struct CompletionCase {
  const char* name;
  uint8_t request;
  uint8_t batch;
  // Accepted events for the two entries together: 2 when the accept-all pass ran over both, 0 when
  // it was skipped.
  int entriesAccepted;
  int completed;
};

class CompletionTest : public ControllerTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionTest, RequestCompletionByRequest) {
  const CompletionCase& cc = GetParam();
  TestController ctl = Make();
  ctl.REQUEST = cc.request;
  ctl.configure = [&](TestController& c) {
    c.OKCONTROL = kOk;
    c.BATCHPROCESSING = cc.batch;
  };
  auto closing = Closing();
  int w = Start(ctl);
  log_.Take();
  Post(w, rt::EventAccepted, kOk);
  std::vector<std::string> lines = Lines({"HandleAccepted", "HandleCompleted"});
  // Whole-line comparison matters here: the press of OK itself logs "HandleAccepted 10", which
  // shares a prefix with entry 1 but must not be counted.
  EXPECT_EQ(Count(lines, "HandleAccepted 1") + Count(lines, "HandleAccepted 2"), cc.entriesAccepted);
  EXPECT_EQ(Count(lines, "HandleCompleted"), cc.completed);
  EXPECT_TRUE(rt::IsOpen(w)) << "completing without a file to save closes nothing";
}

// Without a request the entries go unchecked unless BATCHPROCESSING is 1. View is the one case
// that reaches HandleCompleted twice.
INSTANTIATE_TEST_SUITE_P(Requests, CompletionTest,
                         ::testing::Values(CompletionCase{"Change", kit::ReqChange, 0, 2, 1},
                                           CompletionCase{"Insert", kit::ReqInsert, 0, 2, 1},
                                           CompletionCase{"ViewPostsAndChecks", kit::ReqView, 0, 2, 2},
                                           CompletionCase{"None", kit::ReqNone, 0, 0, 1},
                                           CompletionCase{"NoneInBatch", kit::ReqNone, 1, 2, 1}),
                         CaseName<CompletionCase>);

TEST_F(ControllerTest, SaveControlTurnsTheRequestIntoASaveExceptInAView) {
  for (uint8_t request : {kit::ReqChange, kit::ReqView}) {
    SCOPED_TRACE(request);
    // A controller is dead after its Shutdown, so each request needs a new one. The pass also ends
    // its window, since Start finds windows by a caption that both passes share.
    TestController ctl = Make();
    ctl.REQUEST = request;
    ctl.configure = [](TestController& c) { c.SAVECONTROL = kOther; };
    auto closing = Closing();
    int w = Start(ctl);
    log_.Take();
    Post(w, rt::EventAccepted, kOther);
    ASSERT_TRUE(screen_->CloseWindow(w));
    Finish();
    std::vector<std::string> lines = Lines({"HandleCompleted"});
    if (request == kit::ReqView) {
      EXPECT_EQ(ctl.REQUEST, kit::ReqView);
      EXPECT_TRUE(lines.empty());
    } else {
      // No PRIMARY is set, so nothing is saved and ReqSave stays visible. After a successful save
      // on a real update form REQUEST is back at ReqChange.
      EXPECT_EQ(ctl.REQUEST, kit::ReqSave);
      EXPECT_EQ(ctl.BEFORESAVEREQUEST, kit::ReqChange);
      EXPECT_EQ(Count(lines, "HandleCompleted"), 1);
    }
  }
}

}  // namespace
}  // namespace window_test
