// "Count Settings": the form that shows and changes the count's settings,
// shared by every station: three tolerances (blank: not set) and blind
// counting.  "&OK" writes them, "&Cancel" (or Esc) leaves them as they
// were.  The procedure "CountSettings" runs it on its own thread.
#pragma once

#include "runtime/ui/window_def.h"

namespace app::count {

enum CountSettingsControl : int {
  kQuantityEntry = 1,
  kPercentEntry = 2,
  kValueEntry = 3,
  kBlindCheck = 4,
  kQuantityPrompt = 5,
  kPercentPrompt = 6,
  kValuePrompt = 7,
  kSettingsOk = 8,
  kSettingsCancel = 9,
};

extern const char* const kCountSettingsCaption;

}  // namespace app::count

namespace app {

void CountSettingsForm();

}  // namespace app
