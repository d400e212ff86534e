/*
 * Checks how runtime threads are started, numbered, counted and waited for. Start returns a
 * positive number for the new thread, or 0 when it refuses, and rt::Thread gives the same number
 * inside that thread. Bodies write their findings into atomics of the test, so each test waits for
 * all threads to end before it reads them or lets them go out of scope.
 */
#include "runtime/core/runtime_thread.h"

#include <pthread.h>

#include <atomic>
#include <set>

#include "runtime/core/error_state.h"
#include "runtime/core/event_queue.h"
#include "runtime/core/thread_test_support.h"

namespace {

using rt_test::Gate;
using rt_test::ThreadTest;

using RuntimeThreadTest = ThreadTest;

// Asks the system for the real size of the calling thread's stack. On failure it returns 0, which
// is below every expected minimum and so fails the test.
std::size_t OwnStackSize() {
  pthread_attr_t attr;
  std::size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

// A requested size is a minimum, and never less than the runtime's floor.
TEST_F(RuntimeThreadTest, StackIsAtLeastTheRequestAndTheFloor) {
  struct Case {
    std::size_t requested;
    std::size_t atLeast;
  };
  const Case cases[] = {
      {0, rt::kMinimumStackSize},
      {25000, rt::kMinimumStackSize},
      {rt::kMinimumStackSize + 12345, rt::kMinimumStackSize + 12345},
      {std::size_t{32} << 20, std::size_t{32} << 20},
  };
  // The floor itself must be at least 1 MiB, or the cases measured against it would prove little.
  static_assert(rt::kMinimumStackSize >= (std::size_t{1} << 20));
  for (const Case& c : cases) {
    std::atomic<std::size_t> seen{0};
    ASSERT_NE(rt::Start([&] { seen = OwnStackSize(); }, c.requested), 0);
    ASSERT_TRUE(rt::WaitAllThreadsEnded(std::chrono::seconds(10)));
    // At least, not equal, because the system may round up a size such as the floor plus 12345,
    // which is no whole number of pages.
    EXPECT_GE(seen.load(), c.atLeast) << "requested " << c.requested;
  }
}

TEST_F(RuntimeThreadTest, NumbersAreFreshAndKnownInsideTheThread) {
  EXPECT_EQ(rt::Thread(), 0) << "the test's own thread is not a runtime thread";
  // Kept across the rounds, so the twelve numbers are compared with each other and not just within
  // one group of four.
  std::set<int> numbers;
  for (int round = 0; round < 3; ++round) {
    // Holds the four threads in their bodies, so that none can end before the checks for living
    // threads have been made.
    Gate go;
    int ids[4];
    std::atomic<int> inside[4];
    for (int i = 0; i < 4; ++i) {
      ids[i] = rt::Start([&, i] {
        go.Wait();
        inside[i] = rt::Thread();
      });
      ASSERT_GT(ids[i], 0);
      EXPECT_TRUE(rt::ThreadAlive(ids[i]));
    }
    EXPECT_GE(rt::LiveThreadCount(), 4);
    go.Open();
    ASSERT_TRUE(rt::WaitAllThreadsEnded(std::chrono::seconds(10)));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(inside[i].load(), ids[i]);
      EXPECT_FALSE(rt::ThreadAlive(ids[i]));
      // The insert fails if the number is already in the set, which would mean an ended thread's
      // number was given out again.
      EXPECT_TRUE(numbers.insert(ids[i]).second) << "number " << ids[i] << " reused";
    }
  }
  EXPECT_EQ(rt::LiveThreadCount(), 0);
}

TEST_F(RuntimeThreadTest, ThreadsStartThreads) {
  std::atomic<int> child{0}, parent{0};
  rt::Start([&] {
    parent = rt::Thread();
    child = rt::Start([] {});
  });
  ASSERT_TRUE(rt::WaitAllThreadsEnded(std::chrono::seconds(10)));
  // Numbers grow, so the child's is higher than its parent's. A failed inner Start would leave 0
  // and fail here too.
  EXPECT_GT(child.load(), parent.load());
}

TEST_F(RuntimeThreadTest, BadCallsFailClearly) {
  EXPECT_EQ(rt::Start(nullptr), 0);
  EXPECT_EQ(rt::ErrorCodeNow(), rt::ErrBadParameter);

  // Waiting for every thread from inside one would wait for itself.
  std::atomic<bool> refused{false};
  rt::Start([&] { refused = !rt::WaitAllThreadsEnded(std::chrono::seconds(1)); });
  // This wait can only succeed if the inner call came back and let its thread end.
  ASSERT_TRUE(rt::WaitAllThreadsEnded(std::chrono::seconds(10)));
  EXPECT_TRUE(refused.load());
}

}  // namespace
