#include "runtime/ui/windows.h"

#include <algorithm>
#include <set>

#include "runtime/core/error_state.h"
#include "runtime/core/event_queue.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/window_fit.h"
#include "runtime/ui/window_model.h"

namespace rt {

using ui_detail::ControlModel;
using ui_detail::FindWindow;
using ui_detail::MenuModel;
using ui_detail::Ui;
using ui_detail::WindowModel;
using ui_detail::WindowPtr;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

void NoSuchControl(int control) {
  SetError(ErrBadParameter, "No control " + std::to_string(control) + " on the window");
}

// Sets the error itself when there is no target, so callers just return. The shared pointer keeps
// the model alive for the caller even if another thread closes the window meanwhile; the caller
// takes the model's lock only after this lookup, which keeps the lock order.
WindowPtr TargetWindow() {
  WindowPtr w = FindWindow(Ui().target);
  if (!w) SetError(ErrBadParameter, "No target window");
  return w;
}

// Other threads' windows are flushed by their own thread: wake it.
void WakeOwner(const WindowModel& w) {
  if (w.thread != Thread()) Wake(w.thread);
}

// Numbers the definition gives stay with their entries: an entry without
// one takes the next number that is neither given to another entry
// (reserved) nor taken already (used).
void AddMenu(std::vector<MenuModel>& out, const std::vector<MenuDef>& defs, int& next,
             std::set<int>& used, const std::set<int>& reserved) {
  // The counter and the used set are shared by the whole tree, so numbers are unique across
  // submenus too. With top-level entries numbered 0, -1, 0, the reserved set is {-1}: the first
  // skips -1 and gets -2, the second keeps -1, the third gets -3.
  for (const MenuDef& d : defs) {
    MenuModel m;
    m.use = d.use;
    m.text = d.text;
    m.msg = d.msg;
    m.action = d.action;
    m.disabled = d.disabled;
    m.isMenu = d.isMenu || !d.items.empty();
    m.separator = !m.isMenu && d.text == "-";
    // Separators keep number 0 and use up no number from the counter.
    if (!m.separator) {
      // Only negative numbers count as given. A second entry with the same number fails this test
      // and gets a free one instead, so a duplicate is renumbered, not refused.
      if (d.number < 0 && !used.count(d.number)) {
        m.number = d.number;
      } else {
        while (used.count(next) || reserved.count(next)) --next;
        m.number = next--;
      }
      used.insert(m.number);
    }
    AddMenu(m.items, d.items, next, used, reserved);
    out.push_back(std::move(m));
  }
}

// Runs over the whole tree before AddMenu numbers anything; otherwise an early unnumbered entry
// could take a number that a later one was given.
void CollectMenuNumbers(const std::vector<MenuDef>& defs, std::set<int>& used) {
  for (const MenuDef& d : defs) {
    if (d.number < 0) used.insert(d.number);
    CollectMenuNumbers(d.items, used);
  }
}

ControlModel ModelOf(const ControlDef& d) {
  ControlModel c;
  c.number = d.number;
  c.type = d.type;
  c.use = d.use;
  c.parent = d.parent;
  c.at = ui_detail::ResolveRect(d);
  c.designed = c.at;
  c.text = d.text;
  c.hidden = d.hidden;
  c.disabled = d.disabled;
  c.isDefault = d.isDefault;
  c.readOnly = d.readOnly;
  c.tip = d.tip;
  c.icon = d.icon;
  c.msg = d.msg;
  c.variable = d.variable;
  if (d.type == ControlType::Entry) c.picture = Picture::Parse(d.text);
  if (d.type == ControlType::List) {
    c.format = ParseListFormat(d.text);
    c.rows = d.rows;
    c.source = d.source;
    c.immediate = d.immediate;
    c.vscroll = d.vscroll;
  }
  if (d.type == ControlType::Sheet) c.selected = 1;
  return c;
}

// Create casts its type number straight to ControlType, so this check must come first to keep
// other values out of the model. A new creatable type has to be added here as well.
bool KnownType(int type) {
  switch (type) {
    case CreatePrompt: case CreateImage: case CreateEntry: case CreateButton:
    case CreateGroup: case CreateCheck: case CreateList: case CreateSheet: case CreateTab:
      return true;
    default:
      return false;
  }
}

// Controls first..last in definition order; one control when last is 0.
template <class Fn>
void ForRange(int first, int last, Fn fn) {
  WindowPtr w = TargetWindow();
  if (!w) return;
  Lock lock(w->mu);
  ClearError();
  // The single-control case also serves SetPosition, which passes 0 as last.
  if (last == 0 || last == first) {
    ControlModel* c = w->Find(first);
    if (c == nullptr) return NoSuchControl(first);
    fn(*w, *c);
    return;
  }
  auto begin = std::find_if(w->controls.begin(), w->controls.end(),
                            [&](const ControlModel& c) { return c.number == first; });
  auto end = std::find_if(w->controls.begin(), w->controls.end(),
                          [&](const ControlModel& c) { return c.number == last; });
  if (begin == w->controls.end() || end == w->controls.end()) return NoSuchControl(first);
  // The ends may be given in either order. What lies between is decided by position in the
  // controls vector, not by number: with controls defined as 5, 9, 2, the range 5 to 2 includes 9.
  if (end < begin) std::swap(begin, end);
  for (auto it = begin; it <= end; ++it) fn(*w, *it);
}

}  // namespace

int Open(const WindowDef& def, int owner) {
  if (Thread() == 0) {
    SetError(ErrBadParameter, "Windows open on runtime threads only");
    return 0;
  }
  auto w = std::make_shared<WindowModel>();
  w->thread = Thread();
  w->kind = def.kind;
  w->mdiChild = def.mdiChild && def.kind != WindowKind::Frame;
  w->owner = owner;
  w->modal = def.modal;
  w->caption = def.caption;
  w->font = def.font;
  w->resizable = def.resizable;
  w->statusBar = def.statusBar || def.kind == WindowKind::Frame;
  w->timer = def.timer;
  std::shared_ptr<Presenter> presenter = CurrentPresenter();
  w->metrics = presenter ? presenter->Metrics(def.font) : NominalMetrics();

  // Controls: numbers as given, the others above every given one.
  std::set<int> used;
  int highest = 0;
  for (const ControlDef& d : def.controls) {
    if (d.number == 0) continue;
    if (d.number < 0 || !used.insert(d.number).second) {
      SetError(ErrBadParameter, "Control number " + std::to_string(d.number) +
                                    " is used twice or negative in window \"" + def.caption + "\"");
      return 0;
    }
    highest = std::max(highest, d.number);
  }
  for (const ControlDef& d : def.controls) {
    ControlModel c = ModelOf(d);
    if (c.number == 0) c.number = ++highest;
    w->controls.push_back(std::move(c));
  }
  std::set<int> menuUsed;
  CollectMenuNumbers(def.menu, menuUsed);
  int nextMenu = -1;
  std::set<int> menuAssigned;
  AddMenu(w->menu, def.menu, nextMenu, menuAssigned, menuUsed);

  int frame = 0;
  if (w->mdiChild) frame = ui_detail::CurrentFrame();
  w->frame = frame;
  int id = ui_detail::RegisterWindow(w);
  if (def.kind == WindowKind::Frame && ui_detail::CurrentFrame() == 0) {
    ui_detail::SetCurrentFrame(id);
  }

  {
    Lock lock(w->mu);
    // Default places: MDI children cascade inside the frame, other windows
    // go to the corner; the same every run.
    Rect at = def.at;
    int cascade = 0;
    if (w->mdiChild) cascade = static_cast<int>(ui_detail::WindowsOfFrame(frame).size()) - 1;
    w->placeChosen = at.x == kDefault && at.y == kDefault;
    if (at.x == kDefault) at.x = 12 * (std::max(0, cascade) % 8);
    if (at.y == kDefault) at.y = 12 * (std::max(0, cascade) % 8);
    if (at.width == kDefault) at.width = 200;
    if (at.height == kDefault) at.height = 100;
    w->at = at;
    ui_detail::NoteDesign(*w);
    w->cursor = Ui().cursor;
    for (ControlModel& c : w->controls) ui_detail::DisplayControl(*w, c);
  }

  ui_detail::ThreadUi& ts = Ui();
  ts.windows.push_back(id);
  ts.target = id;
  ts.ready.push_back(ui_detail::MakeEvent(EventOpenWindow, 0, id));
  ts.ready.push_back(ui_detail::MakeEvent(EventSized, 0, id));
  ui_detail::FlushWindow(*w);
  {
    // The next flush, when the thread waits, says the window is set up.
    Lock lock(w->mu);
    w->settled = true;
  }
  ClearError();
  // A faulty format or picture still opens (showing what could be read),
  // but the caller learns of it.
  for (const ControlModel& c : w->controls) {
    if (c.type == ControlType::List && !c.format.valid) {
      SetError(ErrBadParameter, "List " + std::to_string(c.number) + ": " + c.format.error);
    } else if (c.type == ControlType::Entry && !c.text.empty() && !c.picture.valid()) {
      SetError(ErrBadParameter, "Entry " + std::to_string(c.number) + ": no picture "" + c.text + """);
    }
  }
  return id;
}

// Window 0 means the target. Closing a window that is no longer open is not an error.
void Close(int window) {
  ui_detail::ThreadUi& ts = Ui();
  int id = window != 0 ? window : ts.target;
  WindowPtr w = FindWindow(id);
  ClearError();
  if (!w) return;
  if (w->kind == WindowKind::Frame && ui_detail::CurrentFrame() == id) {
    // The children are told to close down; each goes on its own thread.
    for (const WindowPtr& child : ui_detail::WindowsOfFrame(id)) {
      rt::PostEvent(child->thread, ui_detail::MakeEvent(EventCloseDown, 0, child->id));
    }
  }
  // Another thread's window is taken out of the table here, but that thread's own lists are not
  // touched from this one; it is woken instead.
  ui_detail::CloseModel(w);
  if (w->thread != Thread()) {
    Wake(w->thread);
    return;
  }
  ts.windows.erase(std::remove(ts.windows.begin(), ts.windows.end(), id), ts.windows.end());
  // The target falls back to the most recently opened window left on this thread, or to 0 when
  // there is none.
  if (ts.target == id) ts.target = ts.windows.empty() ? 0 : ts.windows.back();
}

bool IsOpen(int window) { return FindWindow(window) != nullptr; }

int Target() { return Ui().target; }

void SetTarget(int window) {
  if (!FindWindow(window)) {
    SetError(ErrBadParameter, "No window " + std::to_string(window));
    return;
  }
  ClearError();
  Ui().target = window;
}

int FrameWindow() { return ui_detail::CurrentFrame(); }

void Display(int control) {
  WindowPtr w = TargetWindow();
  if (!w) return;
  Lock lock(w->mu);
  ClearError();
  if (control == 0) {
    for (ControlModel& c : w->controls) ui_detail::DisplayControl(*w, c);
    return;
  }
  ControlModel* c = w->Find(control);
  if (c == nullptr) return NoSuchControl(control);
  ui_detail::DisplayControl(*w, *c);
}

void Update(int control) {
  WindowPtr w = TargetWindow();
  if (!w) return;
  Lock lock(w->mu);
  ClearError();
  // With control 0 a failing entry does not stop the pass: its variable stays as it was, the error
  // is set, and the controls after it are still taken in.
  auto one = [&](ControlModel& c) {
    if (!ui_detail::UpdateControl(*w, c)) {
      SetError(ErrBadParameter, "\"" + c.screen + "\" does not fit the picture " + c.text +
                                    " of control " + std::to_string(c.number));
    }
  };
  if (control == 0) {
    for (ControlModel& c : w->controls) one(c);
    return;
  }
  ControlModel* c = w->Find(control);
  if (c == nullptr) return NoSuchControl(control);
  one(*c);
}

void Select(int control, long row) {
  WindowPtr w = TargetWindow();
  if (!w) return;
  Lock lock(w->mu);
  ClearError();
  // Control 0 moves no focus; it starts an accept-all pass from the first position.
  if (control == 0) {
    w->acceptAll = true;
    w->acceptAllNext = 0;
    return;
  }
  ControlModel* c = w->Find(control);
  if (c == nullptr) return NoSuchControl(control);
  w->acceptAll = false;  // a check failed: the accept-all pass stops
  // Row 0 leaves the present selection alone. For a sheet the row is the tab; for other types it
  // is ignored.
  if (row > 0 && c->type == ControlType::List) c->selected = row;
  if (row > 0 && c->type == ControlType::Sheet) c->selected = row;
  w->focus = control;
  // A count, not a flag, so that selecting the control that already has the focus still shows up
  // as a new request.
  ++w->focusSelects;
  if (!c->msg.empty()) w->statusText = c->msg;
  rt::PostEvent(Thread(), ui_detail::MakeEvent(EventSelected, control, w->id));
}

void Enable(int first, int last) {
  ForRange(first, last, [](WindowModel&, ControlModel& c) { c.disabled = false; });
}
void Disable(int first, int last) {
  ForRange(first, last, [](WindowModel&, ControlModel& c) { c.disabled = true; });
}
void Hide(int first, int last) {
  ForRange(first, last, [](WindowModel&, ControlModel& c) { c.hidden = true; });
}
void Unhide(int first, int last) {
  ForRange(first, last, [](WindowModel&, ControlModel& c) { c.hidden = false; });
}

// The new control starts hidden, so the program can set its properties before Unhide shows it.
// Appending may move the controls vector, so a ControlModel pointer from Find must not be kept
// across this call.
int Create(int number, int type, int parent) {
  WindowPtr w = TargetWindow();
  if (!w) return 0;
  Lock lock(w->mu);
  if (!KnownType(type)) {
    SetError(ErrBadParameter, "CREATE of an unknown control type " + std::to_string(type));
    return 0;
  }
  if (number < 0 || (number > 0 && w->Find(number) != nullptr)) {
    SetError(ErrBadParameter, "Control number " + std::to_string(number) + " is taken");
    return 0;
  }
  if (parent != 0 && w->Find(parent) == nullptr) {
    NoSuchControl(parent);
    return 0;
  }
  // Takes one above the highest number on the window: with 2, 7 and 4 present, the new control is
  // 8.
  if (number == 0) {
    for (const ControlModel& c : w->controls) number = std::max(number, c.number);
    ++number;
  }
  ControlDef d;
  d.number = number;
  d.type = static_cast<ControlType>(type);
  d.parent = parent;
  ControlModel c = ModelOf(d);
  c.hidden = true;
  w->controls.push_back(std::move(c));
  ClearError();
  return number;
}

void Destroy(int control) {
  WindowPtr w = TargetWindow();
  if (!w) return;
  Lock lock(w->mu);
  ClearError();
  if (w->Find(control) == nullptr) return NoSuchControl(control);
  // The control and everything on it.
  std::set<int> gone{control};
  // Repeats until a pass adds nothing, because a child may stand before its parent in the vector.
  // With 3 on 2 and 2 on 1, stored as 3, 2, 1, destroying 1 finds 2 in the first pass and 3 in the
  // second.
  for (bool grew = true; grew;) {
    grew = false;
    for (const ControlModel& c : w->controls) {
      if (gone.count(c.parent) && gone.insert(c.number).second) grew = true;
    }
  }
  w->controls.erase(std::remove_if(w->controls.begin(), w->controls.end(),
                                   [&](const ControlModel& c) { return gone.count(c.number) > 0; }),
                    w->controls.end());
  // Lists that stay must forget destroyed controls placed over their columns, or they would hold
  // numbers that no longer exist or that Create may hand out again.
  for (ControlModel& c : w->controls) {
    for (auto it = c.editControls.begin(); it != c.editControls.end();) {
      it = gone.count(it->second) ? c.editControls.erase(it) : std::next(it);
    }
  }
  if (gone.count(w->focus)) w->focus = 0;
}

void SetPosition(int control, int x, int y, int width, int height) {
  auto set = [&](Rect& r) {
    if (x != kDefault) r.x = x;
    if (y != kDefault) r.y = y;
    if (width != kDefault) r.width = width;
    if (height != kDefault) r.height = height;
  };
  if (control == 0) {
    WindowPtr w = TargetWindow();
    if (!w) return;
    Lock lock(w->mu);
    ClearError();
    set(w->at);
    ui_detail::FitControls(*w);
    return;
  }
  ForRange(control, 0, [&](WindowModel& w, ControlModel& c) {
    set(c.at);
    ui_detail::NoteDesignedPlace(w, c);
  });
}

void SetCursor(std::string_view cursor) {
  ui_detail::ThreadUi& ts = Ui();
  // Kept on the thread as well as in its windows, because Open copies it into windows opened
  // later.
  ts.cursor = std::string(cursor);
  for (int id : ts.windows) {
    if (WindowPtr w = FindWindow(id)) {
      Lock lock(w->mu);
      w->cursor = ts.cursor;
    }
  }
  ClearError();
}

std::string GetPropOf(int window, int control, int prop, int index) {
  WindowPtr w = FindWindow(window);
  if (!w) {
    SetError(ErrBadParameter, "No window " + std::to_string(window));
    return {};
  }
  Lock lock(w->mu);
  bool found = false;
  std::string v = ui_detail::GetProperty(*w, control, prop, index, &found);
  if (found) {
    ClearError();
  } else {
    NoSuchControl(control);
  }
  return v;
}

void SetPropOf(int window, int control, int prop, std::string_view value, int index) {
  WindowPtr w = FindWindow(window);
  if (!w) {
    SetError(ErrBadParameter, "No window " + std::to_string(window));
    return;
  }
  {
    // The lock ends with this block, before the owner is woken, so that thread does not run
    // straight into a lock still held here.
    Lock lock(w->mu);
    bool found = false;
    ui_detail::SetProperty(*w, control, prop, std::string(value), index, &found);
    if (!found) return NoSuchControl(control);
  }
  ClearError();
  WakeOwner(*w);
}

std::string GetProp(int control, int prop, int index) {
  return GetPropOf(Ui().target, control, prop, index);
}

void SetProp(int control, int prop, std::string_view value, int index) {
  SetPropOf(Ui().target, control, prop, value, index);
}

void SetProp(int control, int prop, long value, int index) {
  SetPropOf(Ui().target, control, prop, std::to_string(value), index);
}

namespace {

// Runs fn on one control of the target window under its lock. Despite the name it does not check
// the type: fn does that and returns false, having changed nothing, to have the error set with the
// name in what.
template <class Fn>
void OnList(int control, const char* what, Fn fn) {
  WindowPtr w = TargetWindow();
  if (!w) return;
  Lock lock(w->mu);
  ControlModel* c = w->Find(control);
  if (c == nullptr) return NoSuchControl(control);
  ClearError();
  if (!fn(*w, *c)) {
    SetError(ErrBadParameter, std::string(what) + " does not apply to control " + std::to_string(control));
  }
}

}  // namespace

void SetUse(int control, AnyRef variable) {
  OnList(control, "PropUse", [&](WindowModel& w, ControlModel& c) {
    c.variable = variable;
    // An entry shows the new variable at once; other types are left for a later Display.
    if (c.type == ControlType::Entry) ui_detail::DisplayControl(w, c);
    return true;
  });
}

void SetFrom(int control, Queue* rows) {
  OnList(control, "A queue", [&](WindowModel&, ControlModel& c) {
    if (c.type != ControlType::List) return false;
    c.rows = rows;
    c.source = nullptr;
    c.ownedSource.reset();
    return true;
  });
}

void SetListSource(int control, ListSource* source) {
  OnList(control, "PropListSource", [&](WindowModel&, ControlModel& c) {
    if (c.type != ControlType::List) return false;
    // The model holds a bare pointer, so the source must live as long as the list uses it.
    // Dropping lastList keeps rows built from the former source from being reused.
    c.source = source;
    c.ownedSource.reset();
    c.lastList.reset();
    return true;
  });
}

void SetListProc(int control, ListProc proc) {
  OnList(control, "PropListProc", [&](WindowModel&, ControlModel& c) {
    if (c.type != ControlType::List) return false;
    // The shared pointer keeps the wrapper alive while source points into it; this is why SetFrom
    // and SetListSource reset both together.
    c.ownedSource = std::make_shared<ListProcSource>(std::move(proc));
    c.source = c.ownedSource.get();
    c.lastList.reset();
    return true;
  });
}

namespace {

std::mutex& SystemMutex() {
  static std::mutex mu;
  return mu;
}

std::map<int, std::string>& SystemProps() {
  static std::map<int, std::string> props;
  return props;
}

}  // namespace

std::string GetSystemProp(int prop) {
  ClearError();
  // The target belongs to the calling thread and is answered without the lock. Other properties
  // are shared by all threads, and one never set reads as an empty string.
  if (prop == PropTarget) return std::to_string(Ui().target);
  std::lock_guard<std::mutex> lock(SystemMutex());
  auto it = SystemProps().find(prop);
  return it == SystemProps().end() ? std::string() : it->second;
}

void SetSystemProp(int prop, std::string_view value) {
  ClearError();
  if (prop == PropTarget) {
    // Text that does not start with a number becomes 0 here. SetTarget then sets or clears the
    // error itself.
    SetTarget(std::atoi(std::string(value).c_str()));
    return;
  }
  std::lock_guard<std::mutex> lock(SystemMutex());
  SystemProps()[prop] = std::string(value);
}

void Beep(int frequency, int duration) {
  ClearError();
  if (auto p = CurrentPresenter()) p->Beep(frequency, duration);
}

void FlushScreen() {
  ClearError();
  ui_detail::FlushThread();
}

// Returns false when the window is no longer open, which can happen to input that arrives late.
// The payload is a copy, so the caller's input need not outlive the call, and the error state is
// not touched here.
bool PostInput(const RawInput& input) {
  WindowPtr w = FindWindow(input.window);
  if (!w) return false;
  Event e = ui_detail::MakeEvent(ui_detail::kRawInputEvent, input.control, input.window);
  e.payload = std::make_shared<RawInput>(input);
  return rt::PostEvent(w->thread, std::move(e));
}

}  // namespace rt
