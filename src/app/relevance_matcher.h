// RelevanceMatcher: the text matcher of query-by-example.  No window of
// this program matches text with it; the program only creates it, sets its
// options and shuts it down, so only that much lives here.  One instance
// (AppMatcher) for the process: the start-up's process handlers set it up
// before the first runtime thread and shut it down after the last, and no
// thread touches it between, so it takes no lock.
#pragma once

#include <cstdint>
#include <string>

namespace app {

class RelevanceMatcher {
 public:
  void Setup();
  // 1: NOCASE (a change forgets the remembered query); 2: WORDONLY.
  void SetOption(int option, bool flag);
  void Shutdown() {}

  static RelevanceMatcher* Current();

  uint8_t NOCASE = 0;  // 1: matching ignores case
  uint8_t WORDONLY = 0;  // 1: only whole words match
  std::string QUERY;  // the remembered query
};

}  // namespace app
