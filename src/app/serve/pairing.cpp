#include "app/serve/pairing.h"

#include <cstdint>
#include <cstdio>

#include "runtime/core/random_bytes.h"

namespace app::serve {
namespace {

// Compares without stopping at the first difference, so the time taken
// tells nothing about how many digits were right.
bool SameCode(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string Pairing::RandomCode() {
  uint64_t bits = 0;
  rt::RandomBytes(&bits, sizeof bits);
  char text[16];
  std::snprintf(text, sizeof text, "%08u", static_cast<unsigned>(bits % 100000000u));
  return text;
}

Pairing::Pairing(Hooks hooks) : hooks_(std::move(hooks)) {
  if (!hooks_.now) hooks_.now = [] { return Clock::now(); };
  if (!hooks_.newCode) hooks_.newCode = RandomCode;
  std::lock_guard<std::mutex> lock(mu_);
  Renew();
}

void Pairing::Renew() {
  std::string next = hooks_.newCode();
  // A browser that just failed with the old code must not succeed with
  // the same digits by chance.
  while (next == code_) next = hooks_.newCode();
  code_ = std::move(next);
  madeAt_ = hooks_.now();
  if (hooks_.announce) hooks_.announce(code_);
}

bool Pairing::LockedNow(Clock::time_point now) {
  while (!wrong_.empty() && now - wrong_.front() >= kWrongWindow) wrong_.pop_front();
  return now < lockedUntil_;
}

Pairing::Outcome Pairing::Try(std::string_view code) {
  std::lock_guard<std::mutex> lock(mu_);
  const Clock::time_point now = hooks_.now();
  if (now - madeAt_ >= kCodeLife) Renew();
  if (LockedNow(now)) return Outcome::Locked;
  if (SameCode(code, code_)) {
    Renew();
    return Outcome::Paired;
  }
  wrong_.push_back(now);
  if (static_cast<int>(wrong_.size()) >= kWrongLimit) {
    lockedUntil_ = now + kLockTime;
    wrong_.clear();
  }
  return Outcome::Wrong;
}

void Pairing::Tick() {
  std::lock_guard<std::mutex> lock(mu_);
  if (hooks_.now() - madeAt_ >= kCodeLife) Renew();
}

std::string Pairing::Current() {
  std::lock_guard<std::mutex> lock(mu_);
  return code_;
}

}  // namespace app::serve
