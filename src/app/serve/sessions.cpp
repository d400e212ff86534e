/*
 * Keeps paired browsers' sessions in a map by token, guarded by one mutex. Start adds one, Find
 * refuses and drops one that ran out, and Expire sweeps those nobody asks for. Shared ownership
 * lets a request finish with a session already dropped from the map.
 */
#include "app/serve/sessions.h"

#include "runtime/core/random_bytes.h"

namespace app::serve {

Sessions::Sessions(std::function<Clock::time_point()> now) : now_(std::move(now)) {
  if (!now_) now_ = [] { return Clock::now(); };
}

std::shared_ptr<Session> Sessions::Start(const std::string& station) {
  auto session = std::make_shared<Session>();
  session->token = rt::RandomHex(16);
  session->station = station;
  session->started = now_();
  std::lock_guard<std::mutex> lock(mu_);
  byToken_[session->token] = session;
  return session;
}

std::shared_ptr<Session> Sessions::Find(const std::string& token) {
  std::lock_guard<std::mutex> lock(mu_);
  auto found = byToken_.find(token);
  if (found == byToken_.end()) return nullptr;
  // Age counts from the start, so use does not extend it; at exactly 12 hours the session is over.
  if (now_() - found->second->started >= kLifetime) {
    byToken_.erase(found);
    return nullptr;
  }
  return found->second;
}

void Sessions::Expire() {
  std::lock_guard<std::mutex> lock(mu_);
  const Clock::time_point now = now_();
  for (auto it = byToken_.begin(); it != byToken_.end();) {
    if (now - it->second->started >= kLifetime) {
      it = byToken_.erase(it);
    } else {
      ++it;
    }
  }
}

size_t Sessions::Count() {
  std::lock_guard<std::mutex> lock(mu_);
  return byToken_.size();
}

}  // namespace app::serve
