#include "runtime/ui/window_fit.h"

#include <algorithm>

#include "runtime/ui/format/geometry.h"
#include "runtime/ui/window_model.h"

namespace rt::ui_detail {

namespace {

// The smallest width a list keeps, in dialog units: a column or two.
constexpr int kSmallestListWidth = 80;

// What a control does when the window's size moves away from its design.
struct Follow {
  bool moveX = false, moveY = false;   // keeps its distance from the right / bottom edge
  bool growX = false, growY = false;   // takes the difference itself
};

int Right(const Rect& r) { return r.x + r.width; }
int Bottom(const Rect& r) { return r.y + r.height; }

const ControlModel* StretchList(const WindowModel& w) {
  for (const ControlModel& c : w.controls) {
    if (c.number == w.stretchList) return &c;
  }
  return nullptr;
}

Follow FollowOf(const WindowModel& w, const ControlModel& c, const Rect& list, int depth = 0) {
  Follow f;
  const Rect& r = c.designed;
  if (c.type == ControlType::Tab) return f;  // the sheet's own business
  if (c.number == w.stretchList ||
      (r.x <= list.x && r.y <= list.y && Right(r) >= Right(list) && Bottom(r) >= Bottom(list))) {
    f.growX = f.growY = true;
    return f;
  }
  // A control in a group moves with the group, never stretches with it.
  if (c.parent != 0 && depth < 8) {
    for (const ControlModel& p : w.controls) {
      if (p.number != c.parent || p.type != ControlType::Group) continue;
      Follow g = FollowOf(w, p, list, depth + 1);
      g.growX = g.growY = false;
      return g;
    }
  }
  f.moveY = r.y >= Bottom(list);
  if (r.x >= Right(list)) {
    f.moveX = true;
  } else if (Right(r) > list.x) {
    // Over or under the list: as wide as it, it stretches; on its right
    // half it goes with the right edge (a Close under a list).
    if (r.x <= list.x && Right(r) >= Right(list)) {
      f.growX = true;
    } else {
      f.moveX = 2 * r.x + r.width > 2 * list.x + list.width;
    }
  }
  return f;
}

// Its header, two rows and the bar it scrolls across by once narrower.
int SmallestListHeight(const WindowModel& w) {
  const int pixels = w.metrics.listHeaderHeight + 2 * w.metrics.listRowHeight + w.metrics.scrollBarExtent;
  return PixelsToDialogUnitsY(pixels, w.metrics.font) + 1;
}

// How far the window's size is from its design, as far as the list can
// give it: never below its header and two rows, or its smallest width.
std::pair<int, int> Difference(const WindowModel& w, const Rect& list) {
  int dw = w.at.width - w.designedWidth;
  int dh = w.at.height - w.designedHeight;
  const int smallestHeight = SmallestListHeight(w);
  dw = std::max(dw, std::min(0, kSmallestListWidth - list.width));
  dh = std::max(dh, std::min(0, smallestHeight - list.height));
  return {dw, dh};
}

Rect Displaced(const Rect& r, const Follow& f, int dw, int dh) {
  Rect out = r;
  if (f.moveX) out.x += dw;
  if (f.moveY) out.y += dh;
  if (f.growX) out.width += dw;
  if (f.growY) out.height += dh;
  return out;
}

}  // namespace

void NoteDesign(WindowModel& w) {
  w.designedWidth = w.at.width;
  w.designedHeight = w.at.height;
  w.stretchList = 0;
  long largest = 0;
  for (ControlModel& c : w.controls) {
    c.designed = c.at;
    if (c.type != ControlType::List) continue;
    const long area = static_cast<long>(c.at.width) * c.at.height;
    if (area > largest) {
      largest = area;
      w.stretchList = c.number;
    }
  }
}

void FitControls(WindowModel& w) {
  const ControlModel* stretch = StretchList(w);
  if (stretch == nullptr) return;
  const Rect list = stretch->designed;
  const auto [dw, dh] = Difference(w, list);
  for (ControlModel& c : w.controls) c.at = Displaced(c.designed, FollowOf(w, c, list), dw, dh);
}

void NoteDesignedPlace(WindowModel& w, ControlModel& c) {
  const ControlModel* stretch = StretchList(w);
  if (stretch == nullptr) {
    c.designed = c.at;
    return;
  }
  const Rect list = stretch->designed;
  const auto [dw, dh] = Difference(w, list);
  c.designed = Displaced(c.at, FollowOf(w, c, list), -dw, -dh);
}

std::pair<int, int> SmallestSize(const WindowModel& w) {
  const ControlModel* stretch = StretchList(w);
  if (stretch == nullptr) return {0, 0};
  const Rect list = stretch->designed;
  const int smallestHeight = SmallestListHeight(w);
  return {w.designedWidth - std::max(0, list.width - kSmallestListWidth),
          w.designedHeight - std::max(0, list.height - smallestHeight)};
}

}  // namespace rt::ui_detail
