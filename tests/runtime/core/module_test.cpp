/*
 * Runs the runtime through whole program lives and checks what is called, in which order and on
 * which thread. Initialise takes the modules and runs their process starts; RunMain then runs a
 * procedure on a runtime thread and comes back after the threads have ended and the process stops
 * have run. Handlers, thread bodies and destructors write to one shared log, each line marked with
 * its thread, so the order within a thread can be checked however the threads interleave. RunMain
 * also takes the runtime back to uninitialised, so a test that initialises must run it too, or the
 * next Initialise is refused.
 */
#include "runtime/core/module.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "runtime/core/error_state.h"
#include "runtime/core/event_queue.h"
#include "runtime/core/per_thread.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/core/thread_test_support.h"

namespace {

using rt_test::Trace;
using namespace std::chrono_literals;

constexpr int kNotify = 0x20A;

Trace trace;

// Thread number 0 means a thread the runtime did not start, which here is the one that runs the
// process handlers.
std::string Here() { return rt::Thread() == 0 ? "p:" : "t" + std::to_string(rt::Thread()) + ":"; }
void Note(const std::string& what) { trace.Add(Here() + what); }

// The destructor asks for the thread number, so the number must still be known while a thread's
// instances are being undone.
struct Instance {
  std::string name;
  ~Instance() { Note("~" + name); }
};
rt::PerThread<Instance> registry, dictionary, lateComer;

rt::Module Logged(const std::string& name) {
  return rt::Module{name,
                    [name] { Note(name + ".processStart"); },
                    [name] { Note(name + ".processStop"); },
                    [name] { Note(name + ".threadStart"); },
                    [name] { Note(name + ".threadStop"); }};
}

// The whole life of a two-thread program: handler order per thread and
// for the process, per-thread instances undone before the thread-stop
// handlers, and process stop only after the last thread.
TEST(ModuleTest, HandlersRunInTheirOrderForEveryThread) {
  trace.Clear();
  auto files = Logged("files");
  files.threadStart = [] {
    Note("files.threadStart");
    registry->name = "registry";
  };
  // This instance is made after the others have been undone, so it needs a further round of
  // undoing, which comes after the last thread-stop handler.
  files.threadStop = [] {
    Note("files.threadStop");
    lateComer->name = "lateComer";
  };
  ASSERT_TRUE(rt::Initialise({Logged("program"), files, Logged("errors")}));
  EXPECT_TRUE(rt::Initialised());
  EXPECT_EQ(trace.With("p:"),
            (std::vector<std::string>{"program.processStart", "files.processStart",
                                      "errors.processStart"}));

  int first = 0, second = 0;
  int status = rt::RunMain([&] {
    first = rt::Thread();
    Note("main");
    dictionary->name = "dictionary";
    // The capture is evaluated on the starting thread. Calling rt::Thread() inside the body would
    // give the new thread's own number, and the event would go to the wrong queue.
    second = rt::Start([main = rt::Thread()] {
      Note("list");
      dictionary->name = "dictionary";
      rt::PostEvent(main, rt::Event{kNotify});
    }, 25000);
    rt::WaitEvent();
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(rt::Initialised());

  const std::vector<std::string> expectedThread = {
      "program.threadStart", "files.threadStart", "errors.threadStart", "main",
      "~dictionary", "~registry",
      "program.threadStop", "files.threadStop", "errors.threadStop", "~lateComer"};
  EXPECT_EQ(trace.With("t" + std::to_string(first) + ":"), expectedThread);
  auto expectedList = expectedThread;
  // Entry 3 is the line from the thread body, the only one in which the two threads differ.
  expectedList[3] = "list";
  EXPECT_EQ(trace.With("t" + std::to_string(second) + ":"), expectedList);

  auto lines = trace.Lines();
  ASSERT_GE(lines.size(), 3u);
  // The whole log is read here, not one thread's part, because only that shows the process stops
  // coming after both threads' lines.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"p:program.processStop", "p:files.processStop",
                                      "p:errors.processStop"}))
      << "process stop must follow the end of every thread";
}

TEST(ModuleTest, MisuseIsRefusedWithAnError) {
  rt::ClearError();
  EXPECT_EQ(rt::RunMain([] {}), 1) << "not initialised";
  EXPECT_NE(rt::ErrorCodeNow(), 0);

  ASSERT_TRUE(rt::Initialise({}));
  EXPECT_FALSE(rt::Initialise({})) << "twice";
  EXPECT_NE(rt::ErrorCodeNow(), 0);
  // A refused RunMain leaves the runtime initialised, so the valid call below still succeeds.
  EXPECT_EQ(rt::RunMain(nullptr), 1);
  std::atomic<int> nested{0};
  EXPECT_EQ(rt::RunMain([&] { nested = rt::RunMain([] {}); }), 0);
  EXPECT_EQ(nested.load(), 1) << "RunMain from a runtime thread";
}

// A module whose start fails leaves nothing behind: the modules started
// before it are stopped again, and the runtime may be initialised anew.
TEST(ModuleTest, FailedStartIsUndone) {
  Trace log;
  // The handlers copy name because the parameter is gone once ok returns, but refer to log, which
  // lives as long as the test.
  auto ok = [&](std::string name) {
    return rt::Module{name, [&log, name] { log.Add(name + " start"); },
                      [&log, name] { log.Add(name + " stop"); }, {}, {}};
  };
  rt::Module broken{"broken", [] { throw std::runtime_error("no window resources"); }, {}, {}, {}};
  rt::ClearError();
  EXPECT_FALSE(rt::Initialise({ok("a"), ok("b"), broken, ok("c")}));
  EXPECT_NE(rt::ErrorTextNow().find("no window resources"), std::string::npos)
      << rt::ErrorTextNow();
  // Module c comes after the broken one and is never started, so it is not stopped either. The
  // stops run in start order, a before b, not in reverse.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"a start", "b start", "a stop", "b stop"}));
  EXPECT_FALSE(rt::Initialised());
  ASSERT_TRUE(rt::Initialise({}));
  EXPECT_EQ(rt::RunMain([] {}), 0);
}

// The main thread runs the host's loop while the runtime threads run, and
// the loop is told to quit once they have all ended.
TEST(ModuleTest, HostLoopRunsOnTheCallingThreadUntilTheProgramEnds) {
  ASSERT_TRUE(rt::Initialise({}));
  std::atomic<bool> quit{false}, mainRan{false};
  // Starts at -1, so that a 0 afterwards proves the quit callback ran.
  std::atomic<int> liveWhenQuit{-1};
  std::thread::id hostThread;
  // The first callable is the loop, the second asks it to quit. The loop occupies the calling
  // thread until then, so the request comes from another thread and quit has to be atomic.
  rt::HostLoop host{
      [&] {
        hostThread = std::this_thread::get_id();
        while (!quit) std::this_thread::sleep_for(1ms);
      },
      [&] {
        liveWhenQuit = rt::LiveThreadCount();
        quit = true;
      }};
  // The main procedure starts a second thread just before it returns, so the quit request must
  // wait for that one as well and not only for the main procedure.
  EXPECT_EQ(rt::RunMain([&] {
              std::this_thread::sleep_for(20ms);
              rt::Start([&] { mainRan = true; });
            },
            host),
            0);
  EXPECT_EQ(hostThread, std::this_thread::get_id());
  EXPECT_TRUE(mainRan.load());
  EXPECT_EQ(liveWhenQuit.load(), 0);
}

// Only a fresh process shows the numbering from 1.
TEST(ModuleDeathTest, FirstRuntimeThreadIsOne) {
  // The threadsafe style runs the test binary again for the child, so threads started by earlier
  // tests have not used up any numbers.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit status tells the failures apart: 2 for a refused Initialise, 3 for a wrong first
  // number.
  EXPECT_EXIT(
      {
        if (!rt::Initialise({})) std::_Exit(2);
        std::atomic<int> first{0};
        rt::RunMain([&] { first = rt::Thread(); });
        std::_Exit(first == 1 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
