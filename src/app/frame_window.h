// The application frame "RUD Erez": its window definition and the control
// numbers of the menu items that start procedures (the two inventory lists
// and the count windows).
#pragma once

#include "runtime/ui/window_def.h"

namespace app {

inline constexpr int kFileStandardEipBrowse = -2;
inline constexpr int kFileSavingTheUserFromHimself = -3;
// The Count menu comes after the design's menus in numbering (-16 is the
// menu itself) so that every number the design gives stays as it is.
inline constexpr int kCountLines = -17;
inline constexpr int kCountScan = -18;
inline constexpr int kCountReport = -19;
inline constexpr int kCountSettings = -25;
inline constexpr int kCountReview = -26;
inline constexpr int kCountHistory = -27;
inline constexpr int kCountImport = -40;
inline constexpr int kCountExport = -41;

// 381 x 268 dialog units at the runtime's default position, a status bar
// and the menu bar; every item but those that start procedures is a standard action
// that the presenter performs itself.
rt::WindowDef AppFrameDefinition();

}  // namespace app
