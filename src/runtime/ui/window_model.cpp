/*
 * Keeps the models of open windows in a process-wide table, moves values between controls and
 * program variables, and turns each model into immutable snapshots for the presenter. Changes are
 * only made in the model; FlushWindow later takes a snapshot, compares it with the last one sent
 * and passes on what differs. One mutex guards the table and each model has its own, while the
 * list of windows a thread has open sits in a per-thread slot. Lists are read anew from their
 * source or queue at each snapshot, unless a virtual source reports no change.
 */
#include "runtime/ui/window_model.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>

#include "runtime/core/per_thread.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/data/decimal.h"
#include "runtime/data/queue.h"
#include "runtime/ui/format/geometry.h"
#include "runtime/ui/window_fit.h"

namespace rt::ui_detail {

namespace {

// The mutex guards every other member. Both counters start at 1, which leaves 0 free to mean no
// window, as frame uses it.
struct Table {
  std::mutex mu;
  std::map<int, WindowPtr> open;
  int nextId = 1;
  int nextOrdinal = 1;
  int frame = 0;
};

Table& Tab() {
  static Table* t = new Table;  // never destroyed: late thread ends find it
  return *t;
}

// Allocated once and never deleted, like the table, so a thread that ends late still finds its
// slot.
PerThread<ThreadUi>& UiSlot() {
  static PerThread<ThreadUi>* slot = new PerThread<ThreadUi>;
  return *slot;
}

}  // namespace

// Key 0 never counts as alerted, even if a slot holds 0.
bool ControlModel::IsAlerted(int key) const {
  if (key == 0) return false;
  for (const auto& [slot, k] : alerts) {
    if (k == key) return true;
  }
  return false;
}

// The pointer leads into the controls vector, so adding or removing controls can invalidate it.
// Number 0 stands for no control and finds nothing.
ControlModel* WindowModel::Find(int number) {
  if (number == 0) return nullptr;
  for (ControlModel& c : controls) {
    if (c.number == number) return &c;
  }
  return nullptr;
}

// Searches depth first, an item before its own submenu, and only for negative numbers; zero or a
// positive number gives null at once. A separator is never returned, whatever its number.
MenuModel* WindowModel::FindMenu(int number) {
  std::function<MenuModel*(std::vector<MenuModel>&)> walk = [&](std::vector<MenuModel>& v) -> MenuModel* {
    for (MenuModel& m : v) {
      if (m.number == number && !m.separator) return &m;
      if (MenuModel* f = walk(m.items)) return f;
    }
    return nullptr;
  };
  return number < 0 ? walk(menu) : nullptr;
}

// Walks from the control up through its parents; one hidden ancestor hides it. A parent number
// that matches no control ends the walk as visible, and the guard stops it after 64 steps should
// the parents form a ring.
bool WindowModel::Visible(const ControlModel& c) {
  if (c.hidden) return false;
  const ControlModel* child = &c;
  int guard = 0;
  while (child->parent != 0 && guard++ < 64) {
    ControlModel* p = Find(child->parent);
    if (p == nullptr) return true;
    if (p->hidden) return false;
    // The child's type matters: a tab stays visible while another tab of its sheet is chosen, and
    // only what lies on it disappears.
    if (p->type == ControlType::Tab && child->type != ControlType::Tab) {
      // Only the selected tab's controls show.
      ControlModel* sheet = Find(p->parent);
      if (sheet != nullptr) {
        // Tabs are counted from 1 in definition order, not by control number. With tabs 5, 9 and 7
        // defined in that order and selected at 2, the controls on tab 9 show. A sheet with
        // nothing selected shows its first tab.
        long index = 0, n = 0;
        for (const ControlModel& t : controls) {
          if (t.type == ControlType::Tab && t.parent == sheet->number) {
            ++n;
            if (&t == p) index = n;
          }
        }
        long chosen = sheet->selected > 0 ? sheet->selected : 1;
        if (index != chosen) return false;
      }
    }
    child = p;
  }
  return true;
}

// Only the control's own disabled flag counts here; a disabled parent does not make it unusable,
// though a hidden one does.
bool WindowModel::Usable(const ControlModel& c) { return Visible(c) && !c.disabled; }

namespace {

// A list that gave up width to its window shows the rest by scrolling across.
bool ScrollsAcross(const ControlModel& list) { return list.at.width < list.designed.width; }

}  // namespace

// Works in pixels and counts whole rows only. With 100 pixels of height, an 18 pixel header and 16
// pixel rows, 82 / 16 gives 5; a 17 pixel scroll bar leaves 65 and so 4. One column with a header
// text is enough to take the header's height off.
int WindowModel::RowsThatFit(const ControlModel& list) const {
  int heightPx = DialogUnitsToPixelsY(list.at.height, metrics.font);
  bool headers = false;
  for (const ListColumn& col : list.format.columns) {
    if (!col.header.empty()) headers = true;
  }
  if (headers) heightPx -= metrics.listHeaderHeight;
  if (ScrollsAcross(list)) heightPx -= metrics.scrollBarExtent;
  // Also keeps the division below from a row height of zero.
  if (heightPx <= 0 || metrics.listRowHeight <= 0) return 0;
  return heightPx / metrics.listRowHeight;
}

// A virtual source takes precedence over a queue, here and in CellValue, so both must keep the
// same order. A negative count from the source is taken as 0.
long WindowModel::RowCount(const ControlModel& list) const {
  if (list.source != nullptr) return std::max(0L, list.source->RowCount());
  if (list.rows != nullptr) return list.rows->Records();
  return 0;
}

// A missing row or an unknown field gives blank text rather than an error. The const_cast is there
// to build the field reference; the row is only read through it.
std::string WindowModel::CellValue(ControlModel& list, long row, int field) const {
  if (list.source != nullptr) return list.source->Cell(row, field);
  if (list.rows == nullptr) return {};
  const std::byte* r = list.rows->Row(row);
  if (r == nullptr) return {};
  AnyRef f = WhatField(const_cast<std::byte*>(r), list.rows->Layout(), field);
  if (f.IsNull()) return {};
  return f.Text();
}

namespace {

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Besides building the state it corrects c.top and stores the result in c.lastList, so the model
// must be locked and taking a snapshot is not free of side effects.
std::shared_ptr<const ListState> BuildList(WindowModel& w, ControlModel& c) {
  auto ls = std::make_shared<ListState>();
  ls->format = c.text;
  int ci = 0;
  for (const ListColumn& col : c.format.columns) {
    ++ci;
    ListColumnState cs;
    cs.header = col.header;
    cs.width = col.width;
    cs.align = col.align;
    cs.indent = col.indent;
    cs.headerAlign = col.headerAlign;
    cs.headerIndent = col.headerIndent;
    cs.rightBorder = col.rightBorder;
    cs.resizable = col.resizable;
    auto color = c.columnColors.find(ci);
    cs.textColor = color == c.columnColors.end() ? -1 : color->second;
    if (!col.header.empty()) ls->hasHeaders = true;
    ls->columns.push_back(cs);
  }
  // A virtual source that reports no change keeps the rows it showed.
  bool reuse = c.source != nullptr && c.lastList && !c.source->Changed();
  ls->rowCount = w.RowCount(c);
  ls->items = w.RowsThatFit(c);
  if (c.top < 1) c.top = 1;
  if (c.selected > 0 && c.selected <= ls->rowCount && ls->items > 0) {
    // The highlighted row stays in view (a paged list's page always fits).
    if (c.selected < c.top) c.top = c.selected;
    // Scrolls just far enough to make the highlighted row the last one shown: with 5 rows fitting,
    // top 1 and row 8 selected, top becomes 4 and rows 4 to 8 show.
    if (c.selected >= c.top + ls->items) c.top = c.selected - ls->items + 1;
  }
  // Catches a list that shrank without a highlighted row to follow: top 10 with 3 rows left
  // becomes 3, and with no rows left it becomes 1.
  if (c.top > 1 && c.top > ls->rowCount) c.top = std::max(1L, ls->rowCount);
  ls->top = c.top;
  // A selection beyond the rows is reported as 0, but c.selected keeps its value and counts again
  // once the list has that many rows.
  ls->selected = (c.selected >= 1 && c.selected <= ls->rowCount) ? c.selected : 0;
  ls->immediate = c.immediate;
  ls->vscroll = c.vscroll;
  ls->vscrollPos = c.vscrollPos;
  ls->hscroll = ScrollsAcross(c);
  ls->barAlways = c.barAlways;
  // The kept rows begin at the old top, so scrolling or a new row count forces a fresh read even
  // when the source reports no change.
  if (reuse && c.lastList->rowCount == ls->rowCount && c.lastList->top == ls->top) {
    ls->rows = c.lastList->rows;
  } else {
    for (long r = c.top; r <= ls->rowCount && r < c.top + ls->items; ++r) {
      ListRowState row;
      row.row = r;
      bool anyColor = false;
      for (const ListColumn& col : c.format.columns) {
        std::string value = w.CellValue(c, r, col.fieldNumber);
        row.cells.push_back(col.picture.valid() ? col.picture.Format(value) : value);
        // Only a virtual source can colour single cells; for a queue each cell gets -1, meaning no
        // colour of its own.
        long color = c.source != nullptr ? c.source->CellTextColor(r, col.fieldNumber) : -1;
        if (color != -1) anyColor = true;
        row.textColors.push_back(color);
      }
      // Either one colour per cell or none at all: the vector is emptied when no cell of the row
      // has a colour.
      if (!anyColor) row.textColors.clear();
      ls->rows.push_back(std::move(row));
    }
  }
  c.lastList = ls;
  return ls;
}

MenuState MenuSnapshot(const MenuModel& m) {
  MenuState s;
  s.number = m.number;
  s.use = m.use;
  s.text = m.text;
  s.msg = m.msg;
  s.action = m.action;
  s.disabled = m.disabled;
  s.separator = m.separator;
  s.isMenu = m.isMenu;
  for (const MenuModel& i : m.items) s.items.push_back(MenuSnapshot(i));
  return s;
}

}  // namespace

// Not const, because BuildList adjusts each list's top and remembers its rows. The caller holds
// the model's lock, as FlushWindow does.
std::shared_ptr<const WindowState> WindowModel::Snapshot() {
  auto s = std::make_shared<WindowState>();
  s->id = id;
  s->thread = thread;
  s->ordinal = ordinal;
  s->kind = kind;
  s->mdiChild = mdiChild;
  s->frame = frame;
  s->owner = owner;
  s->modal = modal;
  s->caption = caption;
  s->at = at;
  s->placeChosen = placeChosen;
  s->font = font;
  s->resizable = resizable;
  std::tie(s->smallestWidth, s->smallestHeight) = SmallestSize(*this);
  s->maximized = maximized;
  s->iconized = iconized;
  s->statusBar = statusBar;
  s->statusText = statusText;
  s->focus = focus;
  s->focusSelects = focusSelects;
  s->settled = settled;
  s->cursor = cursor;
  for (const MenuModel& m : menu) s->menu.push_back(MenuSnapshot(m));
  // Where controls placed over list cells go.
  std::map<int, Placement> placed;
  // Collected before the main loop, since a control may be defined before the list it is placed
  // over. If two lists name the same control, the later list wins.
  for (ControlModel& c : controls) {
    if (c.type != ControlType::List) continue;
    for (const auto& [column, control] : c.editControls) {
      if (control != 0) placed[control] = Placement{c.number, column, c.selected};
    }
  }
  for (ControlModel& c : controls) {
    ControlState cs;
    cs.number = c.number;
    cs.type = c.type;
    cs.use = c.use;
    cs.parent = c.parent;
    cs.at = c.at;
    // An entry's model text is its picture, so what the user sees comes from screen and the
    // picture travels separately.
    cs.text = c.type == ControlType::Entry ? c.screen : c.text;
    cs.picture = c.type == ControlType::Entry ? c.text : std::string();
    cs.tip = c.tip;
    cs.icon = c.icon;
    cs.msg = c.msg;
    cs.hidden = c.hidden;
    cs.visible = Visible(c);
    cs.disabled = c.disabled;
    cs.isDefault = c.isDefault;
    cs.readOnly = c.readOnly;
    cs.focused = focus == c.number;
    cs.selected = c.type == ControlType::Sheet ? (c.selected > 0 ? c.selected : 1) : c.selected;
    for (const auto& [slot, key] : c.alerts) cs.alerts.push_back(key);
    auto p = placed.find(c.number);
    if (p != placed.end()) {
      cs.placement = p->second;
      if (ControlModel* list = Find(p->second.list)) {
        // Over the cell: the column's left edge, the highlighted row.
        int x = list->at.x;
        // Adds up the widths of the columns before the wanted one: with widths 40, 60 and 30,
        // column 3 starts 100 units right of the list's edge. A column number out of range gets
        // width 0.
        int ci = 0;
        for (const ListColumn& col : list->format.columns) {
          if (++ci == p->second.column) break;
          x += col.width;
        }
        int colWidth = p->second.column >= 1 &&
                               p->second.column <= static_cast<int>(list->format.columns.size())
                           ? list->format.columns[p->second.column - 1].width
                           : 0;
        bool headers = false;
        for (const ListColumn& col : list->format.columns) headers |= !col.header.empty();
        int headerDu = headers ? PixelsToDialogUnitsY(metrics.listHeaderHeight, metrics.font) : 0;
        int rowDu = PixelsToDialogUnitsY(metrics.listRowHeight, metrics.font);
        // Rows between the top and the highlighted one: row 8 with top 4 lies 4 rows below the
        // first. A selection above the top, or none, is placed on the first row.
        long shown = std::max(0L, list->selected - list->top);
        // Only the snapshot gets the cell's place; the control's own rectangle in the model stays
        // as it was.
        cs.at = Rect{x, list->at.y + headerDu + static_cast<int>(shown) * rowDu, colWidth, rowDu};
        // Visibility follows the list and the control's own hidden flag here, replacing the result
        // of its own parent chain.
        cs.visible = Visible(*list) && !c.hidden;
      }
    }
    if (c.type == ControlType::List) cs.list = BuildList(*this, c);
    s->controls.push_back(std::move(cs));
  }
  return s;
}

// ---- The window table ----------------------------------------------------

WindowPtr FindWindow(int id) {
  Table& t = Tab();
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.open.find(id);
  // The caller gets shared ownership, so the model stays alive even if another thread unregisters
  // it meanwhile; its open flag tells whether it was closed.
  return it == t.open.end() ? nullptr : it->second;
}

// Ids only count up and are not given out again, so an old id finds nothing instead of a newer
// window.
int RegisterWindow(const WindowPtr& w) {
  Table& t = Tab();
  std::lock_guard<std::mutex> lock(t.mu);
  w->id = t.nextId++;
  w->ordinal = t.nextOrdinal++;
  t.open[w->id] = w;
  return w->id;
}

// Drops the table's reference only; the model lives on while others hold it. Clearing the frame
// keeps CurrentFrame from naming a window that is gone.
void UnregisterWindow(int id) {
  Table& t = Tab();
  std::lock_guard<std::mutex> lock(t.mu);
  t.open.erase(id);
  if (t.frame == id) t.frame = 0;
}

// Leaves out the frame itself and returns the windows in order of id, which is the order of
// registration. The result is a copy, so callers can work on it without holding the table's lock.
std::vector<WindowPtr> WindowsOfFrame(int frame) {
  Table& t = Tab();
  std::lock_guard<std::mutex> lock(t.mu);
  std::vector<WindowPtr> out;
  for (const auto& [id, w] : t.open) {
    if (w->frame == frame && id != frame) out.push_back(w);
  }
  return out;
}

int CurrentFrame() {
  Table& t = Tab();
  std::lock_guard<std::mutex> lock(t.mu);
  return t.frame;
}

void SetCurrentFrame(int frame) {
  Table& t = Tab();
  std::lock_guard<std::mutex> lock(t.mu);
  t.frame = frame;
}

ThreadUi& Ui() { return UiSlot().Get(); }

// Newest first, so later windows go before those they were opened over. The loop relies on
// CloseModel leaving the windows vector alone; ids already closed are passed over because
// FindWindow returns null for them.
ThreadUi::~ThreadUi() {
  // The procedure returned with windows still open: they go with it.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (WindowPtr w = FindWindow(*it)) CloseModel(w);
  }
}

// ---- Screen contents -------------------------------------------------------

namespace {

// Trailing blanks are dropped for the String type only; text of other types is passed on as it is.
std::string CanonicalOf(const AnyRef& v) {
  if (v.IsNull()) return {};
  return v.Type() == FieldType::String ? TrimRight(v.Text()) : v.Text();
}

}  // namespace

// The way from variable to screen, the reverse of UpdateControl. A control without a variable
// keeps what it shows.
void DisplayControl(WindowModel& w, ControlModel& c) {
  (void)w;
  if (c.type == ControlType::Entry) {
    if (c.variable.IsNull()) return;
    std::string value = CanonicalOf(c.variable);
    c.screen = c.picture.valid() ? c.picture.Format(value) : value;
    // From here on UpdateControl reads the text as the picture's own output, not as something
    // typed.
    c.modified = false;
  } else if (c.type == ControlType::Check) {
    if (!c.variable.IsNull()) c.selected = c.variable.Number().IsZero() ? 0 : 1;
  } else if (c.type == ControlType::Sheet) {
    if (!c.variable.IsNull()) {
      long v = static_cast<long>(c.variable.Number().ToInt());
      // Zero or a negative value leaves the chosen tab as it was.
      if (v > 0) c.selected = v;
    }
  }
}

namespace {

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Why typed text was refused, in the words the status bar shows: what was
// typed and, where one way of writing it would do, that way.
std::string WhyNotRead(const ControlModel& c) {
  const std::string typed = Trimmed(c.screen);
  switch (c.picture.kind) {
    case PictureKind::Number: {
      const NumberSeparators seps = StationSeparators();
      // The other station's decimal separator: "12,5" where a point is meant.
      std::string other = typed;
      std::replace(other.begin(), other.end(), seps.grouping, seps.decimal);
      bool ok = false;
      // Tried only when a grouping character was replaced and no decimal separator was typed: with
      // a decimal point, "12,5" is tried as "12.5", while "1,234.5" skips this hint.
      if (other != typed && typed.find(seps.decimal) == std::string::npos) {
        c.picture.Deformat(other, &ok);
        if (ok) return typed + " is not a number here: use " + other;
      }
      // Plain digits the picture cannot read are more than it shows.
      const bool plain =
          !typed.empty() && std::count(typed.begin(), typed.end(), seps.decimal) <= 1 &&
          std::all_of(typed.begin(), typed.end(), [&](char ch) {
            return (ch >= '0' && ch <= '9') || ch == seps.decimal || ch == '-';
          }) &&
          std::count(typed.begin(), typed.end(), '-') <= 1 && typed.find('-', 1) == std::string::npos;
      // Digits with at most one decimal separator and a minus only in front, such as "-1234", get
      // this message; "12-3" gets the general one below.
      if (plain) return typed + " is too large for this field";
      return typed + " is not a number here: type digits, with " + std::string(1, seps.decimal) +
             " before the decimals";
    }
    case PictureKind::Date: return typed + " is not a date here";
    case PictureKind::Time: return typed + " is not a time here";
    default: return typed + " cannot be taken here";
  }
}

// Always returns false, so a caller can refuse in one statement. The text reaches the presenter
// with the next flush, which compares statusText.
bool Refuse(WindowModel& w, const std::string& why) {
  w.statusText = why;
  return false;
}

}  // namespace

// Every check on an entry comes before SetText, so a refusal leaves the variable untouched. An
// entry without a variable has nothing to store and succeeds.
bool UpdateControl(WindowModel& w, ControlModel& c) {
  if (c.type == ControlType::Entry) {
    if (c.variable.IsNull()) return true;
    bool ok = true;
    // Typed text is in the station's way of writing numbers; untouched text
    // is what the picture showed.
    std::string value = !c.picture.valid() ? c.screen
                        : c.modified       ? c.picture.Deformat(c.screen, &ok)
                                           : c.picture.DeformatShown(c.screen, &ok);
    // A refusal says why in the status bar, not only by a beep.
    if (!ok) return Refuse(w, WhyNotRead(c));
    // A whole-number variable takes the number as a whole-number picture
    // shows it: 12.7 is 13, not 12 cut short.
    if (IsNumeric(c.variable.Type())) {
      // Text that does not parse leaves d empty and value unchanged; HoldsText then decides on it.
      std::optional<Decimal> d = Decimal::Parse(value);
      if (c.variable.Type() != FieldType::Decimal) {
        if (d) value = d->Rescaled(0).ToString();
      } else if (d && d->Normalized().Places() > c.variable.Places()) {
        // More decimals than a decimal field keeps would be rounded away
        // unseen: refused, as the import refuses them.
        return Refuse(w, Trimmed(c.screen) + " has more decimals than this field keeps (" +
                             std::to_string(c.variable.Places()) + ")");
      }
    }
    // A number the variable cannot hold is refused, not stored clamped.
    if (IsNumeric(c.variable.Type()) && !c.variable.HoldsText(value)) {
      return Refuse(w, Trimmed(c.screen) + " is too large for this field");
    }
    c.variable.SetText(value);
    return true;
  }
  if (c.type == ControlType::Check && !c.variable.IsNull()) {
    c.variable.SetText(c.selected != 0 ? "1" : "0");
  }
  if (c.type == ControlType::Sheet && !c.variable.IsNull()) {
    // Tab numbers start at 1, so a sheet with nothing selected stores 1, matching the tab that
    // Visible treats as chosen.
    c.variable.SetText(std::to_string(c.selected > 0 ? c.selected : 1));
  }
  return true;
}

// The open flag is cleared under the model's lock, so of several callers only the first goes on.
// That lock is released before UnregisterWindow takes the table's, since holding both here would
// reverse the lock order and could deadlock.
void CloseModel(const WindowPtr& w) {
  {
    std::lock_guard<std::recursive_mutex> lock(w->mu);
    if (!w->open) return;
    w->open = false;
  }
  UnregisterWindow(w->id);
  if (auto p = CurrentPresenter()) p->WindowClosed(w->id);
}

// The presenter is called while the model's lock is held, so updates of one window go out in the
// order they were taken. A closed window sends nothing.
void FlushWindow(WindowModel& w) {
  std::shared_ptr<Presenter> p = CurrentPresenter();
  std::lock_guard<std::recursive_mutex> lock(w.mu);
  if (!w.open) return;
  std::shared_ptr<const WindowState> now = w.Snapshot();
  // The first flush sends the whole window as opened; later ones compare with the state remembered
  // here.
  if (!w.sent) {
    w.sent = now;
    if (p) p->WindowOpened(now);
    return;
  }
  WindowUpdate u;
  u.state = now;
  const WindowState& old = *w.sent;
  // A new header field that can change has to join this comparison, or a change in it alone sends
  // nothing.
  u.headerChanged = old.caption != now->caption || !(old.at == now->at) ||
                    old.placeChosen != now->placeChosen ||
                    old.maximized != now->maximized || old.iconized != now->iconized ||
                    old.statusText != now->statusText || old.focus != now->focus ||
                    old.focusSelects != now->focusSelects || old.settled != now->settled ||
                    old.cursor != now->cursor || old.frame != now->frame;
  u.menuChanged = old.menu != now->menu;
  for (const ControlState& c : now->controls) {
    const ControlState* before = old.Control(c.number);
    // Controls are matched by number, not position; one that was not there before counts as
    // changed.
    if (before == nullptr || !(*before == c)) u.changedControls.push_back(c.number);
  }
  for (const ControlState& c : old.controls) {
    if (now->Control(c.number) == nullptr) u.removedControls.push_back(c.number);
  }
  if (!u.headerChanged && !u.menuChanged && u.changedControls.empty() &&
      u.removedControls.empty()) {
    return;
  }
  w.sent = now;
  if (p) p->WindowChanged(u);
}

// Covers only the calling thread's windows, and skips ids whose window has left the table.
void FlushThread() {
  ThreadUi& ts = Ui();
  for (int id : ts.windows) {
    if (WindowPtr w = FindWindow(id)) FlushWindow(*w);
  }
}

// Each of the four values is filled in separately, so a given width stays while a default height
// is worked out. The '&' signs in the text do not count towards its length.
Rect ResolveRect(const ControlDef& def) {
  Rect r = def.at;
  if (r.x == kDefault) r.x = 0;
  if (r.y == kDefault) r.y = 0;
  int chars = 0;
  for (char ch : def.text) {
    if (ch != '&') ++chars;
  }
  switch (def.type) {
    case ControlType::Prompt:
      if (r.width == kDefault) r.width = chars * 4 + 2;
      if (r.height == kDefault) r.height = 10;
      break;
    case ControlType::Entry: {
      Picture p = Picture::Parse(def.text);
      // A picture without a width counts as 10 characters, as dates and times do, which makes the
      // entry 10 * 4 + 8 = 48 units wide.
      int w = p.width > 0 ? p.width : 10;
      if (p.kind == PictureKind::Date || p.kind == PictureKind::Time) w = 10;
      if (r.width == kDefault) r.width = w * 4 + 8;
      if (r.height == kDefault) r.height = 10;
      break;
    }
    case ControlType::Button:
      // "&Close" has 5 counted characters, giving 32 and so the minimum of 40; ten characters give
      // 52.
      if (r.width == kDefault) r.width = std::max(40, chars * 4 + 12);
      if (r.height == kDefault) r.height = 14;
      break;
    case ControlType::Check:
      if (r.width == kDefault) r.width = chars * 4 + 14;
      if (r.height == kDefault) r.height = 10;
      break;
    case ControlType::Image:
      if (r.width == kDefault) r.width = 26;
      if (r.height == kDefault) r.height = 28;
      break;
    // Other types have no size that follows from their text, so a missing width or height becomes
    // 0.
    default:
      if (r.width == kDefault) r.width = 0;
      if (r.height == kDefault) r.height = 0;
      break;
  }
  return r;
}

}  // namespace rt::ui_detail
