/*
 * Holds the matcher's options and publishes the object last set up through an atomic pointer,
 * which is null until the first Setup.
 */
#include "app/relevance_matcher.h"

#include <atomic>

namespace app {
namespace {
std::atomic<RelevanceMatcher*> current{nullptr};
}

void RelevanceMatcher::Setup() {
  NOCASE = 0;
  WORDONLY = 0;
  current = this;
}

void RelevanceMatcher::SetOption(int option, bool flag) {
  if (option == 1) {
    if (NOCASE != flag) QUERY.clear();
    NOCASE = flag;
  } else if (option == 2) {
    WORDONLY = flag;
  }
}

RelevanceMatcher* RelevanceMatcher::Current() { return current; }

}  // namespace app
