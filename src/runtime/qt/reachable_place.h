// Where a window opening inside the frame's area goes so that the user can
// reach all of it: its OK and Cancel must not open below the visible part
// of the area, to be found only by scrolling.
#pragma once

#include <QPoint>
#include <QRect>

namespace rt {

// window is where the window would open, visible the part of the area the
// user sees, both in the area's coordinates.  A place the area chose is
// moved up and left as far as needed to bring the whole window into sight;
// one larger than the visible part goes to its top-left corner.  A place
// the program set (a saved one) is kept while any of it can be seen, and
// treated as the area's choice once none of it can.
QPoint ReachablePlace(const QRect& window, const QRect& visible, bool placedByProgram);

}  // namespace rt
