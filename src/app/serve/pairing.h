// Pairing a browser with the scan station.  The console shows one code at
// a time: eight digits, good for ten minutes and for one browser.  A code
// used or run out is replaced at once and the new one announced, so the
// person at the console always has a live one to read out.
//
// Guessing is slowed down for everyone: five wrong codes within a minute
// lock pairing for a minute, the right code included, whoever tries.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace app::serve {

class Pairing {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::minutes kCodeLife{10};
  static constexpr std::chrono::minutes kWrongWindow{1};
  static constexpr std::chrono::minutes kLockTime{1};
  static constexpr int kWrongLimit = 5;

  struct Hooks {
    std::function<Clock::time_point()> now;   // default: the steady clock
    std::function<std::string()> newCode;     // default: 8 random digits
    std::function<void(const std::string&)> announce;  // each new code
  };

  explicit Pairing(Hooks hooks);

  enum class Outcome { Paired, Wrong, Locked };
  // Uses the code when it is the current one.
  Outcome Try(std::string_view code);

  // Replaces a code that ran out; called now and then, and by Try.
  void Tick();

  std::string Current();

  // Eight digits from the system's random source.
  static std::string RandomCode();

 private:
  void Renew();            // mu_ held
  bool LockedNow(Clock::time_point now);  // mu_ held

  Hooks hooks_;
  std::mutex mu_;
  std::string code_;
  Clock::time_point madeAt_;
  std::deque<Clock::time_point> wrong_;  // within the last kWrongWindow
  Clock::time_point lockedUntil_{};
};

}  // namespace app::serve
