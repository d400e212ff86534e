#include <gmock/gmock.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "runtime/core/event_queue.h"
#include "runtime/core/module.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/core/thread_test_support.h"

namespace {

// A fatal end must never look like success to whoever started the program.
TEST(HaltDeathTest, StatusIsZeroOnlyForCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    int code;
    int status;
  };
  for (Case c : {Case{0, 0}, Case{3, 3}, Case{255, 255}, Case{256, 1}, Case{-1, 255}}) {
    EXPECT_EXIT(rt::Halt(c.code, "Fatal: cannot open PIDetail"),
                ::testing::ExitedWithCode(c.status), "Fatal: cannot open PIDetail")
        << "code " << c.code;
  }
}

// HALT on one runtime thread ends the whole program while others run, and
// no stop handler gets to run against threads still in flight.
TEST(HaltDeathTest, FromARuntimeThreadEndsEverything) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        rt::Initialise({rt::Module{"m", {}, [] { std::fputs("stop ran\n", stderr); }, {}, {}}});
        rt::RunMain([] {
          rt::Start([] { rt::WaitEvent(); });
          rt::Halt(4, "giving up");
        });
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(4),
      ::testing::AllOf(::testing::HasSubstr("giving up\n"),
                       ::testing::Not(::testing::HasSubstr("stop ran"))));
}

// A procedure that throws breaks the no-throw rule; the program must end
// with a failure status rather than carry on half built.
TEST(HaltDeathTest, AThrowingProcedureEndsTheProgramWithAFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        rt::Initialise({});
        rt::RunMain([] { throw std::runtime_error("broken window"); });
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "procedure failed: broken window");
}

}  // namespace
