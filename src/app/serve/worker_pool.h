// The runtime threads the scan station's requests run on.  Each has its
// own dictionary (the program's thread start opens it), so the counter's
// reads and writes never wait for the server's event loop nor hold it up.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace app::serve {

class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  ~WorkerPool();  // Stop()

  // Queues job; false (job dropped) once the pool is stopping.
  bool Post(std::function<void()> job);
  // Runs what is queued, then ends the threads and waits for them.
  void Stop();

 private:
  void Work();

  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  int running_ = 0;
};

}  // namespace app::serve
