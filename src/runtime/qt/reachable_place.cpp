#include "runtime/qt/reachable_place.h"

#include <algorithm>

namespace rt {

namespace {

// The start of a span of length `size` moved back as far as needed to end
// inside [first, first + room), never before first.
int Reachable(int start, int size, int first, int room) {
  if (size >= room) return first;
  return std::max(first, std::min(start, first + room - size));
}

}  // namespace

QPoint ReachablePlace(const QRect& window, const QRect& visible, bool placedByProgram) {
  if (visible.isEmpty() || visible.contains(window)) return window.topLeft();
  if (placedByProgram && window.intersects(visible)) return window.topLeft();
  return {Reachable(window.left(), window.width(), visible.left(), visible.width()),
          Reachable(window.top(), window.height(), visible.top(), visible.height())};
}

}  // namespace rt
