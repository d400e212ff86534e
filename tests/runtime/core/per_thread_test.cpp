/*
 * Checks that a PerThread object gives each thread an instance of its own, made on first use and
 * undone when that thread ends. The objects are globals shared by the tests, while the values
 * behind them belong to the threads. Destructors and end hooks report to a log under their
 * thread's number, which is read only after the threads have ended.
 */
#include "runtime/core/per_thread.h"

#include <atomic>
#include <thread>

#include "runtime/core/runtime_thread.h"
#include "runtime/core/thread_test_support.h"

namespace {

using rt_test::Gate;
using rt_test::ThreadTest;
using rt_test::Trace;
using namespace std::chrono_literals;

using PerThreadTest = ThreadTest;

Trace trace;

struct Noisy {
  // A "?" in the log would show an instance that was made but never named.
  std::string name = "?";
  ~Noisy() { trace.Add("t" + std::to_string(rt::Thread()) + ":~" + name); }
};

rt::PerThread<int> counter;
rt::PerThread<Noisy> first, second, third;

TEST_F(PerThreadTest, EachThreadHasItsOwnInstance) {
  Gate go;
  std::atomic<int> values[3];
  for (int i = 0; i < 3; ++i) {
    rt::Start([&, i] {
      go.Wait();
      // Thread i adds i + 1 times, so the results are 1, 2 and 3. A counter shared by the threads
      // would reach 6 in one of them.
      for (int k = 0; k <= i; ++k) ++*counter;
      values[i] = counter.Get();
    });
  }
  go.Open();
  ASSERT_TRUE(rt::WaitAllThreadsEnded(10s));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(values[i].load(), i + 1);
}

// Instances and end hooks are undone newest first, whatever order the
// PerThread objects were declared in; Reset drops one early.
TEST_F(PerThreadTest, UndoneNewestFirstAtThreadEnd) {
  int t = rt::Start([] {
    // The order of first use is third, hook, first, second, which differs from the declaration
    // order and so shows which of the two counts.
    third->name = "third";
    rt::OnThreadEnd([] { trace.Add("t" + std::to_string(rt::Thread()) + ":hook"); });
    first->name = "first";
    second->name = "second";
    // Find only looks and makes nothing, so it can show that Reset left no instance. The arrow
    // below then makes a new one, which takes its place as the newest.
    EXPECT_NE(second.Find(), nullptr);
    second.Reset();
    EXPECT_EQ(second.Find(), nullptr);
    second->name = "second again";
  });
  ASSERT_TRUE(rt::WaitAllThreadsEnded(10s));
  EXPECT_EQ(trace.With("t" + std::to_string(t) + ":"),
            (std::vector<std::string>{"~second", "~second again", "~first", "hook", "~third"}));
}

TEST(PerThreadOutside, ThreadsTheRuntimeDidNotStartAlsoGetInstances) {
  std::thread plain([] {
    *counter = 7;
    EXPECT_EQ(counter.Get(), 7);
  });
  plain.join();
  // This thread has never used counter itself, so there is nothing to find.
  EXPECT_EQ(counter.Find(), nullptr) << "the plain thread's instance is not this thread's";
}

}  // namespace
