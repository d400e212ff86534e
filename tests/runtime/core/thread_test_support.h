// Small helpers for tests that run runtime threads.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/runtime_thread.h"

namespace rt_test {

// A one-shot gate: threads Wait until someone calls Open.
class Gate {
 public:
  Gate() : opened_(promise_.get_future().share()) {}
  void Open() {
    std::call_once(once_, [this] { promise_.set_value(); });
  }
  void Wait() const { opened_.wait(); }

 private:
  std::promise<void> promise_;
  std::shared_future<void> opened_;
  std::once_flag once_;
};

// An append-only log that several threads write to.
class Trace {
 public:
  void Add(std::string line) {
    std::lock_guard lock(mu_);
    lines_.push_back(std::move(line));
  }
  void Clear() {
    std::lock_guard lock(mu_);
    lines_.clear();
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mu_);
    return lines_;
  }
  // The lines that start with prefix, in order, prefix removed.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : Lines())
      if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

// Every test leaves no runtime thread behind, so the next one's idle and
// thread counts start clean.
class ThreadTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(rt::WaitAllThreadsEnded(std::chrono::seconds(10)))
        << "a test left runtime threads running";
  }
};

}  // namespace rt_test
