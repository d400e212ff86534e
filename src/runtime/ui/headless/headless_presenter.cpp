/*
 * Plays the part of a desktop without drawing one: it holds the latest snapshots of the open
 * windows and the message boxes and popup menus that wait for an answer, and lets a caller read
 * them and act as the user. All of this is shared between threads under one mutex, mu_. Calls from
 * the runtime store a snapshot or queue a request, and the queries read that state under the lock.
 * Input methods check a wish against the snapshot, let go of mu_, and post a RawInput through Send
 * for the window's thread to take later. Boxes and menus are answered directly through their
 * ModalReply, oldest first. A refused action returns false and leaves its reason for LastRefusal.
 */
#include "runtime/ui/headless/headless_presenter.h"

#include <algorithm>
#include <functional>

#include "runtime/core/idle.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/format/menu_text.h"

namespace rt {

namespace {

std::string Plain(const std::string& s) { return DisplayText(s); }

// Both sides lose their mnemonic marks, so "Save" matches "&Save". A literal ampersand must be
// doubled by the caller too: "A&&B" becomes "A&B", while "A&B" becomes "AB" and does not match it.
bool SameLabel(const std::string& a, const std::string& b) { return Plain(a) == Plain(b); }

// Characters a key types; letters come in lower case unless Shift is down.
int CharOfKey(int key) {
  // The low byte is the key itself; Shift and Ctrl are tested as flags on the whole code.
  int base = key & 0xFF;
  bool shift = (key & KeyShift) != 0;
  if ((key & KeyCtrl) != 0) return 0;
  // For example 'A' is 65, so without Shift the result is 65 + 32 = 97, 'a'.
  if (base >= 'A' && base <= 'Z') return shift ? base : base + ('a' - 'A');
  // A digit with Shift falls through to 0, as do keys that type nothing.
  if (base >= '0' && base <= '9' && !shift) return base;
  if (base == KeySpace) return ' ';
  return 0;
}

// Flattens a menu tree into the texts a user can pick, placed by item number: "New|-|Sort{By
// Name|By Date}" gives New, By Name, By Date at indexes 0, 1 and 2. ChoosePopup depends on index +
// 1 being the item number.
void Choosable(const std::vector<MenuItem>& items, std::vector<std::string>& out) {
  for (const MenuItem& i : items) {
    if (i.number > 0) {
      // Grows only: a resize to a smaller number would drop texts already placed.
      if (static_cast<int>(out.size()) < i.number) out.resize(i.number);
      out[i.number - 1] = DisplayText(i.text);
    }
    // Runs for items numbered 0 as well, because a submenu header has no number but its children
    // do.
    Choosable(i.children, out);
  }
}

}  // namespace

HeadlessPresenter::HeadlessPresenter() = default;

HeadlessPresenter::~HeadlessPresenter() {
  // Nobody is left to answer: release the waiting threads with defaults.
  std::lock_guard<std::mutex> lock(mu_);
  for (Box& b : boxes_) b.answer->Answer(b.request.defaultButton);
  for (Menu& m : menus_) m.answer->Answer(0);
}

// Returns the same object it hands to SetPresenter, so the caller drives the presenter that the
// runtime talks to.
std::shared_ptr<HeadlessPresenter> HeadlessPresenter::Install() {
  auto p = std::make_shared<HeadlessPresenter>();
  SetPresenter(p);
  return p;
}

// ---- Presenter ---------------------------------------------------------------

void HeadlessPresenter::WindowOpened(std::shared_ptr<const WindowState> state) {
  // Read before the move below, which leaves state empty.
  int id = state->id;
  {
    std::lock_guard<std::mutex> lock(mu_);
    windows_[id] = std::move(state);
    order_.push_back(id);
  }
  // Called after the block has released mu_, because MakeActive locks it again and std::mutex is
  // not recursive.
  MakeActive(id);
}

void HeadlessPresenter::WindowChanged(const WindowUpdate& update) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = windows_.find(update.state->id);
  // Replaces the pointer and not the snapshot behind it, so a caller still holding the result of
  // Window keeps a consistent older picture. An update for a window that is not open is dropped.
  if (it != windows_.end()) it->second = update.state;
}

void HeadlessPresenter::WindowClosed(int window) {
  int next = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    windows_.erase(window);
    order_.erase(std::remove(order_.begin(), order_.end(), window), order_.end());
    // Closing a window that is not active leaves the activation as it is.
    if (active_ != window) return;
    // Cleared first so that MakeActive sees no old window and posts no deactivation to the one
    // just closed.
    active_ = 0;
    // order_ is the order of opening, and activating a window does not change it. With 1, 2 and 3
    // opened and 1 active, closing 1 activates 3.
    if (!order_.empty()) next = order_.back();
  }
  // The window opened last before it becomes the active one.
  if (next != 0) MakeActive(next);
}

// Switches the active window and tells both sides, the old one first. The swap happens under mu_,
// the posting after it is released.
void HeadlessPresenter::MakeActive(int window) {
  int old;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Activating the active window again posts nothing.
    if (active_ == window) return;
    old = active_;
    active_ = window;
  }
  RawInput in;
  in.kind = InputKind::Activate;
  // There is no old window at the start or after the active one closed.
  if (old != 0) {
    in.window = old;
    in.active = false;
    PostInput(in);
  }
  in.window = window;
  in.active = true;
  PostInput(in);
}

void HeadlessPresenter::ShowMessage(const MessageRequest& request,
                                    std::shared_ptr<ModalReply> reply) {
  std::lock_guard<std::mutex> lock(mu_);
  // The reply stays with its request until AnswerMessage, or the destructor, answers it. Further
  // boxes line up behind this one.
  boxes_.push_back(Box{request, std::move(reply)});
  // A running total: answering a box does not lower it.
  ++boxesShown_;
}

void HeadlessPresenter::ShowPopup(const PopupRequest& request, std::shared_ptr<ModalReply> reply) {
  std::lock_guard<std::mutex> lock(mu_);
  menus_.push_back(Menu{request, std::move(reply)});
}

void HeadlessPresenter::Beep(int, int) {
  std::lock_guard<std::mutex> lock(mu_);
  ++beeps_;
}

// ---- Queries -----------------------------------------------------------------

const WindowState* HeadlessPresenter::Find(int window) const {
  // Takes no lock, so the caller must hold mu_, and may use the pointer only while holding it:
  // WindowChanged or WindowClosed can release the snapshot right afterwards.
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<HeadlessPresenter::WindowInfo> HeadlessPresenter::Windows() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<WindowInfo> out;
  for (int id : order_) {
    const WindowState* w = Find(id);
    if (w == nullptr) continue;
    out.push_back(WindowInfo{id, w->thread, w->ordinal, w->caption, id == active_});
  }
  return out;
}

int HeadlessPresenter::FindWindow(const std::string& caption, int occurrence) const {
  std::lock_guard<std::mutex> lock(mu_);
  int seen = 0;
  for (int id : order_) {
    const WindowState* w = Find(id);
    // The count goes up only for a matching caption, since && stops before it otherwise.
    // Occurrences start at 1, so 2 finds the second match in order of opening; 0 finds none.
    if (w != nullptr && CaptionNames(w->caption, caption) && ++seen == occurrence) return id;
  }
  return 0;
}

int HeadlessPresenter::ActiveWindow() const {
  std::lock_guard<std::mutex> lock(mu_);
  return active_;
}

// Hands out shared ownership, so the snapshot outlives the lock and even the window's closing.
std::shared_ptr<const WindowState> HeadlessPresenter::Window(int window) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second;
}

std::string HeadlessPresenter::Caption(int window) const {
  // Window does the locking; taking mu_ here as well would deadlock.
  std::shared_ptr<const WindowState> w = Window(window);
  return w ? w->caption : std::string();
}

namespace {

// Copies what it needs, so the result stays usable once mu_ is released and the snapshot is
// replaced.
HeadlessPresenter::ControlInfo InfoOf(const ControlState& c) {
  HeadlessPresenter::ControlInfo i;
  i.number = c.number;
  i.use = c.use;
  i.type = c.type;
  i.text = c.text;
  i.enabled = !c.disabled;
  i.visible = c.visible;
  i.focused = c.focused;
  return i;
}

// Strips blanks at both ends and keeps those inside; a text of blanks alone gives an empty string.
std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

}  // namespace

std::vector<HeadlessPresenter::ControlInfo> HeadlessPresenter::Controls(int window) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<ControlInfo> out;
  if (const WindowState* w = Find(window)) {
    for (const ControlState& c : w->controls) out.push_back(InfoOf(c));
  }
  return out;
}

std::string HeadlessPresenter::OutOfReach(int window, int control) const {
  std::lock_guard<std::mutex> lock(mu_);
  const WindowState* w = Find(window);
  // An empty result means nothing is out of reach, so a closed window has to be reported in words.
  if (w == nullptr) return "the window is not open";
  // Nothing here scrolls: a control is in reach when it lies inside its
  // window as the window is sized.
  std::string out;
  for (const ControlState& c : w->controls) {
    // With a control number, only that control is checked, whatever its type and even when hidden.
    // With 0, all visible buttons are checked. A number the window does not have gives an empty
    // result.
    if (control != 0 ? c.number != control : (c.type != ControlType::Button || !c.visible)) continue;
    if (c.placement.list != 0) continue;
    const Rect& r = c.at;
    // Touching the edge still counts as inside: x 90 with width 10 ends at 100 and fits a window
    // 100 wide, while x 91 does not.
    if (r.x >= 0 && r.y >= 0 && r.x + r.width <= w->at.width && r.y + r.height <= w->at.height) continue;
    out += (out.empty() ? "" : "; ") + (c.use.empty() ? std::to_string(c.number) : c.use) + " at " +
           std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height) + " outside the window's " + std::to_string(w->at.width) + "x" +
           std::to_string(w->at.height);
  }
  return out;
}

std::optional<HeadlessPresenter::ControlInfo> HeadlessPresenter::Control(int window, int control) const {
  std::lock_guard<std::mutex> lock(mu_);
  const WindowState* w = Find(window);
  const ControlState* c = w ? w->Control(control) : nullptr;
  if (c == nullptr) return std::nullopt;
  return InfoOf(*c);
}

int HeadlessPresenter::ControlNumber(int window, const std::string& use) const {
  std::lock_guard<std::mutex> lock(mu_);
  const WindowState* w = Find(window);
  return w ? NumberOfUse(*w, use) : 0;
}

// Returns only the rows present in the snapshot, not the whole queue behind the list. An unknown
// window, an unknown control or one that is no list gives an empty result.
std::vector<std::vector<std::string>> HeadlessPresenter::ListCells(int window, int list) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<std::vector<std::string>> out;
  const WindowState* w = Find(window);
  const ControlState* c = w ? w->Control(list) : nullptr;
  if (c == nullptr || !c->list) return out;
  for (const ListRowState& r : c->list->rows) {
    std::vector<std::string> cells;
    // Blank padding is removed so that callers compare the text alone: "   12" reads as "12".
    for (const std::string& s : r.cells) cells.push_back(Trim(s));
    out.push_back(std::move(cells));
  }
  return out;
}

int HeadlessPresenter::ListHighlightedRow(int window, int list) const {
  std::lock_guard<std::mutex> lock(mu_);
  const WindowState* w = Find(window);
  const ControlState* c = w ? w->Control(list) : nullptr;
  if (c == nullptr || !c->list || c->list->selected == 0) return 0;
  // Turns the position in the whole list into a screen row counted from 1: with top 11 and
  // selected 13 the result is 13 - 11 + 1 = 3. A selection scrolled out of view, such as 10 here,
  // gives 0 like no selection at all.
  long shown = c->list->selected - c->list->top + 1;
  return shown >= 1 && shown <= static_cast<long>(c->list->rows.size()) ? static_cast<int>(shown) : 0;
}

std::optional<HeadlessPresenter::PendingMessage> HeadlessPresenter::Message() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (boxes_.empty()) return std::nullopt;
  // Only the oldest box is visible to callers, the same one that AnswerMessage answers.
  const MessageRequest& r = boxes_.front().request;
  return PendingMessage{r.thread, r.caption, r.text, r.icon, r.shown, r.defaultButton};
}

int HeadlessPresenter::MessagesShown() const {
  std::lock_guard<std::mutex> lock(mu_);
  return boxesShown_;
}

std::optional<HeadlessPresenter::PendingPopup> HeadlessPresenter::Popup() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (menus_.empty()) return std::nullopt;
  const PopupRequest& r = menus_.front().request;
  PendingPopup p{r.thread, r.menuText, {}};
  // Disabled entries are listed as well, which keeps each index one below its entry number;
  // ChoosePopup is what refuses them.
  if (r.menu) Choosable(r.menu->items, p.items);
  return p;
}

std::vector<std::string> HeadlessPresenter::PerformedActions() const {
  std::lock_guard<std::mutex> lock(mu_);
  return actions_;
}

std::string HeadlessPresenter::Cursor(int thread) const {
  std::lock_guard<std::mutex> lock(mu_);
  // The cursor is taken from the thread's window that was opened first; a thread with no open
  // window gives an empty string.
  for (int id : order_) {
    const WindowState* w = Find(id);
    if (w != nullptr && w->thread == thread) return w->cursor;
  }
  return {};
}

int HeadlessPresenter::Beeps() const {
  std::lock_guard<std::mutex> lock(mu_);
  return beeps_;
}

std::string HeadlessPresenter::LastRefusal() const {
  std::lock_guard<std::mutex> lock(mu_);
  return refusal_;
}

// ---- Input -------------------------------------------------------------------

bool HeadlessPresenter::Refuse(const std::string& why) const {
  // Takes no lock itself, because callers such as Usable run with mu_ held. The constant false
  // lets a caller write "return Refuse(...)".
  refusal_ = why;
  return false;
}

// Must be called without mu_ held: the failure path locks it. Success means only that the input
// was queued, not that the program has acted on it.
bool HeadlessPresenter::Send(RawInput input) {
  refusal_.clear();
  // The input counts as work in hand until it is in the owner's queue.
  BusyScope busy;
  if (!PostInput(input)) {
    std::lock_guard<std::mutex> lock(mu_);
    return Refuse("window " + std::to_string(input.window) + " is not open");
  }
  return true;
}

const ControlState* HeadlessPresenter::Usable(const WindowState* w, int control) const {
  // Accepts null so that callers can pass the result of Find straight in. The tests run from the
  // window down to the disabled state, and the first that fails supplies the refusal. The caller
  // must hold mu_ for as long as it uses the returned pointer.
  if (w == nullptr) {
    Refuse("no such window");
    return nullptr;
  }
  const ControlState* c = w->Control(control);
  if (c == nullptr) {
    Refuse("window \"" + w->caption + "\" has no control " + std::to_string(control));
    return nullptr;
  }
  if (!c->visible) {
    Refuse("control " + std::to_string(control) + " is hidden");
    return nullptr;
  }
  if (c->disabled) {
    Refuse("control " + std::to_string(control) + " is disabled");
    return nullptr;
  }
  return c;
}

bool HeadlessPresenter::PressKey(int window, int keyCode, int control) {
  RawInput in;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Without a control the key goes to whatever has the focus when the
    // window's thread takes it, which may be later than what is shown now.
    const WindowState* w = Find(window);
    if (w == nullptr) return Refuse("no such window");
    if (control != 0 && Usable(w, control) == nullptr) return false;
  }
  in.kind = InputKind::Key;
  in.window = window;
  in.control = control;
  in.keyCode = keyCode;
  // Is 0 for keys that type no character; the window still gets the key through keyCode.
  in.keyChar = CharOfKey(keyCode);
  return Send(in);
}

// Types into an entry, clicking it first when it lacks the focus. That path waits for the program,
// so the call can block for up to five seconds.
bool HeadlessPresenter::TypeText(int window, int control, const std::string& text) {
  bool focused = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    const WindowState* w = Find(window);
    const ControlState* c = Usable(w, control);
    if (c == nullptr) return false;
    if (c->type != ControlType::Entry) return Refuse("control " + std::to_string(control) + " is no entry");
    if (c->readOnly) return Refuse("entry " + std::to_string(control) + " is read-only");
    focused = w->focus == control;
  }
  if (!focused) {
    // A person clicks into another entry first and types once the program
    // has taken the click, as the desktop does: whatever leaving the old
    // control sets off (an in-place edit ending, the window shown again)
    // happens before the text, never over it.
    if (!Click(window, control)) return false;
    // Click returns as soon as the input is queued, so the focus has not moved yet. mu_ must be
    // free during the wait, because the program's WindowChanged calls need it to deliver the new
    // state.
    if (!WaitIdle(std::chrono::milliseconds(5000))) return Refuse("the click was not taken");
    std::lock_guard<std::mutex> lock(mu_);
    // Everything is looked up again: the click may have closed the window or disabled the entry,
    // and the earlier pointers were good only under the earlier lock.
    const WindowState* w = Find(window);
    const ControlState* c = Usable(w, control);
    if (c == nullptr) return false;
    // The program may keep the focus elsewhere, and the text must not be sent to an entry that did
    // not get it.
    if (w->focus != control) return Refuse("entry " + std::to_string(control) + " does not have the focus");
  }
  RawInput in;
  in.kind = InputKind::Text;
  in.window = window;
  in.control = control;
  // The whole text travels as one input, unlike PressKey, which sends one key at a time.
  in.text = text;
  return Send(in);
}

namespace {

bool Clickable(const ControlState& c) {
  return c.type != ControlType::Prompt && c.type != ControlType::Group;
}

}  // namespace

bool HeadlessPresenter::Click(int window, int control) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The checks sit in their own block so that mu_ is released before Send.
    const ControlState* c = Usable(Find(window), control);
    if (c == nullptr) return false;
    if (!Clickable(*c)) return Refuse("control " + std::to_string(control) + " takes no clicks");
  }
  RawInput in;
  in.kind = InputKind::Click;
  in.window = window;
  in.control = control;
  return Send(in);
}

bool HeadlessPresenter::DoubleClick(int window, int control) {
  // Click makes all the checks; if it refuses, no second press is sent and its reason stands.
  if (!Click(window, control)) return false;
  RawInput in;
  in.kind = InputKind::DoubleClick;
  in.window = window;
  in.control = control;
  return Send(in);
}

bool HeadlessPresenter::RightClick(int window, int control) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Clickable is not asked here, so prompts and groups take a right click although they refuse a
    // left one.
    if (Usable(Find(window), control) == nullptr) return false;
  }
  RawInput in;
  in.kind = InputKind::RightClick;
  in.window = window;
  in.control = control;
  return Send(in);
}

namespace {

// Screen row to list row and zone; false when the cell is not shown.
bool CellInput(const ControlState* c, int row, int column, RawInput& in, std::string& why) {
  // Needs a control that is not null and the lock held by the caller. On failure it only fills in
  // why; ListInput turns that into a refusal.
  if (c->type != ControlType::List || !c->list) {
    why = "control " + std::to_string(c->number) + " is no list";
    return false;
  }
  const ListState& l = *c->list;
  // Tested before the row, so a click on the header needs a valid column too.
  if (column < 1 || column > static_cast<int>(l.columns.size())) {
    why = "list " + std::to_string(c->number) + " has no column " + std::to_string(column);
    return false;
  }
  in.column = column;
  if (row == 0) {
    in.zone = ZoneHeader;
    return true;
  }
  // With 4 rows shown and l.items at 10, row 7 is a click in the empty part and row 11 is refused.
  if (row < 1 || row > static_cast<int>(l.rows.size())) {
    // Below the last row, inside the list: a click there selects nothing.
    if (row > static_cast<int>(l.rows.size()) && row <= l.items) {
      in.zone = ZoneBelow;
      return true;
    }
    why = "list " + std::to_string(c->number) + " shows no row " + std::to_string(row);
    return false;
  }
  // The input carries the number stored with the row rather than its place on the screen, so
  // screen row 3 sends rows[2].row.
  in.row = l.rows[row - 1].row;
  in.zone = ZoneRow;
  return true;
}

}  // namespace

bool HeadlessPresenter::ListInput(int window, int list, InputKind kind, ListTarget target,
                                  RawInput in) {
  {
    // Common path of all list inputs. The caller presets what belongs to its kind, such as delta,
    // part or position, in its own copy of the input; the cell, if there is one, is added here.
    std::lock_guard<std::mutex> lock(mu_);
    const ControlState* c = Usable(Find(window), list);
    if (c == nullptr) return false;
    if (c->type != ControlType::List) return Refuse("control " + std::to_string(list) + " is no list");
    // Only targets that act on the scroll bar ask for one; the wheel works without it.
    if (target.needsScrollBar && (!c->list || !c->list->vscroll)) {
      return Refuse("control " + std::to_string(list) + " shows no scroll bar");
    }
    std::string why;
    // A row of -1 marks an input aimed at the list as a whole, which has no cell to look up.
    if (target.row >= 0 && !CellInput(c, target.row, target.column, in, why)) return Refuse(why);
  }
  in.kind = kind;
  in.window = window;
  in.control = list;
  return Send(in);
}

bool HeadlessPresenter::ClickCell(int window, int list, int row, int column) {
  return ListInput(window, list, InputKind::Click, {row, column, false}, {});
}

// The second press goes out only if the click was accepted, and it is checked against the snapshot
// afresh.
bool HeadlessPresenter::DoubleClickCell(int window, int list, int row, int column) {
  // A double click is a click and then the second press, as a mouse gives it.
  return ClickCell(window, list, row, column) &&
         ListInput(window, list, InputKind::DoubleClick, {row, column, false}, {});
}

bool HeadlessPresenter::RightClickCell(int window, int list, int row, int column) {
  return ListInput(window, list, InputKind::RightClick, {row, column, false}, {});
}

bool HeadlessPresenter::Wheel(int window, int list, int notches) {
  RawInput in;
  in.delta = notches;
  // The target is row -1 with no scroll bar required, so any usable list takes the wheel.
  return ListInput(window, list, InputKind::Wheel, {-1, 0, false}, in);
}

bool HeadlessPresenter::PressScrollBar(int window, int list, ScrollPart part) {
  RawInput in;
  in.part = part;
  return ListInput(window, list, InputKind::ScrollBar, {-1, 0, true}, in);
}

bool HeadlessPresenter::DragThumb(int window, int list, int position) {
  RawInput in;
  // The thumb position runs from 0 to 100; 140 is sent as 100.
  in.position = std::clamp(position, 0, 100);
  return ListInput(window, list, InputKind::Thumb, {-1, 0, true}, in);
}

bool HeadlessPresenter::ChooseTab(int window, int tab) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    const ControlState* c = Usable(Find(window), tab);
    if (c == nullptr) return false;
    if (c->type != ControlType::Tab) return Refuse("control " + std::to_string(tab) + " is no tab");
  }
  RawInput in;
  in.kind = InputKind::ChooseTab;
  in.window = window;
  in.control = tab;
  return Send(in);
}

namespace {

const char* ActionName(int action) {
  switch (action) {
    case StdWindowList: return "StdWindowList";
    case StdTileWindow: return "StdTileWindow";
    case StdCascadeWindow: return "StdCascadeWindow";
    case StdArrangeIcons: return "StdArrangeIcons";
    case StdHelpIndex: return "StdHelpIndex";
    case StdHelpOnHelp: return "StdHelpOnHelp";
    case StdHelpSearch: return "StdHelpSearch";
    case StdCut: return "StdCut";
    case StdCopy: return "StdCopy";
    case StdPaste: return "StdPaste";
    case StdClose: return "StdClose";
    case StdPrintSetup: return "StdPrintSetup";
    // An action without a name here is still recorded, as "Std?", so PerformedActions misses none.
    default: return "Std?";
  }
}

}  // namespace

// Follows the path one menu level per step, for example {"Edit", "Copy"}. Labels are compared as
// shown, and the first match on a level wins.
bool HeadlessPresenter::ChooseMenu(int window, const std::vector<std::string>& path) {
  int number = 0;
  int action = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    const WindowState* w = Find(window);
    if (w == nullptr) return Refuse("no such window");
    const std::vector<MenuState>* level = &w->menu;
    const MenuState* found = nullptr;
    for (const std::string& step : path) {
      found = nullptr;
      for (const MenuState& m : *level) {
        if (!m.separator && SameLabel(m.text, step)) {
          found = &m;
          break;
        }
      }
      if (found == nullptr) return Refuse("no menu item \"" + step + "\"");
      // Applies to headers on the way as well, so an item below a disabled menu cannot be reached.
      if (found->disabled) return Refuse("menu item \"" + step + "\" is disabled");
      level = &found->items;
    }
    // An empty path leaves found null and ends here, as does a path that stops at a submenu
    // header.
    if (found == nullptr || found->isMenu) return Refuse("a menu, not an item, was chosen");
    number = found->number;
    action = found->action;
    // Recorded under mu_ before anything is carried out, so StdClose appears in the list as well.
    if (action != 0) actions_.push_back(ActionName(action));
  }
  // Closing is the one standard action that becomes an input to the window. It has to wait until
  // mu_ is released, since Send may lock it.
  if (action == StdClose) return CloseWindow(window);
  if (action != 0) return true;  // performed here, never the program's
  RawInput in;
  in.kind = InputKind::Menu;
  in.window = window;
  // For menu input the control field carries the item's number.
  in.control = number;
  return Send(in);
}

bool HeadlessPresenter::Resize(int window, int width, int height) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    const WindowState* w = Find(window);
    if (w == nullptr) return Refuse("no such window");
    // Only permission to resize is checked; width and height are passed on as given.
    if (!w->resizable) return Refuse("window \"" + w->caption + "\" cannot be resized");
  }
  RawInput in;
  in.kind = InputKind::Resize;
  in.window = window;
  in.width = width;
  in.height = height;
  return Send(in);
}

// Makes no check of its own: if the input cannot be posted, Send refuses it as a window that is
// not open.
bool HeadlessPresenter::CloseWindow(int window) {
  RawInput in;
  in.kind = InputKind::Close;
  in.window = window;
  return Send(in);
}

bool HeadlessPresenter::Activate(int window) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (Find(window) == nullptr) return Refuse("no such window");
  }
  // Outside the block, as MakeActive locks mu_. For the window already active this posts nothing
  // and still succeeds.
  MakeActive(window);
  return true;
}

bool HeadlessPresenter::AnswerMessage(int button) {
  std::lock_guard<std::mutex> lock(mu_);
  if (boxes_.empty()) return Refuse("no message box is showing");
  Box& b = boxes_.front();
  // Only a button the box really shows can be pressed, so the waiting thread never receives a code
  // it did not offer.
  bool shown = std::any_of(b.request.shown.begin(), b.request.shown.end(),
                           [&](const MessageButton& m) { return m.code == button; });
  if (!shown) return Refuse("the message box has no button " + std::to_string(button));
  // Answered before the pop, because b refers to the front element and is gone once it is removed.
  b.answer->Answer(button);
  boxes_.pop_front();
  return true;
}

bool HeadlessPresenter::AnswerMessage(const std::string& label) {
  int code = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (boxes_.empty()) return Refuse("no message box is showing");
    for (const MessageButton& m : boxes_.front().request.shown) {
      if (SameLabel(m.label, label)) code = m.code;
    }
    // Code 0 stands for "no label matched".
    if (code == 0) return Refuse("the message box has no button \"" + label + "\"");
  }
  // The lock is released first because the other overload takes it again. That overload also
  // checks the code once more against the box then in front.
  return AnswerMessage(code);
}

bool HeadlessPresenter::ChoosePopup(int entry) {
  std::lock_guard<std::mutex> lock(mu_);
  if (menus_.empty()) return Refuse("no popup menu is showing");
  Menu& m = menus_.front();
  // Entries use the POPUP numbering, from 1 without separators and headers, so neither of those
  // can be chosen. A request without a parsed menu has no entries.
  const MenuItem* item = m.request.menu ? FindMenuItem(*m.request.menu, entry) : nullptr;
  if (item == nullptr) return Refuse("the popup menu has no entry " + std::to_string(entry));
  if (item->disabled) return Refuse("popup entry " + std::to_string(entry) + " is disabled");
  m.answer->Answer(entry);
  menus_.pop_front();
  return true;
}

bool HeadlessPresenter::ChoosePopup(const std::string& text) {
  int entry = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (menus_.empty()) return Refuse("no popup menu is showing");
    std::vector<std::string> items;
    if (menus_.front().request.menu) Choosable(menus_.front().request.menu->items, items);
    for (std::size_t i = 0; i < items.size(); ++i) {
      // The items were already stripped by Choosable, so only the caller's text goes through
      // Plain. The first match wins, and index 0 becomes entry 1.
      if (entry == 0 && items[i] == Plain(text)) entry = static_cast<int>(i) + 1;
    }
    if (entry == 0) return Refuse("the popup menu has no entry \"" + text + "\"");
  }
  return ChoosePopup(entry);
}

bool HeadlessPresenter::DismissPopup() {
  std::lock_guard<std::mutex> lock(mu_);
  if (menus_.empty()) return Refuse("no popup menu is showing");
  // Entries count from 1, so 0 cannot be mistaken for a choice; the destructor gives the same
  // answer.
  menus_.front().answer->Answer(0);
  menus_.pop_front();
  return true;
}

}  // namespace rt
