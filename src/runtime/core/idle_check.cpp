/*
 * Keeps one callable per thread; asking for it or running it uses Find, so a thread that never set
 * a check gets no instance.
 */
#include "runtime/core/idle_check.h"

#include "runtime/core/per_thread.h"

namespace rt {
namespace {

PerThread<std::function<bool()>>& Checks() {
  static PerThread<std::function<bool()>> checks;
  return checks;
}

}  // namespace

void SetIdleCheck(std::function<bool()> check) { Checks().Get() = std::move(check); }

bool HasIdleCheck() {
  auto* c = Checks().Find();
  return c && *c;
}

bool RunIdleCheck() {
  auto* c = Checks().Find();
  return c && *c && (*c)();
}

}  // namespace rt
