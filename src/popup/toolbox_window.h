// The toolbox's window: no controls of its own (the buttons are created as
// the items ask), placed and sized by the runtime until the buttons are
// laid out.  Its timer brings the buttons in step with the owner's
// controls (EventTimer), so a button disabled on the owner shows disabled.
#pragma once

#include <string_view>

#include "runtime/ui/window_def.h"

namespace kit {

// timer: hundredths of a second between refreshes, 0 none.
rt::WindowDef ToolboxWindowDef(std::string_view title, int timer);

}  // namespace kit
