// A window controller under test: it runs Execute on its own runtime thread
// over a small window (two entries, three buttons, a sheet with two tabs)
// and logs what it does; Probe components log what the controller asks of
// them.  Tests drive the window through the headless screen.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/data/expr/bindings.h"
#include "runtime/ui/ui_test_support.h"
#include "window/window_controller.h"

namespace window_test {

// Parameterised cases carry a name: tests are named and printed by it
// rather than by the case's raw bytes.  A test file's unnamed namespace
// brings PrintTo in with `using window_test::PrintTo;`.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}
template <class Case>
  requires requires(const Case& c) { std::string(c.name); }
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

using rt_ui_test::Describe;
using rt_ui_test::Log;
using namespace std::chrono_literals;

inline constexpr int kEntry1 = 1;
inline constexpr int kEntry2 = 2;
inline constexpr int kOk = 10;
inline constexpr int kCancel = 11;
inline constexpr int kOther = 12;
inline constexpr int kSheet = 20;
inline constexpr int kTab1 = 21;
inline constexpr int kTab2 = 22;
inline constexpr char kCaption[] = "Controller Under Test";

// What the controller and its components log, line by line.
class Probe : public kit::WINDOWCOMPONENT {
 public:
  Probe(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

  // Set before the controller runs.
  std::function<kit::Severity()> onEvent;  // default: 0
  uint8_t needsRefresh = 0;
  // Switched off at the end of a test whose probe keeps the window open.
  std::atomic<bool> answering{true};

  void Shutdown() override { log_.Add(name_ + " Shutdown"); }
  void Refresh(uint8_t force) override { log_.Add(name_ + " Refresh " + std::to_string(force)); }
  uint8_t NeedsRefresh() override {
    log_.Add(name_ + " NeedsRefresh");
    return needsRefresh;
  }
  void RegisterKeys() override { log_.Add(name_ + " RegisterKeys"); }
  kit::Severity HandleEvent() override {
    log_.Add(name_ + " " + Describe());
    return onEvent && answering ? onEvent() : kit::SevBenign;
  }
  void UpdateRecord() override { log_.Add(name_ + " UpdateRecord"); }
  void RefreshDisplay() override { log_.Add(name_ + " RefreshDisplay"); }

 private:
  std::string name_;
  Log& log_;
};

inline rt::WindowDef TestWindow(rt_ui_test::Vars& vars) {
  rt::WindowDef w = rt::WindowDef::Window(kCaption, {0, 0, 200, 120});
  w.Add(rt::ControlDef::Entry(kEntry1, "?E1", "@s10", {10, 10, 60, 10}, vars[1]));
  w.Add(rt::ControlDef::Entry(kEntry2, "?E2", "@s10", {10, 24, 60, 10}, vars[2]));
  w.Add(rt::ControlDef::Button(kOk, "?OK", "&OK", {10, 90, 40, 14}));
  w.Add(rt::ControlDef::Button(kCancel, "?CANCEL", "&Cancel", {60, 90, 40, 14}));
  w.Add(rt::ControlDef::Button(kOther, "?OTHER", "O&ther", {110, 90, 40, 14}));
  w.Add(rt::ControlDef::Sheet(kSheet, "?SHEET", {10, 40, 180, 40}));
  w.Add(rt::ControlDef::Tab(kTab1, "?TAB1", "One", kSheet));
  w.Add(rt::ControlDef::Tab(kTab2, "?TAB2", "Two", kSheet));
  return w;
}

class TestController : public kit::WindowController {
 public:
  TestController(Log& log, rt::WindowDef def) : log_(log), def_(std::move(def)) {}

  // Set before the controller runs.
  std::vector<kit::WINDOWCOMPONENT*> components;
  std::function<void(TestController&)> configure;  // after the base Setup, before the open
  std::map<int, kit::Severity> acceptedResult;       // HandleAccepted's answer by control
  bool failSetup = false;
  bool prepareUpdate = false;  // an update window: PrepareUpdate before the open
  kit::Severity closeRequestResult = kit::SevBenign;
  std::atomic<bool> overrideCloseRequest{false};  // may be switched off while running

  // Seen while running.
  std::atomic<bool> openDuringShutdown{false};

  kit::Severity Setup() override {
    log_.Add("Setup");
    kit::Severity r = WindowController::Setup();
    if (r != kit::SevBenign) return r;
    if (failSetup) return kit::SevProgram;
    for (kit::WINDOWCOMPONENT* c : components) AddComponent(*c);
    if (configure) configure(*this);
    if (prepareUpdate) {
      r = PrepareUpdate();
      if (r != kit::SevBenign) return r;
    }
    OpenWindow(def_, 0);
    RegisterKeys();
    return kit::SevBenign;
  }
  kit::Severity Shutdown() override {
    openDuringShutdown = MYWINDOW != 0 && rt::IsOpen(MYWINDOW);
    kit::Severity r = WindowController::Shutdown();
    log_.Add("Shutdown " + std::to_string(r));
    return r;
  }
  void OpenWindow(const rt::WindowDef& window, int owner) override {
    log_.Add("OpenWindow");
    WindowController::OpenWindow(window, owner);
  }
  void FinishOpen() override {
    log_.Add("FinishOpen");
    WindowController::FinishOpen();
  }
  void Refresh(uint8_t force) override {
    log_.Add("Refresh " + std::to_string(force));
    WindowController::Refresh(force);
  }
  kit::Severity HandleAccepted() override {
    log_.Add("HandleAccepted " + std::to_string(rt::Accepted()));
    auto it = acceptedResult.find(rt::Accepted());
    kit::Severity r = WindowController::HandleAccepted();
    return it != acceptedResult.end() ? it->second : r;
  }
  kit::Severity HandleFieldEvent() override {
    log_.Add("HandleFieldEvent " + Describe());
    return WindowController::HandleFieldEvent();
  }
  kit::Severity HandleCompleted() override {
    log_.Add("HandleCompleted");
    return WindowController::HandleCompleted();
  }
  kit::Severity HandleCloseRequest() override {
    log_.Add("HandleCloseRequest " + Describe());
    kit::Severity r = WindowController::HandleCloseRequest();
    return overrideCloseRequest ? closeRequestResult : r;
  }

 private:
  Log& log_;
  rt::WindowDef def_;
};

class ControllerTest : public rt_ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    vars_.String("E1", 10);
    vars_.String("E2", 10);
  }

  // Runs the controller's Execute on a new runtime thread; answers the
  // window once it shows (0 when none did).
  int Start(TestController& c) {
    response_ = -1;
    thread_ = rt::Start([this, &c] {
      bindingsBefore_ = rt::ThreadBindings().Depth();
      response_ = c.Execute();
      bindingsAfter_ = rt::ThreadBindings().Depth();
      if (afterExecute_) afterExecute_(c);
    });
    Settle();
    return screen_->FindWindow(kCaption);
  }

  // Waits for the controller's thread to finish.
  void Finish() { ASSERT_TRUE(rt::WaitAllThreadsEnded(10s)); }

  void Post(int window, int event, int control = 0) {
    ASSERT_TRUE(rt::Post(event, control, 0, window));
    Settle();
  }

  // The lines of the log that start with one of prefixes, in order.
  std::vector<std::string> Lines(const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& line : log_.Take()) {
      for (const std::string& p : prefixes) {
        if (line.rfind(p, 0) == 0) {
          out.push_back(line);
          break;
        }
      }
    }
    return out;
  }

  static int Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }

  TestController Make() { return TestController(log_, TestWindow(vars_)); }

  Log log_;
  rt_ui_test::Vars vars_;
  int thread_ = 0;  // the controller's thread
  std::atomic<int> response_{-1};
  std::atomic<int> bindingsBefore_{-1};
  std::atomic<int> bindingsAfter_{-1};
  std::function<void(TestController&)> afterExecute_;
};

}  // namespace window_test
