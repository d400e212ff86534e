// The browsers paired with the scan station.  A session is a random
// 128-bit token (the browser keeps it in a cookie it cannot read from a
// script) with its station name and its own ScanCounter: one browser's
// scans, in order, and what its Undo takes back.  Sessions live in memory
// only: they end when the server stops, or after kLifetime.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/count/scan_counter.h"

namespace app::serve {

struct Session {
  std::string token;    // 32 hex digits
  std::string station;  // as the browser named itself
  std::chrono::steady_clock::time_point started;

  // One request of this browser at a time: its scans apply in the order it
  // sends them, and a repeated one waits for the first to be answered.
  std::mutex mu;
  ScanCounter counter;
  std::deque<std::string> rows;  // the list as JSON objects, newest last (mu)
};

class Sessions {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::hours kLifetime{12};
  static constexpr size_t kRowsKept = 100;

  explicit Sessions(std::function<Clock::time_point()> now = {});

  std::shared_ptr<Session> Start(const std::string& station);
  // The live session of token, or nullptr.
  std::shared_ptr<Session> Find(const std::string& token);
  // Forgets the sessions that ran out.
  void Expire();
  size_t Count();

 private:
  std::function<Clock::time_point()> now_;
  std::mutex mu_;
  std::map<std::string, std::shared_ptr<Session>, std::less<>> byToken_;
};

}  // namespace app::serve
