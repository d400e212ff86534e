// The running program on the headless presenter, for tests of what the
// user does in its windows: a fresh data folder, the frame over a number
// of demonstration count lines, and the messages the error reporter shows.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/inventory_procedures.h"
#include "app/list_window.h"
#include "app/main_frame.h"
#include "app/procedures.h"
#include "app/startup.h"
#include "app/tools/count_data.h"
#include "data/file_access_module.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/idle.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/headless/headless_presenter.h"
#include "runtime/ui/windows.h"

namespace app {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ListProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // A name of its own each time: a run killed with its folder mounted
    // leaves that mount behind, and a later run by the same pid must not
    // meet it.
    std::string name = (fs::temp_directory_path() / "rud-lists-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir_ = name;
    MountData();
    rt::SetDataFolder(dir_.string());
    RegisterProcedure("STDBrowse", STDBrowse);
    RegisterProcedure("BrowseForTheStupidUser", BrowseForTheStupidUser);
    screen_ = rt::HeadlessPresenter::Install();
  }
  void TearDown() override {
    rt::SetPresenter(nullptr);
    rt::SetDataFolder("");
    UnmountData();
    fs::remove_all(dir_);
  }
  // A test that needs its data folder on a file system of its own mounts
  // it here (the folder exists and is empty).
  virtual void MountData() {}
  // Empties the data folder for the next run.
  void FreshFolder() {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
  }
  virtual void UnmountData() {}

  void WriteSettings(const std::string& text) { std::ofstream(dir_ / kSettingsFile) << text; }
  std::string Settings() {
    std::ifstream in(dir_ / kSettingsFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The lines of one section, as "Name=Value\n..." in file order.
  std::string Section(const std::string& name) {
    std::istringstream in(Settings());
    std::string line, out;
    bool inside = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] == '[') inside = line == "[" + name + "]";
      else if (inside && !line.empty()) out += line + "\n";
    }
    return out;
  }

  // Runs the program with the frame over `lines` demonstration count
  // lines; drive gets the frame's window.
  // `prepare`, when given, runs on the frame's thread after the demonstration
  // data is written and before the frame opens.
  int RunWithFrame(const std::function<void(int frame)>& drive, int lines = 0,
                   const std::function<void()>& prepare = {}) {
    ProgramParts parts;
    parts.mainProcedure = [lines, prepare] {
      std::string error;
      if (lines > 0) {
        EXPECT_EQ(tools::WriteDemoData(*PIDetailAccess(), lines, 7, &error), lines) << error;
      }
      if (prepare) prepare();
      Main();
    };
    parts.fileModule = kit::FileAccessModule();
    parts.openDictionary = OpenDictionary;
    parts.closeDictionary = CloseDictionary;
    parts.errorHooks.message = [this](std::string_view text, std::string_view, std::string_view, int, int def,
                                      int) {
      errors_ += std::string(text) + "\n";
      return def;
    };
    parts.host.run = [&] {
      EXPECT_TRUE(rt::WaitUntilIdle(10s));
      int frame = screen_->FindWindow("RUD Erez");
      EXPECT_NE(frame, 0);
      if (frame != 0) drive(frame);
      if (int f = screen_->FindWindow("RUD Erez")) screen_->CloseWindow(f);
    };
    parts.host.quit = [] {};
    return RunProgram(std::move(parts));
  }
  int Open(int frame, const char* item) {
    int before = static_cast<int>(screen_->Windows().size());
    EXPECT_TRUE(screen_->ChooseMenu(frame, {"File", item}));
    EXPECT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport();
    auto all = screen_->Windows();
    return static_cast<int>(all.size()) > before ? all.back().id : 0;
  }
  rt::Rect At(int window) { return screen_->Window(window)->at; }

  fs::path dir_;
  std::shared_ptr<rt::HeadlessPresenter> screen_;
  std::string errors_;
};

}  // namespace app
