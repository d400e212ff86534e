/*
 * Checks that error state belongs to one thread: an error set on another thread neither shows here
 * nor replaces this one, and ClearError empties the code and the texts.
 */
#include "runtime/core/error_state.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ErrorState, IsPerThreadAndClearedBySuccess) {
  rt::SetFileError(rt::ErrDriver, "SQLITE_CORRUPT", "database disk image is malformed");
  std::thread other([] {
    EXPECT_EQ(rt::ErrorCodeNow(), 0);
    rt::SetError(rt::ErrNoMoreRecords);
  });
  other.join();
  EXPECT_EQ(rt::ErrorCodeNow(), rt::ErrDriver);
  EXPECT_EQ(rt::FileErrorTextNow(), "database disk image is malformed");
  rt::ClearError();
  EXPECT_EQ(rt::ErrorCodeNow(), 0);
  EXPECT_TRUE(rt::ErrorTextNow().empty());
  EXPECT_TRUE(rt::FileErrorCodeNow().empty());
}
