// Property get and set by number on a locked window model.
#include <algorithm>
#include <cstdlib>

#include "runtime/ui/equates.h"
#include "runtime/ui/window_fit.h"
#include "runtime/ui/window_model.h"

namespace rt::ui_detail {

namespace {

// A cleared flag reads as blank, not "0"; ToFlag takes either back as false.
std::string Flag(bool f) { return f ? "1" : ""; }
std::string Num(long long n) { return std::to_string(n); }

// Reads the leading decimal number and ignores what follows: "12abc" gives 12, and blank or plain
// words give 0. Setters built on it therefore treat a blank value as 0.
long ToLong(const std::string& s) { return std::strtol(s.c_str(), nullptr, 10); }

// Flags take "1", "true" or any non-zero number; blank and "0" clear.
bool ToFlag(const std::string& s) {
  std::size_t i = s.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  // The first character that is not a space decides whether the value is read as a number. Text
  // that starts with neither a digit nor a minus sign sets the flag, whatever it says.
  if (s[i] == '-' || (s[i] >= '0' && s[i] <= '9')) return std::strtol(s.c_str(), nullptr, 10) != 0;
  return true;
}

// Size and position: kDefault written as a number keeps the value.  True
// when a value was written.
bool SetCoord(int& field, const std::string& value) {
  long v = ToLong(value);
  // Tested on the long, before the cast: 2147483648 is one more than an int can hold, so it has to
  // be recognised while it is still whole.
  if (v == static_cast<long>(kDefault) || v == 2147483648L) return false;
  field = static_cast<int>(v);
  return true;
}

// Turns a 1-based column number into a pointer, null when the list has no such column. It points
// into the format's vector, so it must not be kept across a write of PropText, which replaces the
// format.
const ListColumn* Column(const ControlModel& c, int index) {
  if (index < 1 || index > static_cast<int>(c.format.columns.size())) return nullptr;
  return &c.format.columns[index - 1];
}

// A slot that holds 0 reads as blank, just like a missing one; AlertSet likewise takes both as
// free.
std::string AlertGet(const std::map<int, int>& alerts, int index) {
  auto it = alerts.find(index);
  return it == alerts.end() || it->second == 0 ? std::string() : Num(it->second);
}

// Slots run from 1 to 255. With an index in that range the key replaces what the slot held, and
// key 0 empties it. With index 0 or less the key goes to the lowest free slot: if 1 and 3 are
// taken, it lands in 2. When no slot is free, or the index is over 255, the key is dropped.
void AlertSet(std::map<int, int>& alerts, int index, const std::string& value) {
  long key = ToLong(value);
  if (index <= 0) {
    // No slot given: the first free one.
    if (key == 0) return;
    for (int s = 1; s <= 255; ++s) {
      // The find comes first so that the [] lookup runs only for a slot that exists and does not
      // add an entry.
      if (alerts.find(s) == alerts.end() || alerts[s] == 0) {
        alerts[s] = static_cast<int>(key);
        return;
      }
    }
    return;
  }
  if (index > 255) return;
  if (key == 0) {
    alerts.erase(index);
  } else {
    alerts[index] = static_cast<int>(key);
  }
}

std::string WindowGet(WindowModel& w, int prop, int index) {
  switch (prop) {
    case PropText: return w.caption;
    case PropXPos: return Num(w.at.x);
    case PropYPos: return Num(w.at.y);
    case PropWidth: return Num(w.at.width);
    case PropHeight: return Num(w.at.height);
    case PropResize: return Flag(w.resizable);
    case PropMaximize: return Flag(w.maximized);
    case PropIconize: return Flag(w.iconized);
    case PropAcceptAll: return Flag(w.acceptAll);
    case PropVisible: return Flag(true);
    case PropIcon: return w.icon;
    case PropAlert: return AlertGet(w.alerts, index);
    case PropMsg: return w.statusText;
    default: {
      // A property without a field of its own is kept as text under its number and index. One that
      // was never written reads as blank, and found stays true.
      auto it = w.extra.find({prop, index});
      return it == w.extra.end() ? std::string() : it->second;
    }
  }
}

void WindowSet(WindowModel& w, int prop, const std::string& v, int index) {
  switch (prop) {
    case PropText: w.caption = v; return;
    // A place the program writes is its own, even where the default was.
    case PropXPos: if (SetCoord(w.at.x, v)) w.placeChosen = false; return;
    case PropYPos: if (SetCoord(w.at.y, v)) w.placeChosen = false; return;
    // The size is stored first, since the controls are fitted to the window as it then stands. The
    // fit runs even when SetCoord kept the old width.
    case PropWidth: SetCoord(w.at.width, v); FitControls(w); return;
    case PropHeight: SetCoord(w.at.height, v); FitControls(w); return;
    case PropResize: w.resizable = ToFlag(v); return;
    // Maximized and iconized exclude each other: setting one clears the other, while clearing one
    // leaves the other as it was.
    case PropMaximize: w.maximized = ToFlag(v); if (w.maximized) w.iconized = false; return;
    case PropIconize: w.iconized = ToFlag(v); if (w.iconized) w.maximized = false; return;
    // Any write starts acceptAllNext again from 0, even one that repeats the current value.
    case PropAcceptAll: w.acceptAll = ToFlag(v); w.acceptAllNext = 0; return;
    case PropIcon: w.icon = v; return;
    case PropAlert: AlertSet(w.alerts, index, v); return;
    case PropMsg: w.statusText = v; return;
    default: w.extra[{prop, index}] = v; return;
  }
}

std::string MenuGet(MenuModel& m, int prop) {
  switch (prop) {
    case PropText: return m.text;
    case PropType: return Num(m.isMenu ? CreateMenu : CreateItem);
    case PropDisable: return Flag(m.disabled);
    case PropFeq: return Num(m.number);
    case PropMsg: return m.msg;
    case PropVisible: return Flag(true);
    default: return {};
  }
}

// Menus have no store for other properties: an unknown number is ignored here and reads as blank
// in MenuGet. The same goes for type, number and visibility, which can be read but not written.
void MenuSet(MenuModel& m, int prop, const std::string& v) {
  switch (prop) {
    case PropText: m.text = v; return;
    case PropDisable: m.disabled = ToFlag(v); return;
    case PropMsg: m.msg = v; return;
    default: return;
  }
}

}  // namespace

// The sign of control picks the target: 0 is the window, a negative number a menu entry, a
// positive one a control. found must not be null; it tells whether the target exists, not whether
// the property is known, so a blank answer with found true is normal.
std::string GetProperty(WindowModel& w, int control, int prop, int index, bool* found) {
  *found = true;
  if (control == 0) return WindowGet(w, prop, index);
  if (control < 0) {
    if (MenuModel* m = w.FindMenu(control)) return MenuGet(*m, prop);
    *found = false;
    return {};
  }
  ControlModel* cp = w.Find(control);
  if (cp == nullptr) {
    *found = false;
    return {};
  }
  ControlModel& c = *cp;
  bool isList = c.type == ControlType::List;
  switch (prop) {
    case PropText: return c.text;
    case PropType: return Num(static_cast<int>(c.type));
    case PropFeq: return Num(c.number);
    case PropXPos: return Num(c.at.x);
    case PropYPos: return Num(c.at.y);
    case PropWidth: return Num(c.at.width);
    case PropHeight: return Num(c.at.height);
    case PropDefault: return Flag(c.isDefault);
    case PropDisable: return Flag(c.disabled);
    case PropIcon: return c.icon;
    case PropReadOnly: return Flag(c.readOnly);
    case PropToolTip: return c.tip;
    // Asked of the window rather than read from the control's hidden flag. SetProperty ignores
    // writes to it.
    case PropVisible: return Flag(w.Visible(c));
    case PropMsg: return c.msg;
    case PropAlert: return AlertGet(c.alerts, index);
    case PropUse:
      if (c.variable.IsNull()) return {};
      return c.variable.Text();
    case PropScreenText: return c.type == ControlType::Entry ? c.screen : std::string();
    case PropSelected:
      // A sheet on which no tab has been selected reads as showing tab 1.
      if (c.type == ControlType::Sheet) return Num(c.selected > 0 ? c.selected : 1);
      return isList ? Num(c.selected) : std::string();
    default: break;
  }
  // These numbers mean something only on a list. On other controls they fall through to the extra
  // store, as they do in SetProperty, so a value written there can be read back.
  if (isList) {
    switch (prop) {
      case PropItems: return Num(w.RowsThatFit(c));
      case PropVScroll: return Flag(c.vscroll);
      case PropVScrollPos: return Num(c.vscrollPos);
      case PropListTop: return Num(c.top);
      case PropImmediate: return Flag(c.immediate);
      // Unlike the flags read through Flag, this one answers "0" when it is off.
      case PropBarAlways: return Num(c.barAlways ? 1 : 0);
      case PropMouseDownRow: return Num(c.mouseRow);
      case PropMouseDownColumn: return Num(c.mouseColumn);
      case PropMouseDownZone: return Num(c.mouseZone);
      case PropColumnCount: {
        int n = static_cast<int>(c.format.columns.size());
        if (index == 0) return Num(n);
        // With an index this tests whether the column exists: on a list of 4 columns, index 3
        // answers 4 and index 5 answers 0.
        return Num(index >= 1 && index <= n ? n : 0);
      }
      case PropColumnField: {
        const ListColumn* col = Column(c, index);
        return col ? Num(col->fieldNumber) : std::string();
      }
      case PropColumnPicture: {
        const ListColumn* col = Column(c, index);
        if (col == nullptr) return {};
        std::string pic = col->pictureText.empty() ? std::string("s255") : col->pictureText;
        // The answer starts with '@' whether or not the format wrote one: "n8" becomes "@n8", and
        // a column without a picture answers "@s255".
        return pic.front() == '@' ? pic : "@" + pic;
      }
      case PropColumnWidth: {
        const ListColumn* col = Column(c, index);
        return col ? Num(col->width) : std::string();
      }
      case PropColumnHeader: {
        const ListColumn* col = Column(c, index);
        return col ? col->header : std::string();
      }
      case PropColumnTextColor: {
        if (Column(c, index) == nullptr) return {};
        auto it = c.columnColors.find(index);
        // Blank means there is no such column; -1 means the column exists but has no colour of its
        // own.
        return Num(it == c.columnColors.end() ? -1 : it->second);
      }
      case PropColumnEditControl: {
        auto it = c.editControls.find(index);
        return it == c.editControls.end() ? std::string() : Num(it->second);
      }
      default: break;
    }
  }
  auto it = c.extra.find({prop, index});
  return it == c.extra.end() ? std::string() : it->second;
}

// Picks its target by the sign of control as GetProperty does, with the same meaning of found. A
// write to a read-only property is ignored without an error, and found stays true.
void SetProperty(WindowModel& w, int control, int prop, const std::string& v, int index,
                 bool* found) {
  *found = true;
  if (control == 0) {
    WindowSet(w, prop, v, index);
    return;
  }
  if (control < 0) {
    if (MenuModel* m = w.FindMenu(control)) {
      MenuSet(*m, prop, v);
    } else {
      *found = false;
    }
    return;
  }
  ControlModel* cp = w.Find(control);
  if (cp == nullptr) {
    *found = false;
    return;
  }
  ControlModel& c = *cp;
  bool isList = c.type == ControlType::List;
  switch (prop) {
    case PropText:
      c.text = v;
      if (c.type == ControlType::Entry) {
        c.picture = Picture::Parse(v);
        // For an entry the text is its picture. A modified entry is not displayed again, so what
        // stands in it is kept until the flag is cleared.
        if (!c.modified) DisplayControl(w, c);
      } else if (isList) {
        // Replaces every column, so widths and headers set earlier by property are lost. Column
        // colours and edit controls are kept apart by column number and now apply to whatever
        // column has that number.
        c.format = ParseListFormat(v);
      }
      return;
    case PropType:
    case PropFeq:
    case PropVisible:
      return;  // read-only
    case PropXPos: SetCoord(c.at.x, v); NoteDesignedPlace(w, c); return;
    case PropYPos: SetCoord(c.at.y, v); NoteDesignedPlace(w, c); return;
    case PropWidth: SetCoord(c.at.width, v); NoteDesignedPlace(w, c); return;
    case PropHeight: SetCoord(c.at.height, v); NoteDesignedPlace(w, c); return;
    case PropDefault: c.isDefault = ToFlag(v); return;
    case PropDisable: c.disabled = ToFlag(v); return;
    case PropIcon: c.icon = v; return;
    case PropReadOnly: c.readOnly = ToFlag(v); return;
    case PropToolTip: c.tip = v; return;
    case PropMsg: c.msg = v; return;
    case PropAlert: AlertSet(c.alerts, index, v); return;
    case PropUse: return;  // takes a variable: SetUse
    case PropScreenText:
      if (c.type == ControlType::Entry) {
        c.screen = v;
        // Text the program writes does not count as modified, so a later change of the picture
        // displays the entry again.
        c.modified = false;
      }
      return;
    case PropSelected: {
      // Negative numbers become 0. On a list, 0 takes the highlight away; a sheet ignores it and
      // keeps its tab.
      long n = std::max(0L, ToLong(v));
      if (c.type == ControlType::Sheet) {
        if (n >= 1) c.selected = n;
      } else if (isList) {
        c.selected = n;
      } else {
        break;
      }
      return;
    }
    default: break;
  }
  if (isList) {
    switch (prop) {
      case PropItems: return;  // follows from the height
      case PropVScroll: c.vscroll = ToFlag(v); return;
      // Clamped while still a long, so a huge number ends at 100 instead of being cut by the cast.
      case PropVScrollPos: c.vscrollPos = static_cast<int>(std::clamp(ToLong(v), 0L, 100L)); return;
      // Only the lower end is held here; a top beyond the last row is stored as given.
      case PropListTop: c.top = std::max(1L, ToLong(v)); return;
      case PropImmediate: c.immediate = ToFlag(v); return;
      case PropBarAlways: c.barAlways = ToFlag(v); return;
      case PropMouseDownRow: c.mouseRow = ToLong(v); return;
      case PropMouseDownColumn: c.mouseColumn = static_cast<int>(ToLong(v)); return;
      case PropMouseDownZone: c.mouseZone = static_cast<int>(ToLong(v)); return;
      case PropColumnCount:
      case PropColumnField:
      case PropColumnPicture:
        return;  // come from the format
      case PropColumnWidth:
        if (index >= 1 && index <= static_cast<int>(c.format.columns.size())) {
          // A negative width becomes 0, which hides the column.
          c.format.columns[index - 1].width = std::max(0, static_cast<int>(ToLong(v)));
        }
        return;
      case PropColumnHeader:
        if (index >= 1 && index <= static_cast<int>(c.format.columns.size())) {
          c.format.columns[index - 1].header = v;
        }
        return;
      case PropColumnTextColor:
        if (index >= 1 && index <= static_cast<int>(c.format.columns.size())) {
          long color = ToLong(v);
          // ToLong stops at the x and would give 0 for "0xFF"; base 16 gives 255. The x must be
          // the second character, so a leading space or sign prevents this reading.
          if (v.size() > 2 && (v[1] == 'x' || v[1] == 'X')) color = std::strtol(v.c_str(), nullptr, 16);
          // -1 stands for no colour, so the entry is removed, and GetProperty answers -1 again.
          if (color == -1) {
            c.columnColors.erase(index);
          } else {
            c.columnColors[index] = color;
          }
        }
        return;
      case PropColumnEditControl: {
        // A control placed over a column shows there; taken off, it hides.
        auto old = c.editControls.find(index);
        // The old control is hidden before the new one is shown. In this order, placing the same
        // control again leaves it visible. If the new number is 0 or names no control, the column
        // ends up with none.
        if (old != c.editControls.end()) {
          if (ControlModel* prev = w.Find(old->second)) prev->hidden = true;
          c.editControls.erase(old);
        }
        int placed = static_cast<int>(ToLong(v));
        if (placed != 0) {
          if (ControlModel* p = w.Find(placed)) {
            p->hidden = false;
            c.editControls[index] = placed;
          }
        }
        return;
      }
      default: break;
    }
  }
  // Reached by properties that no case above took; GetProperty looks them up under the same number
  // and index.
  c.extra[{prop, index}] = v;
}

}  // namespace rt::ui_detail
