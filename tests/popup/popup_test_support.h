// A headless screen with one owner window on a runtime thread: three
// record-action buttons and a print button without text.  Tests run code on
// the owner's thread with Call and read what its loop saw in Seen.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/idle.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/headless/headless_presenter.h"
#include "runtime/ui/presenter.h"
#include "runtime/ui/windows.h"

namespace popup_test {

using namespace std::chrono_literals;

inline constexpr int kInsert = 1;
inline constexpr int kChange = 2;
inline constexpr int kDelete = 3;
inline constexpr int kPrint = 4;

class OwnerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = rt::HeadlessPresenter::Install();
    rt::WindowDef def = rt::WindowDef::Window("Owner", {0, 0, 200, 80});
    def.Add(rt::ControlDef::Button(kInsert, "?Insert", "&Insert", {4, 4, 40, 14}));
    def.Add(rt::ControlDef::Button(kChange, "?Change", "&Change", {48, 4, 40, 14}));
    def.Add(rt::ControlDef::Button(kDelete, "?Delete", "&Delete", {92, 4, 40, 14}));
    def.Add(rt::ControlDef::Button(kPrint, "?Print", "", {136, 4, 40, 14}));
    rt::Start([this, def] {
      owner_ = rt::Open(def);
      rt::AcceptLoop loop(owner_);
      while (loop.Next()) {
        if (rt::CurrentEvent() == kCall) {
          RunCall();
          loop.Done(1);
          continue;
        }
        if (rt::CurrentEvent() < 0x200) {
          std::lock_guard lock(mu_);
          seen_.push_back(std::to_string(rt::CurrentEvent()) + " " + std::to_string(rt::Field()));
        }
        loop.Done(0);
      }
    });
    Settle();
    ASSERT_NE(owner_, 0);
  }

  void TearDown() override {
    for (int i = 0; i < 50 && rt::LiveThreadCount() > 0; ++i) {
      while (screen_->Popup()) screen_->DismissPopup();
      for (const auto& w : screen_->Windows()) screen_->CloseWindow(w.id);
      rt::WaitAllThreadsEnded(100ms);
    }
    EXPECT_EQ(rt::LiveThreadCount(), 0);
    rt::SetPresenter(nullptr);
  }

  void Settle() { ASSERT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport(); }

  // Runs fn on the owner's thread, with the owner as its target, and waits
  // until the program settles (fn may still be waiting for the user).
  void Call(std::function<void()> fn) {
    {
      std::lock_guard lock(mu_);
      calls_.push_back(std::move(fn));
    }
    ASSERT_TRUE(rt::Post(kCall, 0, 0, owner_));
    Settle();
  }

  // Events below 0x200 the owner's loop has seen since the last look:
  // "event control", e.g. "1 2" for EventAccepted on control 2.
  std::vector<std::string> Seen() {
    std::lock_guard lock(mu_);
    std::vector<std::string> out(seen_.begin(), seen_.end());
    seen_.clear();
    return out;
  }

  static std::string AcceptedOn(int control) {
    return std::to_string(rt::EventAccepted) + " " + std::to_string(control);
  }

  static constexpr int kCall = 0x7101;
  std::shared_ptr<rt::HeadlessPresenter> screen_;
  int owner_ = 0;

 private:
  void RunCall() {
    std::function<void()> fn;
    {
      std::lock_guard lock(mu_);
      if (calls_.empty()) return;
      fn = std::move(calls_.front());
      calls_.pop_front();
    }
    fn();
  }

  std::mutex mu_;
  std::deque<std::function<void()>> calls_;
  std::deque<std::string> seen_;
};

}  // namespace popup_test
