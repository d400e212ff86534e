#include "runtime/core/idle.h"

#include <atomic>
#include <thread>

#include "runtime/core/event_queue.h"
#include "runtime/core/thread_test_support.h"

namespace {

using rt_test::Gate;
using rt_test::ThreadTest;
using namespace std::chrono_literals;

using IdleTest = ThreadTest;

constexpr int kBall = 0x20A;
constexpr int kQuit = 0x202;

// Three threads pass a ball round a ring; each hop does a little work after
// taking the ball and before passing it on, so there are moments when every
// queue is empty yet one thread is busy.  Idle may only be reported once the
// last hop is done.
TEST_F(IdleTest, PingPongIsIdleOnlyWhenEveryThreadWaits) {
  constexpr int kThreads = 3;
  std::atomic<int> hops{0};
  std::atomic<int> ring[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    ring[i] = rt::Start([&, i] {
      for (;;) {
        rt::Event e = rt::WaitEvent();
        if (e.event == kQuit) return;
        if (e.event != kBall) continue;
        ++hops;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (e.parameter > 1) {
          e.parameter -= 1;
          rt::PostEvent(ring[(i + 1) % kThreads], e);
        }
      }
    });
  }
  ASSERT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport();

  int expected = 0;
  for (int round : {1, 2, 30, 200}) {
    rt::Event ball{kBall};
    ball.parameter = round;
    ASSERT_TRUE(rt::PostEvent(ring[round % kThreads], ball));
    EXPECT_FALSE(rt::IsIdleNow()) << "a posted event must end idleness at once";
    ASSERT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport();
    expected += round;
    EXPECT_EQ(hops.load(), expected) << "idle reported while the ball was still moving";
  }
  for (int i = 0; i < kThreads; ++i) rt::PostEvent(ring[i], rt::Event{kQuit});
}

// The mark of a settled program stays good while nothing happens, and any
// event, even one long since handled, spoils it: a scripted user may skip
// settling only when the program has truly not stirred.
TEST_F(IdleTest, TheSettledMarkHoldsUntilAnythingHappens) {
  std::atomic<int> taken{0};
  const int t = rt::Start([&] {
    for (;;) {
      rt::Event e = rt::WaitEvent();
      if (e.event == kQuit) return;
      ++taken;
    }
  });
  std::uint64_t mark = 0;
  ASSERT_TRUE(rt::WaitUntilIdle(10s, 10ms, &mark)) << rt::BusyReport();
  EXPECT_TRUE(rt::IdleSince(mark));
  EXPECT_TRUE(rt::IdleSince(mark)) << "looking moves nothing";

  ASSERT_TRUE(rt::PostEvent(t, rt::Event{kBall}));
  EXPECT_FALSE(rt::IdleSince(mark)) << "a posted event spoils the mark at once";
  ASSERT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport();
  EXPECT_EQ(taken.load(), 1);
  EXPECT_FALSE(rt::IdleSince(mark)) << "idle again, but something happened since the mark";

  std::uint64_t again = 0;
  ASSERT_TRUE(rt::WaitUntilIdle(10s, 10ms, &again));
  EXPECT_NE(again, mark);
  EXPECT_TRUE(rt::IdleSince(again));
  EXPECT_EQ(again, rt::IdleGeneration());
  rt::PostEvent(t, rt::Event{kQuit});
}

TEST_F(IdleTest, AThreadBeingStartedOrRunningIsBusy) {
  Gate release;
  int t = rt::Start([&] {
    release.Wait();
    rt::WaitEvent();
  });
  EXPECT_FALSE(rt::IsIdleNow());
  EXPECT_FALSE(rt::WaitUntilIdle(30ms));
  EXPECT_NE(rt::BusyReport().find("thread " + std::to_string(t) + ": running"),
            std::string::npos)
      << rt::BusyReport();
  release.Open();
  EXPECT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport();
  EXPECT_EQ(rt::BusyReport(), "");
  rt::PostEvent(t, rt::Event{kQuit});
}

// A thread in a modal wait counts as idle even with events queued behind it.
TEST_F(IdleTest, IdleScopeCountsAsIdle) {
  Gate answer, inModal;
  std::atomic<int> after{0};
  int t = rt::Start([&] {
    {
      rt::IdleScope modal;
      rt::IdleScope nested;
      inModal.Open();
      answer.Wait();
    }
    after = rt::WaitEvent().event;
  });
  inModal.Wait();
  rt::PostEvent(t, rt::Event{kBall});
  EXPECT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport();
  answer.Open();
  ASSERT_TRUE(rt::WaitAllThreadsEnded(10s));
  EXPECT_EQ(after.load(), kBall);
}

// Answering a modal request ends idleness before the waiter wakes.
TEST_F(IdleTest, ModalAnswerEndsIdlenessAtOnce) {
  rt::ModalAnswer<int> button;
  std::atomic<int> chosen{0};
  int t = rt::Start([&] {
    chosen = button.Get();
    std::this_thread::sleep_for(5ms);  // acting on the answer
    rt::WaitEvent();
  });
  ASSERT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport();
  button.Set(4);
  button.Set(2);  // too late: ignored
  EXPECT_FALSE(rt::IsIdleNow());
  ASSERT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport();
  EXPECT_EQ(chosen.load(), 4);
  rt::PostEvent(t, rt::Event{kQuit});

  rt::ModalAnswer<int> never;
  int got = -1;
  EXPECT_FALSE(never.GetFor(got, 5ms));
  EXPECT_EQ(got, -1);
}

// The answered thread itself is busy from the answer on, before it has
// woken: a presenter asking whether that one thread has settled (to send
// it the next key typed ahead) must not take a thread slow to wake for
// one that has done its work.
TEST_F(IdleTest, AnAnsweredThreadIsBusyBeforeItWakes) {
  for (int round = 0; round < 20; ++round) {
    rt::ModalAnswer<int> button;
    Gate acted;
    int t = rt::Start([&] {
      button.Get();
      acted.Wait();
    });
    ASSERT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport();
    ASSERT_TRUE(rt::IsThreadIdleNow(t));
    button.Set(1);
    EXPECT_FALSE(rt::IsThreadIdleNow(t)) << "round " << round;
    EXPECT_FALSE(rt::IsThreadSettled(t, 0ms)) << "round " << round;
    acted.Open();
    ASSERT_TRUE(rt::WaitAllThreadsEnded(10s));
  }
}

TEST_F(IdleTest, OutsidePartiesHoldTheProgramBusy) {
  int t = rt::Start([] { rt::WaitEvent(); });
  ASSERT_TRUE(rt::WaitUntilIdle(10s));
  {
    rt::BusyScope inputInHand;
    rt::HoldBusy();
    EXPECT_FALSE(rt::IsIdleNow());
    rt::ReleaseBusy();
    EXPECT_FALSE(rt::WaitUntilIdle(20ms));
    EXPECT_NE(rt::BusyReport().find("outside"), std::string::npos);
  }
  EXPECT_TRUE(rt::WaitUntilIdle(10s));
  rt::PostEvent(t, rt::Event{kQuit});
}

// A runtime thread asking is itself busy, so it can never see idleness.
TEST_F(IdleTest, RuntimeThreadNeverSeesItselfIdle) {
  std::atomic<bool> sawIdle{true};
  rt::Start([&] { sawIdle = rt::WaitUntilIdle(20ms); });
  ASSERT_TRUE(rt::WaitAllThreadsEnded(10s));
  EXPECT_FALSE(sawIdle.load());
}

}  // namespace
