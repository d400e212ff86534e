#include "app/serve/applied_scans.h"

namespace app::serve {

std::optional<std::string> AppliedScansInMemory::Answer(std::string_view id) {
  std::lock_guard<std::mutex> lock(mu_);
  auto found = answers_.find(id);
  if (found == answers_.end()) return std::nullopt;
  return found->second;
}

void AppliedScansInMemory::Remember(std::string_view id, std::string answer) {
  std::lock_guard<std::mutex> lock(mu_);
  answers_.emplace(std::string(id), std::move(answer));
}

}  // namespace app::serve
