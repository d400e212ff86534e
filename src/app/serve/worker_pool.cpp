/*
 * Runs posted jobs on runtime threads, taking them in queue order. One mutex guards the queue, the
 * stopping flag and the thread count, and one condition variable wakes both idle workers and a
 * waiting Stop.
 */
#include "app/serve/worker_pool.h"

#include "runtime/core/runtime_thread.h"

namespace app::serve {

WorkerPool::WorkerPool(int threads) {
  for (int i = 0; i < threads; ++i) {
    {
      // Counted before the thread starts, so Stop cannot miss one still starting; a failed start
      // is taken back below.
      std::lock_guard<std::mutex> lock(mu_);
      ++running_;
    }
    if (rt::Start([this] { Work(); }) == 0) {
      std::lock_guard<std::mutex> lock(mu_);
      --running_;
    }
  }
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::Post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_ || running_ == 0) return false;
    jobs_.push_back(std::move(job));
  }
  changed_.notify_one();
  return true;
}

void WorkerPool::Stop() {
  std::unique_lock<std::mutex> lock(mu_);
  stopping_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return running_ == 0; });
}

void WorkerPool::Work() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) break;  // stopping, and nothing left to run
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    // Unlocked while the job runs, so others can post and take jobs.
    lock.unlock();
    job();
    lock.lock();
  }
  --running_;
  changed_.notify_all();
}

}  // namespace app::serve
