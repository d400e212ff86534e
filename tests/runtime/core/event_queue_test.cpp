/*
 * Drives the runtime's event queues: who may post, what an event carries and in which order events
 * come out. Workers started with rt::Start take events from their own queue, while the test's
 * thread or another worker posts to them by thread number. Gates hold a worker back until its
 * queue is filled, and results kept in plain variables are read after WaitAllThreadsEnded.
 */
#include "runtime/core/event_queue.h"

#include <atomic>
#include <vector>

#include "runtime/core/error_state.h"
#include "runtime/core/per_thread.h"
#include "runtime/core/thread_test_support.h"

namespace {

using rt_test::Gate;
using rt_test::ThreadTest;
using namespace std::chrono_literals;

using EventQueueTest = ThreadTest;

constexpr int kNotify = 0x20A;
constexpr int kQuit = 0x202;

// A thread that records every event until kQuit.
struct Recorder {
  // Written by the recording thread without a lock, so a test may read it only once that thread
  // has ended.
  std::vector<rt::Event> seen;
  int number = 0;
  void Start(Gate* before = nullptr) {
    number = rt::Start([this, before] {
      if (before) before->Wait();
      for (;;) {
        rt::Event e = rt::WaitEvent();
        // The quitting event ends the loop before it is recorded, so seen holds just the events
        // under test.
        if (e.event == kQuit) return;
        seen.push_back(e);
      }
    });
  }
};

TEST_F(EventQueueTest, PostCarriesEveryFieldInOrder) {
  Recorder r;
  r.Start();
  for (int i = 1; i <= 50; ++i) {
    rt::Event e;
    e.event = kNotify;
    e.control = i;
    e.window = 7;
    e.code = 100 + i;
    // The shift binds tighter than the "|", so this is bit 40 with i in the low bits, a value that
    // 32 bits could not hold.
    e.parameter = std::int64_t{1} << 40 | i;
    e.keyCode = 0x10D;
    e.keyChar = 'x';
    e.payload = std::make_shared<int>(i);
    e.fromThread = 99;  // PostEvent fills this in itself
    ASSERT_TRUE(rt::PostEvent(r.number, e));
  }
  rt::PostEvent(r.number, rt::Event{kQuit});
  ASSERT_TRUE(rt::WaitAllThreadsEnded(10s));
  ASSERT_EQ(r.seen.size(), 50u);
  for (int i = 1; i <= 50; ++i) {
    const rt::Event& e = r.seen[i - 1];
    EXPECT_EQ(e.control, i);
    EXPECT_EQ(e.code, 100 + i);
    EXPECT_EQ(e.parameter, std::int64_t{1} << 40 | i);
    EXPECT_EQ(e.window, 7);
    EXPECT_EQ(e.keyCode, 0x10D);
    EXPECT_EQ(e.keyChar, 'x');
    EXPECT_EQ(e.fromThread, 0) << "posted from outside the runtime";
    EXPECT_EQ(*std::static_pointer_cast<int>(e.payload), i);
  }
}

// Notifications between runtime threads name their sender, and a thread
// may post to itself.
TEST_F(EventQueueTest, ThreadsPostToEachOtherAndThemselves) {
  Recorder r;
  r.Start();
  std::atomic<int> sender{0};
  std::atomic<int> selfCode{0};
  rt::Start([&] {
    sender = rt::Thread();
    rt::Event self{kNotify};
    self.code = 42;
    rt::PostEvent(rt::Thread(), self);
    // The event to itself is already queued, so this wait returns it at once.
    selfCode = rt::WaitEvent().code;
    rt::Event n{kNotify};
    n.code = 5;
    n.parameter = -3;
    rt::PostEvent(r.number, n);
    rt::PostEvent(r.number, rt::Event{kQuit});
  });
  ASSERT_TRUE(rt::WaitAllThreadsEnded(10s));
  EXPECT_EQ(selfCode.load(), 42);
  ASSERT_EQ(r.seen.size(), 1u);
  EXPECT_EQ(r.seen[0].fromThread, sender.load());
  EXPECT_EQ(r.seen[0].code, 5);
  EXPECT_EQ(r.seen[0].parameter, -3);
}

TEST_F(EventQueueTest, PostToAThreadThatIsNotRunningIsDropped) {
  int ended = rt::Start([] {});
  ASSERT_TRUE(rt::WaitAllThreadsEnded(10s));
  for (int thread : {ended, 0, -1, 1 << 30}) {
    // Clears the error of the round before, so that the check below sees one set by this post.
    rt::ClearError();
    EXPECT_FALSE(rt::PostEvent(thread, rt::Event{kNotify})) << thread;
    EXPECT_NE(rt::ErrorCodeNow(), 0) << thread;
    EXPECT_FALSE(rt::Wake(thread)) << thread;
  }

  // Once a thread's procedure has returned, its queue takes nothing more,
  // though its end handlers still run.
  std::atomic<bool> acceptedLate{true};
  Gate ending;
  int t = rt::Start([&] {
    rt::OnThreadEnd([&] {
      // acceptedLate starts as true, so false can only come from this refused post.
      acceptedLate = rt::PostEvent(rt::Thread(), rt::Event{kNotify});
      ending.Open();
    });
  });
  ending.Wait();
  EXPECT_FALSE(acceptedLate.load());
  EXPECT_FALSE(rt::PostEvent(t, rt::Event{kNotify}));
}

TEST_F(EventQueueTest, WakeComesOnceAndFirst) {
  Gate go;
  std::vector<int> got;
  bool timedOut = false;
  int t = rt::Start([&] {
    go.Wait();
    // The wake comes out as event 0, ahead of the kNotify posted earlier, and three wakes give
    // just one. The third wait therefore finds nothing and times out.
    got.push_back(rt::WaitEvent().event);
    got.push_back(rt::WaitEvent().event);
    rt::Event e;
    timedOut = !rt::WaitEventFor(e, 20ms);
  });
  rt::PostEvent(t, rt::Event{kNotify});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(rt::Wake(t));
  go.Open();
  ASSERT_TRUE(rt::WaitAllThreadsEnded(10s));
  EXPECT_EQ(got, (std::vector<int>{0, kNotify}));
  EXPECT_TRUE(timedOut);
}

TEST_F(EventQueueTest, TryTakeAndPendingCount) {
  Gate posted;
  int pending = -1;
  std::vector<int> taken;
  int t = rt::Start([&] {
    posted.Wait();
    pending = rt::PendingEvents();
    rt::Event e;
    while (rt::TryTakeEvent(e)) taken.push_back(e.control);
  });
  for (int i = 1; i <= 3; ++i) rt::PostEvent(t, rt::Event{kNotify, i});
  posted.Open();
  ASSERT_TRUE(rt::WaitAllThreadsEnded(10s));
  EXPECT_EQ(pending, 3);
  EXPECT_EQ(taken, (std::vector<int>{1, 2, 3}));
}

TEST(EventQueueOutside, OnlyRuntimeThreadsHaveAQueue) {
  rt::ClearError();
  // Without a queue the call does not block: it returns event 0 and sets an error.
  EXPECT_EQ(rt::WaitEvent().event, 0);
  EXPECT_NE(rt::ErrorCodeNow(), 0);
  rt::Event e;
  EXPECT_FALSE(rt::TryTakeEvent(e));
  EXPECT_FALSE(rt::WaitEventFor(e, 1ms));
  EXPECT_EQ(rt::PendingEvents(), 0);
}

}  // namespace
