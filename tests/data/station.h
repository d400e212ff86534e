// A second station in the same process: a thread of its own that runs the
// steps it is given, one at a time, in order, and waits for each.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "runtime/storage/file_decl.h"

namespace kit::test {

class Station {
 public:
  Station() : thread_([this] { Loop(); }) {}
  ~Station() {
    Run([] { rt::EndThreadFiles(); });
    {
      std::lock_guard<std::mutex> g(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

  // Runs step on the station's thread and returns when it has finished.
  void Run(std::function<void()> step) {
    bool done = false;
    {
      std::lock_guard<std::mutex> g(mu_);
      steps_.push_back([&] {
        step();
        std::lock_guard<std::mutex> g2(mu_);
        done = true;
        cv_.notify_all();
      });
    }
    cv_.notify_all();
    std::unique_lock<std::mutex> l(mu_);
    cv_.wait(l, [&] { return done; });
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> step;
      {
        std::unique_lock<std::mutex> l(mu_);
        cv_.wait(l, [&] { return stop_ || !steps_.empty(); });
        if (steps_.empty()) return;
        step = std::move(steps_.front());
        steps_.pop_front();
      }
      step();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> steps_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace kit::test
