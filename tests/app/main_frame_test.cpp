// The frame through the headless presenter: the list items start their
// procedures on threads of their own, which end independently of the frame.
#include "app/main_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app/procedures.h"
#include "app/startup.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/idle.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/headless/headless_presenter.h"
#include "runtime/ui/windows.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Stands in for an inventory list: a window of its own until closed.
void StandInList() {
  rt::WindowDef def =
      rt::WindowDef::Window("Physical Inventory Listing", {rt::kDefault, rt::kDefault, 349, 235});
  def.mdiChild = true;
  int w = rt::Open(def);
  rt::AcceptLoop loop(w);
  while (loop.Next()) loop.Done(0);
}

TEST(MainFrame, ListsRunOnThreadsOfTheirOwnAndEndWithoutTheFrame) {
  fs::path dir = fs::temp_directory_path() / "rud-main-frame";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Given with a trailing separator, as a shell's completion gives it.
  rt::SetDataFolder(dir.string() + "/");
  RegisterProcedure("STDBrowse", StandInList);
  // The folder holds no count lines; the first run's offer is the
  // first_run script's business, not this test's.
  RegisterProcedure("FirstRun", [] {});
  auto screen = rt::HeadlessPresenter::Install();

  ProgramParts parts;
  parts.mainProcedure = Main;
  parts.host.run = [&] {
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    int frame = screen->FindWindow("RUD Erez");
    ASSERT_NE(frame, 0);
    // The title names the data folder, as the shell names it; scripts
    // still name the frame "RUD Erez".
    EXPECT_EQ(screen->Window(frame)->caption, "RUD Erez - " + dir.string());
    ASSERT_TRUE(screen->ChooseMenu(frame, {"File", "Standard EIP Browse"}));
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    ASSERT_TRUE(screen->ChooseMenu(frame, {"File", "Standard EIP Browse"}));
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    int first = screen->FindWindow("Physical Inventory Listing", 1);
    int second = screen->FindWindow("Physical Inventory Listing", 2);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(screen->Window(first)->thread, screen->Window(second)->thread);
    EXPECT_NE(screen->Window(first)->thread, screen->Window(frame)->thread);
    EXPECT_EQ(rt::LiveThreadCount(), 3);

    screen->CloseWindow(first);
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    EXPECT_EQ(rt::LiveThreadCount(), 2);  // that list's thread has ended
    EXPECT_NE(screen->FindWindow("RUD Erez"), 0);
    EXPECT_NE(screen->FindWindow("Physical Inventory Listing"), 0);

    // Closing the frame closes what is still open in it.
    screen->CloseWindow(frame);
  };
  std::atomic<bool> quit{false};
  parts.host.quit = [&] { quit = true; };
  EXPECT_EQ(RunProgram(std::move(parts)), 0);
  EXPECT_TRUE(quit);
  RegisterProcedure("STDBrowse", nullptr);
  rt::SetPresenter(nullptr);
  rt::SetDataFolder("");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace app
