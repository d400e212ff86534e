// Presenter input into events.  This is the one place that decides what a
// key or a click means, so every presenter raises the same events.
#include <algorithm>

#include "runtime/data/utf8.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/window_fit.h"
#include "runtime/ui/window_model.h"
#include "runtime/ui/windows.h"

namespace rt::ui_detail {

namespace {

// What one input carries through the helpers: the window it changes, the list its events are added
// to, and the key stamped on each of those events.
struct Out {
  WindowModel& w;
  std::vector<Event>& events;
  int key = 0;
  int chr = 0;

  void Emit(int event, int control) {
    Event e = MakeEvent(event, control, w.id);
    e.keyCode = key;
    e.keyChar = chr;
    events.push_back(std::move(e));
  }
};

// The controls Tab stops at. FocusTo does not ask this, so callers that must skip other types
// check it first.
bool Focusable(const ControlModel& c) {
  return c.type == ControlType::Entry || c.type == ControlType::Button ||
         c.type == ControlType::Check || c.type == ControlType::List;
}

// Takes a typed-into entry's contents: EventAccepted, or EventRejected when
// they do not fit its picture (the variable keeps its value).
bool Commit(Out& o, ControlModel& c) {
  if (!UpdateControl(o.w, c)) {
    o.Emit(EventRejected, c.number);
    return false;
  }
  DisplayControl(o.w, c);
  o.Emit(EventAccepted, c.number);
  return true;
}

// Moves the focus as the user does: the entry left is accepted first, and
// a rejected entry keeps the focus.
bool FocusTo(Out& o, int control) {
  WindowModel& w = o.w;
  // Focus on the same control is a success without events, and text typed so far stays
  // uncommitted.
  if (w.focus == control) return true;
  if (ControlModel* old = w.Find(w.focus)) {
    // An entry that was not modified is left silently, without EventAccepted. On a rejection
    // nothing below runs, so focus and status text stay as they were.
    if (old->type == ControlType::Entry && old->modified && !Commit(o, *old)) return false;
  }
  w.focus = control;
  if (ControlModel* c = w.Find(control)) {
    // A control without a message leaves the previous status text standing.
    if (!c->msg.empty()) w.statusText = c->msg;
  }
  o.Emit(EventSelected, control);
  return true;
}

void TabFrom(Out& o, bool backward) {
  WindowModel& w = o.w;
  int n = static_cast<int>(w.controls.size());
  if (n == 0) return;
  // -1 means the focus is on no control of this window; Tab then starts at the first control and
  // Shift+Tab at the last.
  int at = -1;
  for (int i = 0; i < n; ++i) {
    if (w.controls[i].number == w.focus) at = i;
  }
  for (int step = 1; step <= n; ++step) {
    // The added multiples of n keep the remainder from going negative. With 5 controls, forward
    // from index 4 gives (4 + 1 + 5) % 5 = 0, and backward from 0 gives (0 - 1 + 10) % 5 = 4. The
    // last step comes back to the start, so the search ends even when no other control can take
    // the focus.
    int i = backward ? ((at < 0 ? 0 : at) - step + 2 * n) % n : (at + step + n) % n;
    ControlModel& c = w.controls[i];
    if (Focusable(c) && w.Usable(c)) {
      FocusTo(o, c.number);
      return;
    }
  }
}

// A check box changes its variable at once, as a button acts at once.
void Toggle(Out& o, ControlModel& check) {
  check.selected = check.selected != 0 ? 0 : 1;
  // The new state is passed on before the event is queued, so whoever handles EventAccepted finds
  // it already changed.
  UpdateControl(o.w, check);
  o.Emit(EventAccepted, check.number);
}

// Presses the first usable default button in control order, without moving the focus. With none,
// nothing happens.
void PressDefault(Out& o) {
  for (ControlModel& c : o.w.controls) {
    if (c.type == ControlType::Button && c.isDefault && o.w.Usable(c)) {
      o.Emit(EventAccepted, c.number);
      return;
    }
  }
}

// True when the control or its window has the key alerted. c may be null, which leaves the
// window's alerts, and key 0 matches none of those.
bool Alerted(WindowModel& w, ControlModel* c, int key) {
  if (c != nullptr && c->IsAlerted(key)) return true;
  for (const auto& [slot, k] : w.alerts) {
    if (k == key && key != 0) return true;
  }
  return false;
}

// 0 means the key does not scroll; KeyOnList relies on that to tell the two kinds apart.
int ScrollEventOfKey(int key) {
  switch (key) {
    case KeyUp: return EventScrollUp;
    case KeyDown: return EventScrollDown;
    case KeyPgUp: return EventPageUp;
    case KeyPgDn: return EventPageDown;
    case KeyCtrlHome: return EventScrollTop;
    case KeyCtrlEnd: return EventScrollBottom;
    default: return 0;
  }
}

int ScrollEventOfPart(ScrollPart part) {
  switch (part) {
    case ScrollPart::LineUp: return EventScrollUp;
    case ScrollPart::LineDown: return EventScrollDown;
    case ScrollPart::PageUp: return EventPageUp;
    case ScrollPart::PageDown: return EventPageDown;
    case ScrollPart::Top: return EventScrollTop;
    case ScrollPart::Bottom: return EventScrollBottom;
  }
  return 0;
}

// A list that scrolls itself: the highlight moves by a scroll event's worth.
void MoveSelection(Out& o, ControlModel& list, int scrollEvent) {
  long count = o.w.RowCount(list);
  if (count <= 0) return;
  // At least one row, so that paging still moves when no full row fits.
  long page = std::max(1, o.w.RowsThatFit(list));
  // With no row highlighted, moves count from row 1: Down goes to row 2 and Up lands on row 1.
  long s = list.selected < 1 ? 1 : list.selected;
  switch (scrollEvent) {
    case EventScrollUp: s -= 1; break;
    case EventScrollDown: s += 1; break;
    case EventPageUp: s -= page; break;
    case EventPageDown: s += page; break;
    case EventScrollTop: s = 1; break;
    case EventScrollBottom: s = count; break;
    default: return;
  }
  // With 10 rows, a page of 4 and row 8 highlighted, page down gives 12, which is cut to 10. A
  // second page down stays at 10 and raises no event.
  s = std::clamp(s, 1L, count);
  if (s == list.selected) return;
  list.selected = s;
  o.Emit(EventNewSelection, list.number);
}

void KeyOnList(Out& o, ControlModel& list, int key, int chr) {
  int scroll = ScrollEventOfKey(key);
  // An immediate list does not move its own highlight; the program gets the scroll event and
  // decides what to show.
  if (list.immediate) {
    if (scroll != 0) return o.Emit(scroll, list.number);
    // Typing on a paged list feeds its locator.
    if (chr != 0 || key == KeyBackspace) return o.Emit(EventAlertKey, list.number);
  } else if (scroll != 0) {
    return MoveSelection(o, list, scroll);
  }
  if (key == KeyEnter) {
    // Enter accepts the list first and then presses the default button, so the program sees the
    // events in that order.
    o.Emit(EventAccepted, list.number);
    PressDefault(o);
  }
}

void Key(Out& o, const RawInput& in) {
  WindowModel& w = o.w;
  int key = in.keyCode;
  ControlModel* c = w.Find(in.control != 0 ? in.control : w.focus);
  // This comes before the alert test, so a hidden or disabled control swallows even alerted keys.
  if (c != nullptr && !w.Usable(*c)) return;
  // An alerted key loses its usual meaning: an alerted Enter neither commits the entry nor presses
  // the default button.
  if (Alerted(w, c, key)) return o.Emit(EventAlertKey, c != nullptr ? c->number : 0);
  if (key == KeyTab || key == KeyShiftTab) {
    // Committing here, and not just in FocusTo, also covers a window whose only stop is this
    // entry: there the focus does not change and FocusTo would return early.
    if (c != nullptr && c->type == ControlType::Entry && c->modified && !Commit(o, *c)) return;
    return TabFrom(o, key == KeyShiftTab);
  }
  if (c == nullptr) {
    if (key == KeyEnter) PressDefault(o);
    return;
  }
  switch (c->type) {
    case ControlType::List:
      return KeyOnList(o, *c, key, in.keyChar);
    case ControlType::Entry:
      if (key == KeyEnter) {
        // Enter commits even an unmodified entry, unlike leaving it. A rejected one stops here, so
        // the default button is not pressed on bad contents.
        if (!Commit(o, *c)) return;
        PressDefault(o);
      }
      return;
    case ControlType::Button:
      if (key == KeyEnter || key == KeySpace) o.Emit(EventAccepted, c->number);
      return;
    case ControlType::Check:
      if (key == KeySpace) return Toggle(o, *c);
      if (key == KeyEnter) PressDefault(o);
      return;
    default:
      if (key == KeyEnter) PressDefault(o);
      return;
  }
}

void ChooseTab(Out& o, int tabNumber) {
  WindowModel& w = o.w;
  ControlModel* tab = w.Find(tabNumber);
  if (tab == nullptr || tab->type != ControlType::Tab || !w.Usable(*tab)) return;
  ControlModel* sheet = w.Find(tab->parent);
  if (sheet == nullptr || sheet->type != ControlType::Sheet) return;
  // Tabs are numbered from 1 within their own sheet, in control order, with hidden ones counted
  // too.
  long index = 0, n = 0;
  for (const ControlModel& t : w.controls) {
    if (t.type == ControlType::Tab && t.parent == sheet->number) {
      ++n;
      if (t.number == tabNumber) index = n;
    }
  }
  // A sheet with nothing selected counts as showing its first tab. With selected 0, choosing the
  // first tab raises nothing, while choosing the third stores 3 and raises EventNewSelection.
  if (index == 0 || index == (sheet->selected > 0 ? sheet->selected : 1)) return;
  sheet->selected = index;
  UpdateControl(w, *sheet);
  o.Emit(EventNewSelection, sheet->number);
}

void Mouse(Out& o, const RawInput& in) {
  WindowModel& w = o.w;
  ControlModel* c = w.Find(in.control);
  if (c == nullptr || !w.Usable(*c)) return;
  int key = in.kind == InputKind::Click         ? KeyMouseLeft
            : in.kind == InputKind::DoubleClick ? KeyDoubleClick
                                                : KeyMouseRight;
  // Mouse buttons travel as key codes, so the same alert test serves keys and clicks.
  o.key = key;
  Ui().keyCode = key;
  Ui().keyChar = 0;
  switch (c->type) {
    case ControlType::List: {
      // The position is stored before any event or focus change, so handlers can read it even for
      // a right click or when the focus is refused.
      c->mouseRow = in.row;
      c->mouseColumn = in.column;
      // Without a zone from the presenter the row decides: row 3 gives ZoneRow, row 0 gives
      // ZoneBelow.
      c->mouseZone = in.zone != ZoneNowhere ? in.zone : (in.row > 0 ? ZoneRow : ZoneBelow);
      if (in.kind == InputKind::RightClick) {
        if (Alerted(w, c, key)) o.Emit(EventAlertKey, c->number);
        return;
      }
      // When the entry being left is rejected, the click has no further effect, so the highlight
      // stays too.
      if (!FocusTo(o, c->number)) return;
      if (in.kind == InputKind::Click) {
        long count = w.RowCount(*c);
        // While a control edits a row in place, the row stays highlighted.
        if (c->mouseZone == ZoneRow && in.row >= 1 && in.row <= count) {
          if (c->editControls.empty()) c->selected = in.row;
          // Raised even when the clicked row was already highlighted, unlike in MoveSelection.
          o.Emit(EventNewSelection, c->number);
        }
        if (Alerted(w, c, key)) o.Emit(EventAlertKey, c->number);
        return;
      }
      // A double click raises one event, either the alert or the acceptance, and leaves the
      // highlight alone.
      o.Emit(Alerted(w, c, key) ? EventAlertKey : EventAccepted, c->number);
      return;
    }
    case ControlType::Button:
      if (in.kind == InputKind::RightClick) {
        if (Alerted(w, c, key)) o.Emit(EventAlertKey, c->number);
        return;
      }
      if (in.kind == InputKind::DoubleClick) return;  // the first click pressed it
      // The entry being left is committed before the button acts, so a rejected value stops the
      // press.
      if (!FocusTo(o, c->number)) return;
      o.Emit(EventAccepted, c->number);
      return;
    case ControlType::Check:
      if (in.kind != InputKind::Click) return;
      if (!FocusTo(o, c->number)) return;
      return Toggle(o, *c);
    case ControlType::Entry:
      if (in.kind == InputKind::RightClick) {
        if (Alerted(w, c, key)) o.Emit(EventAlertKey, c->number);
        return;
      }
      FocusTo(o, c->number);
      // The alert is sent even if the focus could not move here.
      if (in.kind == InputKind::DoubleClick && Alerted(w, c, key)) o.Emit(EventAlertKey, c->number);
      return;
    case ControlType::Tab:
      if (in.kind == InputKind::Click) ChooseTab(o, c->number);
      return;
    default:
      if (Alerted(w, c, key)) o.Emit(EventAlertKey, c->number);
      return;
  }
}

void Scroll(Out& o, ControlModel& list, int scrollEvent, int times) {
  // One round per wheel notch, so an immediate list gets a separate event for each.
  for (int i = 0; i < times; ++i) {
    if (list.immediate) {
      o.Emit(scrollEvent, list.number);
    } else {
      MoveSelection(o, list, scrollEvent);
    }
  }
}

}  // namespace

void TranslateInput(WindowModel& w, const RawInput& in, std::vector<Event>& events) {
  Out o{w, events};
  switch (in.kind) {
    case InputKind::Key: {
      o.key = in.keyCode;
      o.chr = in.keyChar;
      Ui().keyCode = in.keyCode;
      Ui().keyChar = in.keyChar;
      return Key(o, in);
    }
    case InputKind::Text: {
      ControlModel* c = w.Find(in.control);
      if (c == nullptr || c->type != ControlType::Entry || c->readOnly || !w.Usable(*c)) return;
      if (!FocusTo(o, c->number)) return;
      c->screen = in.text;
      // A text field takes as many bytes as its picture is wide: more
      // typing is refused with a beep, pasted text cut after its last
      // whole character.
      if (c->picture.kind == PictureKind::String && c->picture.width > 0 &&
          c->screen.size() > static_cast<size_t>(c->picture.width)) {
        c->screen.resize(Utf8Prefix(c->screen, static_cast<size_t>(c->picture.width)));
        rt::Beep(0, 0);
      }
      c->modified = true;
      return;
    }
    case InputKind::Click:
    case InputKind::DoubleClick:
    case InputKind::RightClick:
      return Mouse(o, in);
    case InputKind::Wheel: {
      ControlModel* c = w.Find(in.control);
      if (c == nullptr || c->type != ControlType::List || !w.Usable(*c) || in.delta == 0) return;
      return Scroll(o, *c, in.delta > 0 ? EventScrollUp : EventScrollDown, std::abs(in.delta));
    }
    case InputKind::ScrollBar: {
      ControlModel* c = w.Find(in.control);
      if (c == nullptr || c->type != ControlType::List || !w.Usable(*c)) return;
      return Scroll(o, *c, ScrollEventOfPart(in.part), 1);
    }
    case InputKind::Thumb: {
      ControlModel* c = w.Find(in.control);
      if (c == nullptr || c->type != ControlType::List || !w.Usable(*c)) return;
      int pos = std::clamp(in.position, 0, 100);
      if (c->immediate) {
        c->vscrollPos = pos;
        return o.Emit(EventScrollDrag, c->number);
      }
      long count = w.RowCount(*c);
      if (count <= 0) return;
      long row = std::clamp(1 + (count - 1) * pos / 100, 1L, count);
      if (row != c->selected) {
        c->selected = row;
        o.Emit(EventNewSelection, c->number);
      }
      return;
    }
    case InputKind::ChooseTab:
      return ChooseTab(o, in.control);
    case InputKind::Menu: {
      MenuModel* m = w.FindMenu(in.control);
      // Standard actions are the presenter's; a menu header is no choice.
      if (m == nullptr || m->disabled || m->isMenu || m->action != 0) return;
      return o.Emit(EventAccepted, m->number);
    }
    case InputKind::Close:
      return o.Emit(EventCloseWindow, 0);
    case InputKind::Resize:
      if (in.width > 0) w.at.width = in.width;
      if (in.height > 0) w.at.height = in.height;
      FitControls(w);
      return o.Emit(EventSized, 0);
    case InputKind::Move:
      w.at.x = in.x;
      w.at.y = in.y;
      w.placeChosen = false;
      return o.Emit(EventMoved, 0);
    case InputKind::Maximize:
      w.maximized = true;
      w.iconized = false;
      return o.Emit(EventSized, 0);
    case InputKind::Iconize:
      w.iconized = true;
      w.maximized = false;
      return o.Emit(EventIconized, 0);
    case InputKind::Restore:
      w.iconized = false;
      w.maximized = false;
      o.Emit(EventRestored, 0);
      return o.Emit(EventSized, 0);
    case InputKind::Focus: {
      ControlModel* c = w.Find(in.control);
      if (c == nullptr || !w.Usable(*c)) return;
      FocusTo(o, c->number);
      return;
    }
    case InputKind::Activate:
      return o.Emit(in.active ? EventGainFocus : EventLoseFocus, 0);
  }
}

}  // namespace rt::ui_detail
