#include "runtime/core/critical_section.h"

#include <atomic>

#include "runtime/core/runtime_thread.h"
#include "runtime/core/thread_test_support.h"

namespace {

using rt_test::Gate;
using rt_test::ThreadTest;
using namespace std::chrono_literals;

using CriticalSectionTest = ThreadTest;

// The holder may enter again (a service calling its own guarded setters);
// others are kept out until it has left as often as it entered.
TEST_F(CriticalSectionTest, ReentrantForTheHolderOnly) {
  rt::CriticalSection cs;
  Gate held, probe, released, probeAgain;
  std::atomic<bool> othersGotIn{true}, othersGotInLater{false};
  rt::Start([&] {
    rt::CriticalGuard outer(cs);
    {
      rt::CriticalGuard inner(cs);
      EXPECT_TRUE(cs.TryEnter());
      cs.Leave();
    }
    held.Open();
    probe.Wait();
    // still held once: inner and TryEnter were undone, outer is not
    released.Wait();
  });
  rt::Start([&] {
    held.Wait();
    othersGotIn = cs.TryEnter();
    if (othersGotIn) cs.Leave();
    probe.Open();
    probeAgain.Wait();
    cs.Enter();
    othersGotInLater = true;
    cs.Leave();
  });
  probe.Wait();
  EXPECT_FALSE(othersGotIn.load());
  released.Open();
  probeAgain.Open();
  ASSERT_TRUE(rt::WaitAllThreadsEnded(10s));
  EXPECT_TRUE(othersGotInLater.load());
}

TEST_F(CriticalSectionTest, SerialisesUpdates) {
  rt::CriticalSection cs;
  long total = 0;  // deliberately not atomic: the section is the only guard
  for (int i = 0; i < 4; ++i) {
    rt::Start([&] {
      for (int k = 0; k < 20000; ++k) {
        rt::CriticalGuard g(cs);
        rt::CriticalGuard again(cs);
        ++total;
      }
    });
  }
  ASSERT_TRUE(rt::WaitAllThreadsEnded(10s));
  EXPECT_EQ(total, 80000);
}

}  // namespace
