/*
 * Reads what the desktop windows show and works them as a person would, with mouse and key events,
 * for a script that may run on a thread of its own. Operations carry a lambda to the GUI thread,
 * look the window up there by number, and either copy plain values out or press something after
 * checking that it can be reached. Input that cannot be given leaves its reason in refusal_ and
 * answers false. A true answer to a plain click or key means that it was sent, not that the
 * program has dealt with it, so WaitIdle belongs between input and the next query. Operations of
 * several steps, such as typing or walking a menu, do that wait themselves.
 */
#include "runtime/qt/qt_script_screen.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <map>
#include <sstream>
#include <thread>

#include "runtime/core/idle.h"
#include "runtime/qt/key_map.h"
#include "runtime/qt/paged_list.h"
#include "runtime/qt/person_input.h"
#include "runtime/qt/popup_menu.h"
#include "runtime/qt/qt_frame_window.h"
#include "runtime/qt/qt_presenter.h"
#include "runtime/qt/qt_window.h"
#include "runtime/qt/window_font.h"
#include "runtime/ui/format/menu_text.h"

namespace rt {

namespace {

// How long the GUI thread must have had nothing to do, with the runtime
// idle throughout, before the screen counts as settled: long enough for a
// local window manager to answer a map or an activation.
constexpr auto kQuiet = std::chrono::milliseconds(40);

// Without an application object the answer is false.
bool OnGuiThread() {
  return QCoreApplication::instance() != nullptr &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

std::string Text(const QString& s) { return s.toStdString(); }

// The text in the form DisplayText gives it. Popup entries are reported this way, so what a script
// reads can be handed back as the entry to choose.
std::string Shown(const QString& s) { return DisplayText(s.toStdString()); }

// Both sides go through DisplayText, so a script may write a label either as the program defines
// it or as it is displayed.
bool Same(const QString& shown, const std::string& wanted) {
  return Shown(shown) == DisplayText(wanted);
}

// The window a widget sits in, for messages: a child window of the frame
// by its own caption.
std::string Describe(const QWidget* w) {
  if (w == nullptr) return "nothing";
  const QWidget* top = w->window();
  // The walk begins with the top-level window as the answer and replaces it when it meets a
  // sub-window on the way up.
  for (const QWidget* p = w; p != nullptr && p != top; p = p->parentWidget()) {
    if (qobject_cast<const QMdiSubWindow*>(p)) top = p;
  }
  // A window without a title is named by its class, so that a refusal still says what was in the
  // way.
  std::string what = top->windowTitle().isEmpty() ? top->metaObject()->className()
                                                  : "\"" + Text(top->windowTitle()) + "\"";
  return "window " + what;
}

// Every choosable entry of a popup, by the number POPUP answers.
void ChoosableActions(QMenu* menu, std::vector<QAction*>& out) {
  for (QAction* a : menu->actions()) {
    if (const int n = PopupNumberOf(a)) {
      // Entries may be met in any order, so the vector grows to the highest number seen and the
      // gaps stay null. If entry 5 comes first, the size becomes 5 and the entry lands at index 4.
      // Callers must test for null.
      if (static_cast<int>(out.size()) < n) out.resize(n, nullptr);
      out[n - 1] = a;
    }
    // Submenus fill the same vector, because the numbers run through the whole popup and not
    // through one menu.
    if (a->menu()) ChoosableActions(a->menu(), out);
  }
}

// The menus from menu down to the one holding action, outermost first.
bool MenuPath(QMenu* menu, QAction* action, std::vector<QAction*>& path) {
  for (QAction* a : menu->actions()) {
    if (a == action) {
      // The path ends with the action itself, after the entries that open the menus leading to it.
      path.push_back(a);
      return true;
    }
    if (a->menu()) {
      // Pushed before the descent and popped when the branch does not hold the action, so a failed
      // search leaves path as it was.
      path.push_back(a);
      if (MenuPath(a->menu(), action, path)) return true;
      path.pop_back();
    }
  }
  return false;
}

// Closes the active popup, then whichever one is active after it. The limit of 8 keeps a popup
// that will not close from holding the GUI thread for ever.
void CloseMenus() {
  for (int i = 0; i < 8; ++i) {
    QWidget* popup = QApplication::activePopupWidget();
    if (popup == nullptr) return;
    popup->close();
  }
}

}  // namespace

// Sees every event the application delivers, so that a settling wait can
// tell whether the GUI thread still had something to do.
class QtScriptScreen::EventCounter : public QObject {
 public:
  // The ignored object is the context that OnGui calls through. If its events counted, every look
  // at the screen would seem to be new work.
  explicit EventCounter(const QObject* ignored) : ignored_(ignored) {}
  bool eventFilter(QObject* watched, QEvent*) override {
    // The calls that carry the script's own queries over are no work of
    // the program's.
    if (watched != ignored_) ++events;
    // False lets the event go on to its receiver; the filter just counts.
    return false;
  }
  // Atomic because WaitIdle reads it on the calling thread while the GUI thread counts.
  std::atomic<long> events{0};

 private:
  const QObject* ignored_;
};

// To be made on the GUI thread: context_ belongs to the thread that creates it, which is where
// OnGui's calls then run, and Qt wants an event filter to live in the same thread as the object it
// watches. context_ must also stay declared before counter_, which takes its address while the
// members are being initialised.
QtScriptScreen::QtScriptScreen(QtPresenter& presenter)
    : presenter_(presenter),
      context_(std::make_unique<QObject>()),
      counter_(std::make_unique<EventCounter>(context_.get())) {
  QCoreApplication::instance()->installEventFilter(counter_.get());
}

QtScriptScreen::~QtScriptScreen() {
  // The application may already be gone when the screen is destroyed, and its filters with it.
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(counter_.get());
}

// Runs f in place when already on the GUI thread, since a blocking call to one's own thread would
// never return. From another thread the caller sleeps until f has run, which is why lambdas passed
// here may hold references to the caller's locals.
void QtScriptScreen::OnGui(const std::function<void()>& f) const {
  if (OnGuiThread()) {
    f();
    return;
  }
  QMetaObject::invokeMethod(context_.get(), f, Qt::BlockingQueuedConnection);
}

// Answers false so that a check can record its reason and leave in one statement. No lock guards
// the text: it is written by the driving thread or while that thread is blocked in OnGui, so one
// thread at a time should drive the screen.
bool QtScriptScreen::Refuse(const std::string& why) const {
  refusal_ = why;
  return false;
}

// Of use right after an operation has answered false.
std::string QtScriptScreen::LastRefusal() const { return refusal_; }

// For the GUI thread, as the presenter's Window is. The pointer should not be kept across a wait,
// because the program may close the window meanwhile; look it up again by number and test for
// null.
QtWindow* QtScriptScreen::Find(int window) const { return presenter_.Window(window); }

// ---- Settling --------------------------------------------------------------

bool QtScriptScreen::WaitIdle(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  // Settled before and untouched since: nothing to wait for.
  if (quiet_ && IdleSince(quietAt_) && counter_->events == eventsAtQuiet_) return true;
  // Forgotten first, so that a wait that times out leaves no earlier settled state for the next
  // call to trust.
  quiet_ = false;
  const Clock::time_point deadline = Clock::now() + timeout;
  Clock::time_point quietSince{};
  bool quiet = false;
  // Each round waits for the runtime to be idle, lets the GUI thread work off its events, and then
  // asks whether either had something to do. Rounds without work must span kQuiet before the
  // screen counts as settled.
  for (;;) {
    // Taken anew each round, so that all rounds share the one deadline however often work starts
    // the count again.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    std::uint64_t mark = 0;
    if (left.count() <= 0 || !WaitUntilIdle(left, std::chrono::milliseconds(10), &mark)) return false;
    long seen = 0;
    // Delivers what is posted and what the window system has sent, then compares the counter
    // before and after. The call's own event goes to the ignored context object and does not show
    // up as work.
    const bool worked = Gui([this, &seen] {
      const long before = counter_->events;
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      seen = counter_->events;
      return seen != before;
    });
    // The runtime is asked a second time because an event just delivered may have woken one of its
    // threads after the mark was taken.
    if (worked || !IdleSince(mark)) {
      quiet = false;
      continue;
    }
    if (!quiet) {
      quiet = true;
      // The period starts at the first round without work. If that is at 100 ms and an event comes
      // at 130, the count starts over; with the next quiet round at 135, the wait ends no earlier
      // than 175.
      quietSince = Clock::now();
    }
    if (Clock::now() - quietSince >= kQuiet) {
      quiet_ = true;
      quietAt_ = mark;
      // The count from the drain, not the counter's present value: an event delivered since then
      // makes the numbers differ, and the next call waits in full instead of taking the shortcut.
      eventsAtQuiet_ = seen;
      return true;
    }
    // Replies of the window system arrive on their own; look again soon.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool QtScriptScreen::SaveScreen(const std::string& path) const {
  return Gui([&] {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window 0 stands for the whole screen. Where the platform gives no picture the pixmap is null
    // and cannot be saved, so the answer is false.
    return screen != nullptr &&
           screen->grabWindow(0).save(QString::fromStdString(path), "PNG");
  });
}

// ---- Queries -----------------------------------------------------------------

int QtScriptScreen::ActiveNow() const {
  // Runs on the GUI thread, called from inside the lambdas of Windows and ActiveWindow. Zero means
  // that no window of the application is active.
  QWidget* active = QApplication::activeWindow();
  if (active == nullptr) return 0;
  QtFrameWindow* frame = presenter_.Frame();
  int frameId = 0;
  bool ours = false;
  // Looks for the active widget among the runtime's own windows and notes the frame's number on
  // the way, for the case where no child window is found below.
  for (int id : presenter_.Windows()) {
    QtWindow* w = Find(id);
    if (w == nullptr || w->Outer() == nullptr) continue;
    if (w->AsFrame()) frameId = id;
    if (w->Outer() != active) continue;
    ours = true;
    if (!w->AsFrame()) return id;   // a window of its own
  }
  // In the frame, its active child is the window a person works in; a
  // message box or popup on top leaves it so.
  if (frame == nullptr) return 0;
  QMdiSubWindow* sub = frame->Area()->activeSubWindow();
  // activeSubWindow is null while another top-level window, such as a message box, is the active
  // one. currentSubWindow still names the child that would be active in the frame.
  if (sub == nullptr) sub = frame->Area()->currentSubWindow();
  for (int id : presenter_.Windows()) {
    QtWindow* w = Find(id);
    if (w && sub && w->SubWindow() == sub) return id;
  }
  // Without a matching child window the frame itself is the answer.
  return ours || active != nullptr ? frameId : 0;
}

std::vector<ScriptScreen::WindowInfo> QtScriptScreen::Windows() const {
  return Gui([this] {
    std::vector<WindowInfo> out;
    // Read in the same visit to the GUI thread as the list, so that the active mark fits the
    // windows listed.
    const int active = ActiveNow();
    std::map<std::string, int> seen;
    for (int id : presenter_.Windows()) {
      QtWindow* w = Find(id);
      if (w == nullptr || w->Outer() == nullptr) continue;
      WindowInfo i;
      i.id = id;
      i.thread = w->Thread();
      i.caption = Text(w->Outer()->windowTitle());
      // Tells windows of equal caption apart in opening order: two windows titled Orders get
      // ordinals 1 and 2.
      i.ordinal = ++seen[i.caption];
      i.active = id == active;
      out.push_back(i);
    }
    return out;
  });
}

int QtScriptScreen::FindWindow(const std::string& caption, int occurrence) const {
  int seen = 0;
  for (const WindowInfo& w : Windows()) {
    // Counts the matches in opening order from 1, so occurrence 2 passes over the first match. An
    // occurrence below 1 is never reached and gives 0, the answer for no window.
    if (CaptionNames(w.caption, caption) && ++seen == occurrence) return w.id;
  }
  return 0;
}

int QtScriptScreen::ActiveWindow() const {
  return Gui([this] { return ActiveNow(); });
}

// Empty when the window is not open.
std::string QtScriptScreen::Caption(int window) const {
  return Gui([this, window] {
    QtWindow* w = Find(window);
    return w && w->Outer() ? Text(w->Outer()->windowTitle()) : std::string();
  });
}

// Runs on the GUI thread. The controls come in the order of the window's state, and one that has
// no widget, page or action behind it is left out, so the result can be shorter than the state.
std::vector<ScriptScreen::ControlInfo> QtScriptScreen::ControlsNow(int window) const {
  std::vector<ControlInfo> out;
  QtWindow* w = Find(window);
  if (w == nullptr) return out;
  const WindowState& state = w->State();
  // The keyboard focus, as the innermost control it is in (an editor over
  // a list cell, not the list).
  std::map<const QWidget*, int> numbers;
  for (const ControlState& c : state.controls) {
    if (QWidget* widget = w->Control(c.number)) numbers[widget] = c.number;
  }
  int focused = 0;
  // Walking up from the focus widget, the first widget that belongs to a control is the innermost
  // one.
  for (QWidget* f = QApplication::focusWidget(); f != nullptr && focused == 0; f = f->parentWidget()) {
    auto it = numbers.find(f);
    if (it != numbers.end()) focused = it->second;
    // The walk ends at the window's edge, since a dialog can have a widget of this window as its
    // parent and would otherwise lend its focus to the control behind it.
    if (f->isWindow()) break;
  }
  for (const ControlState& c : state.controls) {
    ControlInfo i;
    i.number = c.number;
    i.use = c.use;
    i.type = c.type;
    if (c.type == ControlType::Tab) {
      // A sheet's pages follow its tabs in the window's order.
      auto* sheet = qobject_cast<QTabWidget*>(w->Control(c.parent));
      if (sheet == nullptr) continue;
      int index = 0;
      // The page index is the number of earlier tabs with the same parent. If sheet 10 has the
      // tabs 11, 12 and 15 in this order, tab 15 gets index 2.
      for (const ControlState& t : state.controls) {
        if (t.number == c.number) break;
        if (t.type == ControlType::Tab && t.parent == c.parent) ++index;
      }
      // The state may name more tabs than the sheet has pages; such a tab has nothing to read.
      if (index >= sheet->count()) continue;
      i.text = Text(sheet->tabText(index));
      i.enabled = sheet->isEnabledTo(w->Surface()) && sheet->isTabEnabled(index);
      i.visible = sheet->isVisible() && sheet->isTabVisible(index);
      i.focused = false;
      out.push_back(i);
      continue;
    }
    if (c.type == ControlType::Menu || c.type == ControlType::Item) {
      // Menus and their items are actions, not widgets, and are found through the frame. In
      // another window they are left out.
      QAction* a = w->AsFrame() ? w->AsFrame()->ActionOf(c.number) : nullptr;
      if (a == nullptr) continue;
      i.text = Text(a->text());
      i.enabled = a->isEnabled();
      i.visible = a->isVisible();
      i.focused = false;
      out.push_back(i);
      continue;
    }
    QWidget* widget = w->Control(c.number);
    if (widget == nullptr) continue;
    // Kinds of widget that have no case here, lists among them, keep an empty text.
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      i.text = Text(label->text());
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      i.text = Text(edit->text());
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      i.text = Text(button->text());
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      i.text = Text(group->title());
    }
    // A window that waits for its message box takes no input, but its
    // controls keep their own state.
    i.enabled = widget->isEnabledTo(w->Surface());
    i.visible = widget->isVisible();
    i.focused = c.number == focused;
    out.push_back(i);
  }
  return out;
}

std::vector<ScriptScreen::ControlInfo> QtScriptScreen::Controls(int window) const {
  return Gui([this, window] { return ControlsNow(window); });
}

// Describes the visible controls that do not lie wholly within reach, joined by semicolons; empty
// when there are none. Control 0 stands for all buttons of the window. Hidden controls are passed
// over.
std::string QtScriptScreen::OutOfReach(int window, int control) const {
  return Gui([this, window, control] {
    QtWindow* w = Find(window);
    if (w == nullptr) return std::string("the window is not open");
    std::string out;
    const auto place = [](const QRect& r) {
      return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
             std::to_string(r.height());
    };
    for (const ControlState& c : w->State().controls) {
      if (control != 0 ? c.number != control : c.type != ControlType::Button) continue;
      QWidget* widget = w->Control(c.number);
      if (widget == nullptr || !widget->isVisible()) continue;
      // Whole inside every widget it sits in (the sub-window, the frame's
      // area, a scroll area's view: what clips it) and on the screen.
      const QRect at(widget->mapToGlobal(QPoint(0, 0)), widget->size());
      std::string why;
      // Stops at the first surrounding widget that does not hold the control whole. A button at
      // 380,10 of size 80x24 ends at x 460, so an area at 0,0 of size 400x300 is reported as the
      // one it is outside of.
      for (QWidget* in = widget->parentWidget(); in != nullptr && why.empty(); in = in->parentWidget()) {
        const QRect room(in->mapToGlobal(QPoint(0, 0)), in->size());
        if (!room.contains(at)) why = "outside " + Text(in->objectName().isEmpty() ? QString(in->metaObject()->className()) : in->objectName()) + " " + place(room);
        if (in->isWindow()) break;
      }
      const QScreen* screen = widget->screen();
      // Asked just when no surrounding widget clips the control. The available geometry leaves out
      // what the desktop keeps for itself, such as a task bar.
      if (why.empty() && screen && !screen->availableGeometry().contains(at)) {
        why = "off the screen " + place(screen->availableGeometry());
      }
      if (why.empty()) continue;
      out += (out.empty() ? "" : "; ") + (c.use.empty() ? std::to_string(c.number) : c.use) + " at " + place(at) + " " + why;
    }
    return out;
  });
}

// Searches the same list a script gets from Controls, so tabs and menu items are found too. No
// value means that the window is closed or the control has nothing on the screen.
std::optional<ScriptScreen::ControlInfo> QtScriptScreen::Control(int window, int control) const {
  for (const ControlInfo& c : Controls(window)) {
    if (c.number == control) return c;
  }
  return std::nullopt;
}

// Zero when the window is not open.
int QtScriptScreen::ControlNumber(int window, const std::string& use) const {
  return Gui([this, window, &use] {
    QtWindow* w = Find(window);
    return w ? NumberOfUse(w->State(), use) : 0;
  });
}

std::vector<std::vector<std::string>> QtScriptScreen::ListCells(int window, int list) const {
  return Gui([this, window, list] {
    std::vector<std::vector<std::string>> rows;
    QtWindow* w = Find(window);
    auto* pl = w ? qobject_cast<PagedList*>(w->Control(list)) : nullptr;
    // A closed window, another kind of control and a hidden list all give no rows.
    if (pl == nullptr || !pl->isVisible()) return rows;
    // The list's own rows, as many as it has room for, every column
    // whatever its width: what its accessible table gives screen readers.
    const int columns = static_cast<int>(pl->State().columns.size());
    // CellText counts rows and columns from 1. Columns of no width stay in, so that a cell's index
    // is also its index in the list's columns, which Dump depends on.
    for (int r = 1; r <= pl->ShownRows(); ++r) {
      std::vector<std::string> cells;
      for (int c = 1; c <= columns; ++c) cells.push_back(pl->CellText(r, c));
      rows.push_back(std::move(cells));
    }
    return rows;
  });
}

int QtScriptScreen::ListHighlightedRow(int window, int list) const {
  return Gui([this, window, list] {
    QtWindow* w = Find(window);
    auto* pl = w ? qobject_cast<PagedList*>(w->Control(list)) : nullptr;
    // Zero also stands for a list that is closed or hidden. Dump numbers its rows from 1, so zero
    // marks none of them.
    return pl && pl->isVisible() ? pl->HighlightedScreenRow() : 0;
  });
}

std::optional<ScriptScreen::PendingMessage> QtScriptScreen::Message() const {
  return Gui([this]() -> std::optional<PendingMessage> {
    QMessageBox* box = presenter_.PendingMessage();
    if (box == nullptr || !box->isVisible()) return std::nullopt;
    PendingMessage m;
    m.caption = Text(box->windowTitle());
    m.text = Text(box->text());
    // Just the labels are filled in and the number stays 0, because AnswerMessage finds its button
    // by label.
    for (QAbstractButton* b : box->buttons()) m.buttons.push_back(MessageButton{0, Text(b->text())});
    return m;
  });
}

std::optional<ScriptScreen::PendingPopup> QtScriptScreen::Popup() const {
  return Gui([this]() -> std::optional<PendingPopup> {
    QMenu* menu = presenter_.PendingPopup();
    if (menu == nullptr || !menu->isVisible()) return std::nullopt;
    PendingPopup p;
    std::vector<QAction*> actions;
    ChoosableActions(menu, actions);
    // A number without an entry becomes an empty string instead of being dropped, so that the item
    // at index i remains entry i + 1 for ChoosePopup.
    for (QAction* a : actions) p.items.push_back(a ? Shown(a->text()) : std::string());
    return p;
  });
}

std::string QtScriptScreen::Dump(int window) const {
  // The headless presenter's picture, read from the widgets: the same lines
  // for the same screen, so a dump compares across presenters.
  struct Shown {
    std::string caption;
    int thread = 0;
    Rect at;
    bool maximized = false;
    bool iconized = false;
    std::map<int, std::vector<ListColumnState>> lists;  // by control number
    std::map<int, bool> headers;
    std::map<int, std::string> extra;  // what the headless dump adds per control
    std::map<int, std::string> formats;
  };
  // One visit to the GUI thread copies what ControlInfo does not carry. Controls and list cells
  // are fetched by further visits below, so the picture is of one moment only when the screen has
  // settled.
  const Shown shown = Gui([this, window] {
    Shown s;
    QtWindow* w = Find(window);
    if (w == nullptr || w->Outer() == nullptr) return s;
    s.caption = Text(w->Outer()->windowTitle());
    s.thread = w->Thread();
    s.at = w->ShownRect();
    s.maximized = w->Outer()->isMaximized();
    s.iconized = w->Outer()->isMinimized();
    for (const ControlState& c : w->State().controls) {
      QWidget* widget = w->Control(c.number);
      if (auto* button = qobject_cast<QPushButton*>(widget); button && button->isDefault()) {
        s.extra[c.number] = " default";
      }
      if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        // Counted from 1 for the reader: index 0 prints as tab 1. A sheet without pages has index
        // -1 and prints as tab 0.
        s.extra[c.number] = " tab " + std::to_string(tabs->currentIndex() + 1);
      }
      auto* pl = qobject_cast<PagedList*>(widget);
      if (pl == nullptr) continue;
      s.lists[c.number] = pl->State().columns;
      s.headers[c.number] = pl->State().hasHeaders;
      s.formats[c.number] = pl->State().format;
    }
    return s;
  });
  if (shown.caption.empty()) return "(no window " + std::to_string(window) + ")\n";
  std::ostringstream o;
  o << "window " << window << " '" << shown.caption << "' thread " << shown.thread << " at "
    << shown.at.x << "," << shown.at.y << " size " << shown.at.width << "x" << shown.at.height;
  if (shown.maximized) o << " maximized";
  if (shown.iconized) o << " iconized";
  o << "\n";
  for (const ControlInfo& c : Controls(window)) {
    o << "  [" << c.number << "] " << ControlTypeName(c.type);
    if (!c.use.empty()) o << " " << c.use;
    auto format = shown.formats.find(c.number);
    // A list prints its format where other controls print their text, which ControlsNow leaves
    // empty for lists.
    o << " '" << (format != shown.formats.end() ? format->second : c.text) << "'";
    if (!c.visible) o << " hidden";
    if (!c.enabled) o << " disabled";
    if (c.focused) o << " focused";
    if (auto extra = shown.extra.find(c.number); extra != shown.extra.end()) o << extra->second;
    o << "\n";
    auto list = shown.lists.find(c.number);
    if (c.type != ControlType::List || !c.visible || list == shown.lists.end()) continue;
    const std::vector<ListColumnState>& columns = list->second;
    // The lookup cannot fail here, because headers and lists are filled for the same controls.
    if (shown.headers.at(c.number)) {
      o << "    |";
      for (const ListColumnState& col : columns) {
        // Columns of no width are left out of the header and of the rows alike, which keeps the
        // bars in step.
        if (col.width > 0) o << " " << col.header << " |";
      }
      o << "\n";
    }
    const int highlighted = ListHighlightedRow(window, c.number);
    int r = 0;
    for (const std::vector<std::string>& row : ListCells(window, c.number)) {
      // Counted up before comparing, so the first row is 1. Both prefixes are five characters wide
      // and the rows stay aligned.
      o << (++r == highlighted ? "  > |" : "    |");
      // Both lengths are tested because the cells and the columns were read in separate visits and
      // the list may have changed between them.
      for (size_t i = 0; i < row.size() && i < columns.size(); ++i) {
        if (columns[i].width > 0) o << " " << row[i] << " |";
      }
      o << "\n";
    }
  }
  return o.str();
}

// ---- Input -------------------------------------------------------------------

bool QtScriptScreen::PressAt(QWidget* widget, QPoint point, Press press) const {
  // The point is given in the widget's own coordinates. What lies there on the screen is looked up
  // first, so a script cannot press what a person could not get at.
  const QPoint global = widget->mapToGlobal(point);
  QWidget* under = QApplication::widgetAt(global);
  // A popup is on top of everything while it is open, whatever the window
  // system has mapped so far.
  if (qobject_cast<QMenu*>(widget->window()) && widget->window()->isVisible()) under = widget;
  // A child of the widget counts as the widget itself, since controls such as lists are often
  // covered by inner widgets.
  if (under == nullptr || (under != widget && !widget->isAncestorOf(under))) {
    // Scrolled or clipped out of its window's area, or under another one.
    if (!widget->visibleRegion().contains(point)) return Refuse("the point is out of sight");
    return Refuse("the point is covered by " + Describe(under));
  }
  // The press goes to the native window, in that window's coordinates. For a point 40,12 in a
  // control placed at 100,50 of the window, that is 140,62.
  QWindow* window = under->window()->windowHandle();
  if (window == nullptr) return Refuse("the window is not on the screen");
  const QPoint at = window->mapFromGlobal(global);
  switch (press) {
    case Press::Single: input::Click(window, Qt::LeftButton, at); break;
    case Press::Double: input::DoubleClick(window, Qt::LeftButton, at); break;
    case Press::Right: input::Click(window, Qt::RightButton, at); break;
  }
  return true;
}

QWidget* QtScriptScreen::UsableWidget(int window, int control) const {
  QtWindow* w = Find(window);
  // The comma records the reason and then yields null, so callers can pass the failure on without
  // a message of their own.
  if (w == nullptr) return Refuse("no such window"), nullptr;
  QWidget* widget = w->Control(control);
  if (widget == nullptr) return Refuse("control " + std::to_string(control) + " is not shown"), nullptr;
  if (!widget->isVisible()) return Refuse("control " + std::to_string(control) + " is hidden"), nullptr;
  // isEnabled also takes account of everything around the control, up to its window. ControlsNow
  // asks only as far as the surface, so a control it reports as enabled can still be refused here
  // while its window takes no input.
  if (!widget->isEnabled()) return Refuse("control " + std::to_string(control) + " is disabled"), nullptr;
  return widget;
}

bool QtScriptScreen::ClickControl(int window, int control, Press press) {
  return Gui([&] {
    QWidget* widget = UsableWidget(window, control);
    return widget != nullptr && PressAt(widget, widget->rect().center(), press);
  });
}

bool QtScriptScreen::Click(int window, int control) { return ClickControl(window, control, Press::Single); }
bool QtScriptScreen::DoubleClick(int window, int control) {
  return ClickControl(window, control, Press::Double);
}
bool QtScriptScreen::RightClick(int window, int control) {
  return ClickControl(window, control, Press::Right);
}

bool QtScriptScreen::ClickListCell(int window, int list, int row, int column, Press press) {
  return Gui([&] {
    auto* pl = qobject_cast<PagedList*>(UsableWidget(window, list));
    if (pl == nullptr) return refusal_.empty() ? Refuse("control is no list") : false;
    // Rows count from 1 and must be both loaded and in view. With 30 rows loaded and room for 12,
    // row 13 is refused. Row 0 means the header.
    const int shown = std::min<int>(static_cast<int>(pl->State().rows.size()), pl->VisibleRows());
    if (row < 0 || row > shown) {
      return Refuse("row " + std::to_string(row) + " is not shown (" + std::to_string(shown) +
                    " rows)");
    }
    // The header has no cell of its own, so row 0 borrows the column's place from row 1 and moves
    // up by the header's height: a cell with its top at 20 under a header 20 high gives a
    // rectangle starting at 0.
    QRect cell = pl->CellRect(row == 0 ? 1 : row, column);
    if (cell.isNull()) return Refuse("column " + std::to_string(column) + " is not shown");
    if (row == 0) {
      if (pl->HeaderHeight() == 0) return Refuse("the list has no header");
      cell = QRect(cell.left(), cell.top() - pl->HeaderHeight(), cell.width(), pl->HeaderHeight());
    }
    return PressAt(pl, cell.center(), press);
  });
}

bool QtScriptScreen::ClickCell(int window, int list, int row, int column) {
  return ClickListCell(window, list, row, column, Press::Single);
}
bool QtScriptScreen::DoubleClickCell(int window, int list, int row, int column) {
  return ClickListCell(window, list, row, column, Press::Double);
}
bool QtScriptScreen::RightClickCell(int window, int list, int row, int column) {
  return ClickListCell(window, list, row, column, Press::Right);
}

bool QtScriptScreen::Wheel(int window, int list, int notches) {
  return Gui([&] {
    QWidget* widget = UsableWidget(window, list);
    if (widget == nullptr) return false;
    const QPoint local = widget->rect().center();
    const QPoint global = widget->mapToGlobal(local);
    QWidget* under = QApplication::widgetAt(global);
    if (under == nullptr || (under != widget && !widget->isAncestorOf(under))) {
      return Refuse("the point is covered by " + Describe(under));
    }
    // Qt counts 120 units for one notch of a wheel, so two notches are 240. A negative number
    // turns the wheel towards the user, which scrolls down.
    QWheelEvent wheel(under->mapFromGlobal(global), global, QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent directly to the innermost widget at the point, which passes it up to its parents if it
    // does not take it. The event has been handled when this returns.
    QCoreApplication::sendEvent(under, &wheel);
    return true;
  });
}

bool QtScriptScreen::PressKey(int window, int keyCode, int control) {
  return Gui([&] {
    const int key = QtKeyOf(keyCode);
    if (key == 0) return Refuse("the key has no desktop key");
    const Qt::KeyboardModifiers mods = QtModifiersOf(keyCode);
    // Control 0 means wherever the keyboard is. The window number is not looked at in that case.
    if (control != 0) {
      // The key on a given control, as though it had the keyboard.
      QWidget* widget = UsableWidget(window, control);
      if (widget == nullptr) return false;
      input::KeyClick(widget, static_cast<Qt::Key>(key), mods);
      return true;
    }
    QWindow* focus = QGuiApplication::focusWindow();
    if (focus == nullptr) return Refuse("no window has the keyboard focus");
    input::KeyClick(focus, static_cast<Qt::Key>(key), mods);
    return true;
  });
}

bool QtScriptScreen::TypeText(int window, int control, const std::string& text) {
  // Into a given entry a person clicks first, and waits for the program to
  // take the click; into the focused one they just type.
  const bool focused = Gui([&] {
    QWidget* widget = UsableWidget(window, control);
    return widget != nullptr && widget == QApplication::focusWidget();
  });
  // Also taken when the control cannot be used; Click then refuses it and records why.
  if (!focused) {
    if (!Click(window, control)) return false;
    if (!WaitIdle(std::chrono::milliseconds(5000))) return Refuse("the click was not taken");
  }
  // The entry is looked up again, because the program may have changed or closed the window in
  // answer to the click.
  return Gui([&] {
    auto* edit = qobject_cast<QLineEdit*>(UsableWidget(window, control));
    if (edit == nullptr) {
      return refusal_.empty() ? Refuse("control " + std::to_string(control) + " is no entry") : false;
    }
    if (edit->isReadOnly()) return Refuse("entry " + std::to_string(control) + " is read-only");
    // Held weakly, as any of the keys sent below may make the program close the window. It is
    // tested again before each character.
    QPointer<QWindow> focus = QGuiApplication::focusWindow();
    if (focus == nullptr || QApplication::focusWidget() != edit) {
      return Refuse("entry " + std::to_string(control) + " does not have the keyboard focus");
    }
    // The whole text is replaced, as typing over a selection does.
    input::KeyClick(focus.data(), Qt::Key_A, Qt::ControlModifier);
    // With no text there is no typing to replace the selection, so Backspace removes it.
    if (text.empty() && focus) input::KeyClick(focus.data(), Qt::Key_Backspace);
    for (const QChar ch : QString::fromStdString(text)) {
      if (focus == nullptr) return Refuse("the window closed while typing");
      const char ascii = ch.unicode() < 0x80 ? static_cast<char>(ch.unicode()) : 0;
      // A character outside ASCII has no key looked up for it and travels as text alone: ä is
      // U+00E4, not below 0x80, and is sent with Key_unknown.
      const Qt::Key key = ascii ? input::KeyOf(ch) : Qt::Key_unknown;
      input::KeyClick(focus.data(), key, Qt::NoModifier, QString(ch));
    }
    return true;
  });
}

bool QtScriptScreen::ChooseTab(int window, int tab) {
  return Gui([&] {
    QtWindow* w = Find(window);
    if (w == nullptr) return Refuse("no such window");
    const ControlState* c = w->State().Control(tab);
    if (c == nullptr || c->type != ControlType::Tab) {
      return Refuse("control " + std::to_string(tab) + " is no tab");
    }
    // A hidden or disabled sheet is refused here, before its single tab is looked at.
    auto* sheet = qobject_cast<QTabWidget*>(UsableWidget(window, c->parent));
    if (sheet == nullptr) return false;
    int index = 0;
    // The same count as in ControlsNow: earlier tabs of the same sheet give the index. Both depend
    // on the pages following the order of the state.
    for (const ControlState& t : w->State().controls) {
      if (t.number == tab) break;
      if (t.type == ControlType::Tab && t.parent == c->parent) ++index;
    }
    if (index >= sheet->count() || !sheet->isTabVisible(index)) {
      return Refuse("tab " + std::to_string(tab) + " is hidden");
    }
    if (!sheet->isTabEnabled(index)) return Refuse("tab " + std::to_string(tab) + " is disabled");
    QTabBar* bar = sheet->tabBar();
    // tabRect is in the tab bar's coordinates, so the press is aimed at the bar and not at the
    // sheet.
    return PressAt(bar, bar->tabRect(index).center(), Press::Single);
  });
}

bool QtScriptScreen::ChooseMenu(int window, const std::vector<std::string>& path) {
  if (path.empty()) return Refuse("no menu item");
  auto closeAndRefuse = [&](const std::string& why) {
    // Menus opened by the earlier steps are closed again, or they would lie over the window for
    // whatever the script does next.
    Gui([] { CloseMenus(); });
    return Refuse(why);
  };
  // The menu bar, then each menu that opens.  A click may end the program
  // or close the window, and the toolkit's event handling runs during it:
  // everything held across a click is held weakly.
  QPointer<QWidget> level = Gui([&]() -> QWidget* {
    QtWindow* w = Find(window);
    auto* main = w ? qobject_cast<QMainWindow*>(w->Outer()) : nullptr;
    return main ? main->menuBar() : nullptr;
  });
  if (level == nullptr) return Refuse("the window has no menu bar");
  for (size_t i = 0; i < path.size(); ++i) {
    // An empty string means that the item was pressed; other answers are the reason for the
    // refusal.
    const std::string found = Gui([&]() -> std::string {
      QAction* action = nullptr;
      for (QAction* a : level->actions()) {
        if (!a->isSeparator() && Same(a->text(), path[i])) {
          action = a;
          break;
        }
      }
      if (level == nullptr) return "the menu closed";
      if (action == nullptr || !action->isVisible()) return "no menu item";
      if (!action->isEnabled()) return "the menu item is disabled";
      QRect at;
      // Bars and menus each lay out their own actions, so the place has to be asked of the right
      // class.
      if (auto* bar = qobject_cast<QMenuBar*>(level.data())) at = bar->actionGeometry(action);
      if (auto* menu = qobject_cast<QMenu*>(level.data())) at = menu->actionGeometry(action);
      // Read before the press: an item such as Exit may close the window,
      // and its actions with it, while the press is delivered.
      QPointer<QWidget> next = action->menu();
      if (!PressAt(level, at.center(), Press::Single)) return refusal_;
      // Null for an item that opens no menu. For the path File, Open the first round presses File
      // and moves to its menu; the second presses Open and leaves level null.
      level = next;
      return {};
    });
    if (!found.empty()) return closeAndRefuse(found);
    // What the last item starts may take its time (a window waiting for a
    // file another station holds): the run's own wait, with the script's
    // time-out, follows this step.
    if (!WaitIdle(std::chrono::milliseconds(5000)) && i + 1 < path.size()) {
      return closeAndRefuse("the menu did not settle");
    }
    if (i + 1 < path.size()) {
      // An item before the last must have opened a menu. If it is a plain command there is nowhere
      // to look for the next name, and the path is refused.
      const bool open = Gui([&] { return level != nullptr && level->isVisible(); });
      if (!open) return closeAndRefuse("no menu item");
    }
  }
  return true;
}

bool QtScriptScreen::Resize(int window, int width, int height) {
  return Gui([&] {
    QtWindow* w = Find(window);
    if (w == nullptr || w->Outer() == nullptr) return Refuse("no such window");
    const QSize size = DialogSizeToPixels(width, height, w->Units());
    // A child window's size is its surface's, without its frame; the frame
    // and a window of its own are sized whole.
    if (QMdiSubWindow* sub = w->SubWindow()) {
      // The difference between sub-window and surface is the thickness of the frame and title bar.
      // If they are 410x330 and 400x300, asking for a surface of 200x100 makes the sub-window
      // 210x130.
      sub->resize(size + (sub->size() - w->Surface()->size()));
    } else {
      w->Outer()->resize(size);
    }
    return true;
  });
}

bool QtScriptScreen::CloseWindow(int window) {
  return Gui([&] {
    QtWindow* w = Find(window);
    if (w == nullptr || w->Outer() == nullptr) return Refuse("no such window");
    // As the close box does: the window is asked, and the program decides.
    w->Outer()->close();
    // True means that the window was asked to close. The program may keep it open, so a script has
    // to look whether it is gone.
    return true;
  });
}

bool QtScriptScreen::Activate(int window) {
  const bool done = Gui([&] {
    QtWindow* w = Find(window);
    if (w == nullptr || w->Outer() == nullptr) return Refuse("no such window");
    // For a child window this is the frame, which must come to the front before a click on the
    // child can reach it.
    QWidget* top = w->Outer()->window();
    if (!top->isActiveWindow()) {
      top->raise();
      top->activateWindow();
    }
    if (QMdiSubWindow* sub = w->SubWindow()) {
      if (sub->mdiArea() && sub->mdiArea()->activeSubWindow() == sub) return true;
      // A click on the part of its title bar that shows, above the surface.
      const int title = std::max(4, w->Surface()->geometry().top());
      // The caption's part of it: clear of the system menu on the left and
      // of the buttons on the right, which a click would press.
      const int left = 2 * title, right = sub->width() - 4 * title;
      // Tries points from the middle outwards until one shows. With a title 24 high and a width of
      // 400, left is 48 and right 304; the search starts at 176, goes on to 180 and 172, and ends
      // at 304 and 48.
      for (int step = 0; left + step <= right; step += 8) {
        for (int x : {(left + right) / 2 + step / 2, (left + right) / 2 - step / 2}) {
          const QPoint at(x, title / 2);
          // The sub-window itself must be at the point. Any other widget there, even a child of
          // its own, would take the click.
          if (QApplication::widgetAt(sub->mapToGlobal(at)) == sub) return PressAt(sub, at, Press::Single);
        }
      }
      // Covered whole by others: brought forward as the Window menu does.
      if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
      return true;
    }
    return true;
  });
  // The wait is done outside the lambda, from the calling thread, so that the GUI thread is free
  // to work while the program takes the activation.
  return done && (WaitIdle(std::chrono::milliseconds(5000)) || Refuse("the window did not settle"));
}

bool QtScriptScreen::AnswerMessage(const std::string& label) {
  return Gui([&] {
    QMessageBox* box = presenter_.PendingMessage();
    if (box == nullptr || !box->isVisible()) return Refuse("no message box is showing");
    for (QAbstractButton* b : box->buttons()) {
      // Hidden buttons are passed over, so a visible one with the same label can still be found.
      if (Same(b->text(), label) && b->isVisible()) {
        if (!b->isEnabled()) return Refuse("the button is disabled");
        return PressAt(b, b->rect().center(), Press::Single);
      }
    }
    return Refuse("no button " + label);
  });
}

bool QtScriptScreen::ChoosePopup(int entry) {
  // Submenus open one after the other, each click taken before the next.
  for (int step = 0; step < 8; ++step) {
    enum { Failed, Opened, Chosen } outcome = Gui([&] {
      QMenu* menu = presenter_.PendingPopup();
      if (menu == nullptr || !menu->isVisible()) return Refuse("no popup menu is showing"), Failed;
      std::vector<QAction*> actions;
      ChoosableActions(menu, actions);
      // Refuses numbers outside the popup as well as gaps in the numbering, which are null.
      if (entry < 1 || entry > static_cast<int>(actions.size()) || actions[entry - 1] == nullptr) {
        return Refuse("no entry " + std::to_string(entry)), Failed;
      }
      QAction* target = actions[entry - 1];
      if (!target->isEnabled()) return Refuse("the entry is disabled"), Failed;
      std::vector<QAction*> path;
      MenuPath(menu, target, path);
      QMenu* level = menu;
      for (QAction* a : path) {
        // Submenus that are already open are stepped over, and the first thing on the path that is
        // not yet open is pressed. For a path of A, B and the entry, the rounds press A, then B,
        // then the entry.
        if (a != target && a->menu() && a->menu()->isVisible()) {
          level = a->menu();
          continue;
        }
        if (!PressAt(level, level->actionGeometry(a).center(), Press::Single)) return Failed;
        return a == target ? Chosen : Opened;
      }
      return Refuse("no entry " + std::to_string(entry)), Failed;
    });
    if (outcome == Failed) return false;
    if (outcome == Chosen) return true;
    if (!WaitIdle(std::chrono::milliseconds(5000))) return Refuse("the submenu did not settle");
  }
  return Refuse("the popup's submenus did not open");
}

bool QtScriptScreen::ChoosePopup(const std::string& text) {
  std::optional<PendingPopup> p = Popup();
  if (!p) return Refuse("no popup menu is showing");
  for (size_t i = 0; i < p->items.size(); ++i) {
    // The first entry with this text wins when several share it. The index turns into the entry
    // number by adding 1.
    if (p->items[i] == DisplayText(text)) return ChoosePopup(static_cast<int>(i) + 1);
  }
  return Refuse("no entry \"" + text + "\"");
}

bool QtScriptScreen::DismissPopup() {
  return Gui([&] {
    // Held weakly, because closing the popup may delete it while the loop is still running.
    QPointer<QMenu> menu = presenter_.PendingPopup();
    if (menu == nullptr || !menu->isVisible()) return Refuse("no popup menu is showing");
    // Esc closes the innermost menu; a person presses it until none is left.
    for (int i = 0; i < 8 && menu && menu->isVisible(); ++i) {
      QWidget* popup = QApplication::activePopupWidget();
      // The key goes to the innermost open popup, or to the menu itself when Qt reports none as
      // active.
      input::KeyClick(popup ? popup : menu.data(), Qt::Key_Escape);
    }
    return true;
  });
}

namespace {

// The file dialog that is up (print_dialogs.cpp opens Qt's own), or null.
QFileDialog* ShownFileDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

}  // namespace

std::optional<ScriptScreen::PendingFileDialog> QtScriptScreen::FileDialog() const {
  return Gui([]() -> std::optional<PendingFileDialog> {
    QFileDialog* d = ShownFileDialog();
    if (d == nullptr) return std::nullopt;
    PendingFileDialog f;
    f.caption = Text(d->windowTitle());
    f.filter = Text(d->selectedNameFilter());
    return f;
  });
}

// As a person does: the name typed into the dialog's name field, then
// Enter; Esc cancels.
bool QtScriptScreen::AnswerFileDialog(const std::string& path) {
  bool done = Gui([&] {
    QFileDialog* d = ShownFileDialog();
    if (d == nullptr) return Refuse("no file dialog is showing");
    // The object name that Qt's own file dialog gives its name field. Without that field the
    // dialog is refused, not guessed at.
    auto* name = d->findChild<QLineEdit*>("fileNameEdit");
    if (name == nullptr) return Refuse("the file dialog has no name field");
    name->setFocus();
    // Selects a name the dialog may have suggested, so that typing replaces it instead of adding
    // to it.
    name->selectAll();
    input::TypeText(name, QString::fromStdString(path));
    input::KeyClick(name, Qt::Key_Return);
    return true;
  });
  // Waits after the lambda has returned, so that the runtime thread that asked for the file can
  // take the answer before the script goes on.
  return done && (WaitIdle(std::chrono::milliseconds(5000)) || Refuse("the program did not settle"));
}

bool QtScriptScreen::CancelFileDialog() {
  bool done = Gui([&] {
    QFileDialog* d = ShownFileDialog();
    if (d == nullptr) return Refuse("no file dialog is showing");
    // Sent to the dialog itself, which takes Esc as a rejection.
    input::KeyClick(d, Qt::Key_Escape);
    return true;
  });
  return done && (WaitIdle(std::chrono::milliseconds(5000)) || Refuse("the program did not settle"));
}

}  // namespace rt
