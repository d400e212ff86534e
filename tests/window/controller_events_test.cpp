// The smaller handlers: notifications, rejected input, select windows.

#include "window/controller_fixture.h"

namespace window_test {
namespace {

// Keeps what the handler was given. The fields are atomic because the handler runs on the
// controller's thread while the test reads them from its own.
class NotifiedController : public TestController {
 public:
  using TestController::TestController;
  std::atomic<int> code{0}, from{0};
  std::atomic<int64_t> parameter{0};
  kit::Severity HandleNotification(int32_t c, int32_t thread, int64_t p) override {
    code = c;
    from = thread;
    parameter = p;
    return kit::SevFatal;  // the notification ends the window
  }
};

TEST_F(ControllerTest, ANotificationReachesHandleNotificationWithItsSenderAndParameter) {
  NotifiedController ctl(log_, TestWindow(vars_));
  auto closing = Closing();
  int w = Start(ctl);
  ASSERT_NE(w, 0);
  std::atomic<int> sender{0};
  // The notification is sent from a thread of its own, so the sender's number differs from the
  // controller's and a mix-up of the two would show.
  rt::Start([&] {
    sender = rt::Thread();
    // 1 shifted left by 40 does not fit in 32 bits, so a parameter narrowed on the way would
    // arrive as a different value.
    rt::Notify(42, thread_, int64_t{1} << 40);
  });
  // The fatal answer ends the loop, so both threads finish; waiting for them makes the recorded
  // values final before they are compared.
  Finish();
  EXPECT_EQ(ctl.code, 42);
  EXPECT_EQ(ctl.from, sender.load());
  EXPECT_EQ(ctl.parameter, int64_t{1} << 40);
  EXPECT_FALSE(rt::IsOpen(w));
}

TEST_F(ControllerTest, RejectedInputBeepsAndReturnsToTheControl) {
  TestController ctl = Make();
  // Focus starts on the first entry, so finding it on the second afterwards proves that the
  // rejection moved it.
  ctl.configure = [](TestController& c) { c.FIRSTFIELD = kEntry1; };
  auto closing = Closing();
  int w = Start(ctl);
  int beeps = screen_->Beeps();
  Post(w, rt::EventRejected, kEntry2);
  EXPECT_EQ(screen_->Beeps(), beeps + 1);
  EXPECT_TRUE(screen_->Control(w, kEntry2)->focused);
}

TEST_F(ControllerTest, OpeningSelectsTheFirstField) {
  TestController ctl = Make();
  ctl.configure = [](TestController& c) { c.FIRSTFIELD = kEntry2; };
  auto closing = Closing();
  int w = Start(ctl);
  EXPECT_TRUE(screen_->Control(w, kEntry2)->focused);
}

TEST_F(ControllerTest, ASelectWindowMarksItsBrowsesAsSelecting) {
  // The change request is the counter-case: the browse is added the same way, but its selecting
  // flag must stay 0.
  for (uint8_t request : {kit::ReqSelect, kit::ReqChange}) {
    Probe browse("B", log_);
    uint8_t selecting = 0;
    TestController ctl = Make();
    ctl.REQUEST = request;
    ctl.configure = [&](TestController& c) { c.AddBrowse(browse, selecting); };
    auto closing = Closing();
    int w = Start(ctl);
    // The event is posted to show that AddBrowse also enrols the browse as a component, exactly
    // once.
    Post(w, rt::EventAccepted, kOther);
    EXPECT_EQ(selecting, request == kit::ReqSelect ? 1 : 0);
    EXPECT_EQ(Count(Lines({"B Accepted"}), "B Accepted 12"), 1) << "the browse is a component";
  }
}

TEST(WindowControllerTest, TheBaseRunsNoNumberedProcedure) {
  kit::WindowController c;
  EXPECT_EQ(c.CallProcedure(1, kit::ReqInsert), kit::RespCancelled);
}

}  // namespace
}  // namespace window_test
