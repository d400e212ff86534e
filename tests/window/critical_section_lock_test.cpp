// The locking helpers of the shared services: a scope holds its section
// until it leaves on whatever path, and the holder may enter again.

#include "window/sync/critical_section_lock.h"

#include <gtest/gtest.h>

#include <future>

namespace kit {
namespace {

// Whether a thread other than the caller could take the section now.
bool FreeForOthers(CriticalSectionLock& lock) {
  return std::async(std::launch::async, [&] {
           if (!lock.Handle().TryEnter()) return false;
           lock.Handle().Leave();
           return true;
         }).get();
}

TEST(CriticalScopeTest, HoldsTheSectionUntilItLeavesOnAnyPath) {
  CriticalSectionLock lock;
  auto guarded = [&](bool early) {
    CriticalScope scope(lock);
    EXPECT_FALSE(FreeForOthers(lock));
    if (early) return 1;
    return 2;
  };
  EXPECT_EQ(guarded(true), 1);
  EXPECT_TRUE(FreeForOthers(lock));
  EXPECT_EQ(guarded(false), 2);
  EXPECT_TRUE(FreeForOthers(lock));
}

TEST(CriticalScopeTest, AcquireLeavesTheSectionHeldBefore) {
  CriticalSectionLock first, second;
  CriticalScope scope;
  scope.Leave();  // nothing held: nothing to leave
  scope.Acquire(&first);
  scope.Acquire(&second);
  EXPECT_TRUE(FreeForOthers(first));
  EXPECT_FALSE(FreeForOthers(second));
  scope.Acquire(nullptr);
  EXPECT_TRUE(FreeForOthers(second));
  scope.Leave();
  EXPECT_TRUE(FreeForOthers(second));
}

TEST(CriticalScopeTest, TheHolderMayEnterAgain) {
  CriticalSectionLock lock;
  CriticalScope outer(lock);
  {
    CriticalScope inner(lock);  // would deadlock if the section were not re-entrant
    EXPECT_FALSE(FreeForOthers(lock));
  }
  EXPECT_FALSE(FreeForOthers(lock)) << "the outer hold remains";
  outer.Leave();
  EXPECT_TRUE(FreeForOthers(lock));
}

}  // namespace
}  // namespace kit
