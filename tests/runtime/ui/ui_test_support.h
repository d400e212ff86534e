// Helpers for window tests: a headless screen, a window run on its own
// runtime thread, and a log of the events its loop saw.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/idle.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/data/any_ref.h"
#include "runtime/data/record_layout.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/headless/headless_presenter.h"
#include "runtime/ui/windows.h"

namespace rt_ui_test {

using namespace std::chrono_literals;

class Log {
 public:
  void Add(std::string line) {
    std::lock_guard<std::mutex> lock(mu_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// "Accepted 3" / "AlertKey 1 key 0x5" / "ScrollDown 1": how tests spell events.
inline std::string EventName(int e) {
  switch (e) {
    case rt::EventAccepted: return "Accepted";
    case rt::EventNewSelection: return "NewSelection";
    case rt::EventScrollUp: return "ScrollUp";
    case rt::EventScrollDown: return "ScrollDown";
    case rt::EventPageUp: return "PageUp";
    case rt::EventPageDown: return "PageDown";
    case rt::EventScrollTop: return "ScrollTop";
    case rt::EventScrollBottom: return "ScrollBottom";
    case rt::EventAlertKey: return "AlertKey";
    case rt::EventScrollDrag: return "ScrollDrag";
    case rt::EventRejected: return "Rejected";
    case rt::EventSelected: return "Selected";
    case rt::EventCloseWindow: return "CloseWindow";
    case rt::EventCloseDown: return "CloseDown";
    case rt::EventOpenWindow: return "OpenWindow";
    case rt::EventLoseFocus: return "LoseFocus";
    case rt::EventGainFocus: return "GainFocus";
    case rt::EventNotify: return "Notify";
    case rt::EventCompleted: return "Completed";
    case rt::EventSized: return "Sized";
    default: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%X", e);
      return buf;
    }
  }
}

inline std::string Describe() {
  std::string s = EventName(rt::CurrentEvent());
  if (rt::Field() != 0) s += " " + std::to_string(rt::Field());
  return s;
}

// Variables for entries to bind: fields of one record buffer.
class Vars {
 public:
  int String(const std::string& label, uint32_t n) { return Add(layout_.AddString(label, n)); }
  int Decimal(const std::string& label, int digits, int places) {
    return Add(layout_.AddDecimal(label, digits, places));
  }
  int Long(const std::string& label) { return Add(layout_.AddLong(label)); }
  rt::AnyRef operator[](int n) {
    const rt::FieldDesc* f = layout_.Field(n);
    return rt::AnyRef::InRecord(buffer_.data(), *f);
  }

 private:
  int Add(int n) {
    buffer_.assign(layout_.Size() + 64, std::byte{' '});
    for (int i = 1; i <= layout_.FieldCount(); ++i) (*this)[i].Clear();
    return n;
  }
  rt::RecordLayout layout_;
  std::vector<std::byte> buffer_;
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { screen_ = rt::HeadlessPresenter::Install(); }

  void TearDown() override {
    CloseAll();
    EXPECT_EQ(rt::LiveThreadCount(), 0);
    rt::SetPresenter(nullptr);
  }

  // Closes whatever is still open, so every window thread ends.
  void CloseAll() {
    for (int i = 0; i < 50 && rt::LiveThreadCount() > 0; ++i) {
      while (screen_->Message()) screen_->AnswerMessage(screen_->Message()->defaultButton);
      while (screen_->Popup()) screen_->DismissPopup();
      for (const auto& w : screen_->Windows()) screen_->CloseWindow(w.id);
      rt::WaitAllThreadsEnded(100ms);
    }
  }

  // Declared after the locals a window uses (its queue, a log): closes the
  // windows before those go, also when an assertion returns early.
  struct Closer {
    UiTest* test;
    ~Closer() { test->CloseAll(); }
  };
  Closer Closing() { return Closer{this}; }

  void Settle() { ASSERT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport(); }

  // Opens def on a new runtime thread and runs one accept loop over it.
  // setup runs after the open; handler sees every event and answers the
  // outcome (-1, 0, 1).  Answers the window's id once it shows.
  int Run(rt::WindowDef def, std::function<int()> handler, std::function<void()> setup = {}) {
    int before = static_cast<int>(screen_->Windows().size());
    rt::Start([this, def, handler, setup] {
      int w = rt::Open(def);
      if (setup) setup();
      rt::AcceptLoop loop(w);
      while (loop.Next()) {
        if (rt::CurrentEvent() == kCall) {
          RunCall();
          loop.Done(1);
          continue;
        }
        loop.Done(handler ? handler() : 0);
      }
    });
    Settle();
    auto all = screen_->Windows();
    return static_cast<int>(all.size()) > before ? all.back().id : 0;
  }

  // Runs fn as program code on the thread of window (opened by Run),
  // with that window as the target, and waits until it has run.
  void Call(int window, std::function<void()> fn) {
    {
      std::lock_guard<std::mutex> lock(callMu_);
      calls_.push_back(std::move(fn));
    }
    ASSERT_TRUE(rt::Post(kCall, 0, 0, window));
    Settle();
  }

  static constexpr int kCall = 0x7001;
  std::shared_ptr<rt::HeadlessPresenter> screen_;

 private:
  void RunCall() {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(callMu_);
      if (calls_.empty()) return;
      fn = std::move(calls_.front());
      calls_.pop_front();
    }
    fn();
  }

  std::mutex callMu_;
  std::deque<std::function<void()>> calls_;
};

}  // namespace rt_ui_test
