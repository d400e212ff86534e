// Helpers for tests of the desktop presenter with the real window runtime:
// windows run on runtime threads while the test's main thread is the GUI
// thread, which it keeps turning until the program has settled.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>

#include <chrono>
#include <functional>
#include <thread>

#include "runtime/core/idle.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/qt/qt_presenter.h"
#include "runtime/qt/qt_window.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/windows.h"
#include "runtime/ui/ui_test_support.h"

namespace rt_qt_test {

using namespace std::chrono_literals;

// Turns the GUI thread until the program is idle (no changes on their way
// to the screen, every runtime thread waiting) for a few turns in a row.
inline bool PumpUntilIdle(rt::QtPresenter* presenter, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int quiet = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (presenter) presenter->ProcessPending();
    // Settled as the scripted user waits for it, so that a key typed next
    // goes straight to its widget rather than waiting behind the program.
    if (rt::IsThreadSettled(0, 10ms)) {
      if (++quiet >= 3) return true;
    } else {
      quiet = 0;
    }
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

class QtScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { presenter_ = rt::QtPresenter::Install(); }

  void TearDown() override {
    CloseAll();
    EXPECT_EQ(rt::LiveThreadCount(), 0);
    presenter_->Shutdown();
    rt::SetPresenter(nullptr);
    presenter_.reset();
  }

  // Closes whatever is open and waits for the threads to end.  Tests whose
  // handlers use locals hold a Closing() declared after those locals, so
  // the windows are gone before the locals are.
  void CloseAll() {
    for (int i = 0; i < 50 && rt::LiveThreadCount() > 0; ++i) {
      for (int w : presenter_->Windows()) {
        rt::RawInput close;
        close.kind = rt::InputKind::Close;
        close.window = w;
        rt::PostInput(close);
      }
      if (QMessageBox* box = presenter_->PendingMessage()) box->reject();
      if (QMenu* menu = presenter_->PendingPopup()) menu->close();
      PumpUntilIdle(presenter_.get(), 200ms);
    }
  }

  struct Closer {
    QtScreenTest* test;
    ~Closer() { test->CloseAll(); }
  };
  Closer Closing() { return Closer{this}; }

  void Settle() { ASSERT_TRUE(PumpUntilIdle(presenter_.get())) << rt::BusyReport(); }

  // Opens def on a new runtime thread and runs one accept loop over it;
  // setup runs after the open, handler sees every event and answers the
  // outcome.  Answers the window's id once it shows, 0 if it did not.
  int Run(rt::WindowDef def, std::function<int()> handler, std::function<void()> setup = {}) {
    const size_t before = presenter_->Windows().size();
    rt::Start([def, handler, setup] {
      int w = rt::Open(def);
      if (setup) setup();
      rt::AcceptLoop loop(w);
      while (loop.Next()) loop.Done(handler ? handler() : 0);
    });
    PumpUntilIdle(presenter_.get());
    const std::vector<int> all = presenter_->Windows();
    return all.size() > before ? all.back() : 0;
  }

  rt::QtWindow* Window(int id) { return presenter_->Window(id); }

  template <class W>
  W* ControlOf(int window, int control) {
    rt::QtWindow* w = Window(window);
    return w ? qobject_cast<W*>(w->Control(control)) : nullptr;
  }

  std::shared_ptr<rt::QtPresenter> presenter_;
};

}  // namespace rt_qt_test
