// How a window's controls follow its size.
//
// A window with a list is laid out around that list, as a desktop dialog
// with a stretching table is: when the window is made smaller or larger
// than it was designed (the user drags its border, the presenter fits it to
// a small screen, a saved size is restored), the list takes the difference
// and gives up or gains rows and width, a sheet around it with it; controls
// below the list keep their distance from the bottom edge, those right of
// it (or right of its middle, like a Close button under it) from the right
// edge, and a control as wide as the list under it stretches with it.  A
// control in a group follows its group.  The list never gets smaller than
// its header and two rows, so a window has a smallest size; a window
// without a list keeps its controls where they are.
//
// The places are computed from the designed ones (the definition's, or the
// program's own when it moves a control), so shrinking and growing again
// gives the designed layout back exactly.
#pragma once

#include <utility>

namespace rt::ui_detail {

struct WindowModel;
struct ControlModel;

// Remembers the window's size and its controls' places as designed; at
// opening, before any size change.
void NoteDesign(WindowModel& w);

// Places every control for the window's present size.
void FitControls(WindowModel& w);

// The program placed c (its at): the design takes that place, as it is
// meant in the window's present size.
void NoteDesignedPlace(WindowModel& w, ControlModel& c);

// The smallest size the window's layout can take, in dialog units; 0 by 0
// where it has no list to give up room (it cannot be laid out smaller).
std::pair<int, int> SmallestSize(const WindowModel& w);  // width, height

}  // namespace rt::ui_detail
