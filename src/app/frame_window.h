// The application frame "RUD Erez": its window definition and the control
// numbers of the two menu items that start the inventory lists.
#pragma once

#include "runtime/ui/window_def.h"

namespace app {

inline constexpr int kFileStandardEipBrowse = -2;
inline constexpr int kFileSavingTheUserFromHimself = -3;

// 381 x 268 dialog units at the runtime's default position, a status bar
// and the menu bar; every item but the two list items is a standard action
// that the presenter performs itself.
rt::WindowDef AppFrameDefinition();

}  // namespace app
