// "Count Lines": the count's lines in the inventory list's five orders,
// with "&Insert", "C&hange" and "De&lete" beside "&Close".  Each record
// action runs the "Count Line" form (count_line_form.h) on this thread;
// the list then finds its place again: a new line highlighted, a deleted
// line's neighbour highlighted, a changed line where its key now puts it.
//
// The frame's Count menu starts it, by the name "CountLines", on a thread
// of its own; its window's place is kept in the section of that name.
#pragma once

#include "runtime/ui/window_def.h"

namespace rt {
class Queue;
}

namespace app {

inline constexpr const char* kCountLinesProcedure = "CountLines";
extern const char* const kCountLinesCaption;

void CountLines();

// The window: the inventory list's with its record buttons shown, in the
// order Tab visits them, inside one group along the bottom edge.
rt::WindowDef CountLinesWindowDefinition(rt::Queue* rows, bool blind = false);

}  // namespace app
