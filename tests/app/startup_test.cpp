/*
 * Runs the program start with stub parts and checks what happens around the main procedure. A fake
 * desktop records the calls for the drag setting, and the open and close callbacks note which
 * runtime thread ran them. The fixture sets a data folder of its own before each run and clears it
 * afterwards. Notes from different threads go into one list behind a mutex, and that list is
 * compared as one exact order.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "app/thread_state.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/ini/ini_file.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// A desktop that has the drag-full-windows setting and records each call.
class FakeDesktop : public DesktopSettings {
 public:
  explicit FakeDesktop(int32_t initial) : value(initial) {}
  bool SystemParametersInfo(uint32_t action, uint32_t param, int32_t* pv, uint32_t flags) override {
    calls.push_back({action, param, flags});
    // A reading answers through pv, while a writing brings the new value in param and leaves pv
    // alone. The value therefore changes only on a set call, which lets a test read it as the
    // desktop's present state.
    if (action == SPI_GETDRAGFULLWINDOWS) {
      *pv = value;
    } else if (action == SPI_SETDRAGFULLWINDOWS) {
      value = static_cast<int32_t>(param);
    }
    return true;
  }
  struct Call { uint32_t action, param, flags; };
  int32_t value;
  std::vector<Call> calls;
};

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("rud-startup-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    rt::SetDataFolder(dir.string());
  }
  void TearDown() override {
    rt::SetDataFolder("");
    fs::remove_all(dir);
  }
  void Note(std::string what) {
    std::lock_guard<std::mutex> g(mu);
    events.push_back(std::move(what) + "@" + std::to_string(rt::Thread()));
  }
  ProgramParts Parts(std::function<void()> main) {
    ProgramParts p;
    p.mainProcedure = std::move(main);
    p.openDictionary = [this] { Note("open"); };
    p.closeDictionary = [this] { Note("close"); };
    return p;
  }
  fs::path dir;
  std::mutex mu;
  std::vector<std::string> events;
};

TEST_F(StartupTest, DragSettingIsOffWhileTheFrameRunsAndOnAgainAfter) {
  FakeDesktop desktop(1);
  ProgramParts parts = Parts([&] { EXPECT_EQ(desktop.value, 0); });
  parts.desktop = &desktop;
  EXPECT_EQ(RunProgram(std::move(parts)), 0);
  EXPECT_EQ(desktop.value, 1);
  // The value went from 1 to 0 and back to 1, which takes two writes; the remaining call is the
  // reading. Index 1 is the write that switches the setting off.
  ASSERT_EQ(desktop.calls.size(), 3u);
  EXPECT_EQ(desktop.calls[1].flags, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}

TEST_F(StartupTest, DragSettingThatWasOffIsNeverTouched) {
  // The 2 shows that only a setting of exactly 1 counts as on; a test for nonzero would write here
  // and make more than one call.
  for (int32_t initial : {0, 2}) {
    FakeDesktop desktop(initial);
    ProgramParts parts = Parts([] {});
    parts.desktop = &desktop;
    EXPECT_EQ(RunProgram(std::move(parts)), 0);
    ASSERT_EQ(desktop.calls.size(), 1u) << initial;  // the reading only
    EXPECT_EQ(desktop.calls[0].action, SPI_GETDRAGFULLWINDOWS);
  }
}

TEST_F(StartupTest, EachThreadOpensAndClosesItsOwnDictionary) {
  int first = 0, second = 0;
  ProgramParts parts = Parts([&] {
    first = rt::Thread();
    Note("main");
    EXPECT_EQ(AppErrors().GetDefaultCategory(), "Wyx");  // set up before the frame
    ThreadRequest() = 7;
    second = rt::Start([&] {
      EXPECT_EQ(ThreadRequest(), 0);  // hand-over values start at zero
      Note("list");
    }, 25000);
    // Main waits for the list's thread to end, so that thread's close is noted before the first
    // thread's. The expected order below relies on this.
    ASSERT_NE(second, 0);
    while (rt::ThreadAlive(second)) std::this_thread::yield();
  });
  EXPECT_EQ(RunProgram(std::move(parts)), 0);
  // Builds the same text as Note, for example "open@1" for thread 1, so the lists compare as plain
  // strings.
  auto at = [](const char* what, int thread) { return what + ("@" + std::to_string(thread)); };
  const std::vector<std::string> expected = {at("open", first),  at("main", first),
                                             at("open", second), at("list", second),
                                             at("close", second), at("close", first)};
  EXPECT_EQ(events, expected);
  // Program end writes the settings bookkeeping.
  EXPECT_EQ(rt::GetIni("__Dont_Touch_Me__", "Sectors", "", "Zimbrot.INI"), "0");
}

}  // namespace
}  // namespace app
