// Inside runtime/ui only: the model of an open window, the table of open
// windows and the window state of each runtime thread.
//
// A model is owned by the thread that opened it, but property calls may
// come from other threads (a toolbox reads the buttons it mimics), so each
// model has its own lock.  The lock is recursive because property setters
// call each other.  The lock order is: the window table, then one model.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/event_queue.h"
#include "runtime/data/any_ref.h"
#include "runtime/ui/format/list_format.h"
#include "runtime/ui/format/picture.h"
#include "runtime/ui/list_source.h"
#include "runtime/ui/presenter.h"
#include "runtime/ui/window_def.h"

namespace rt {
class Queue;
}

namespace rt::ui_detail {

// The event number that carries presenter input (a RawInput payload).
inline constexpr int kRawInputEvent = 0x7FFF0001;

inline Event MakeEvent(int event, int control, int window) {
  Event e(event, control);
  e.window = window;
  return e;
}

struct ControlModel {
  int number = 0;
  ControlType type = ControlType::Prompt;
  std::string use;
  int parent = 0;
  Rect at;                 // resolved
  Rect designed;           // at in the window as designed (window_fit.h)
  std::string text;        // caption; entry: picture; list: format
  bool hidden = false;
  bool disabled = false;
  bool isDefault = false;
  bool readOnly = false;
  std::string tip, icon, msg;
  std::map<int, int> alerts;                         // slot -> key
  std::map<std::pair<int, int>, std::string> extra;  // (prop, index) -> text

  // Entries.
  Picture picture;
  AnyRef variable;
  std::string screen;
  bool modified = false;   // typed into since the last DISPLAY or accept

  // Sheets (the tab) and lists (the row).
  long selected = 0;

  // Lists.
  ListFormat format;
  Queue* rows = nullptr;
  ListSource* source = nullptr;
  std::shared_ptr<ListProcSource> ownedSource;
  long top = 1;
  bool immediate = false;
  bool vscroll = false;
  int vscrollPos = 0;
  bool barAlways = true;
  long mouseRow = 0;
  int mouseColumn = 0;
  int mouseZone = ZoneNowhere;
  std::map<int, int> editControls;   // column -> control placed over it
  std::map<int, long> columnColors;  // column -> text colour
  std::shared_ptr<const ListState> lastList;  // rows as last built

  bool IsAlerted(int key) const;
};

struct MenuModel {
  int number = 0;
  std::string use, text, msg;
  int action = 0;
  bool disabled = false;
  bool separator = false;
  bool isMenu = false;
  std::vector<MenuModel> items;
};

struct WindowModel {
  std::recursive_mutex mu;

  int id = 0;
  int thread = 0;
  int ordinal = 0;
  WindowKind kind = WindowKind::Window;
  bool mdiChild = false;
  int frame = 0;
  int owner = 0;
  bool modal = false;
  std::string caption;
  Rect at;
  int designedWidth = 0;       // the size the controls' designed places are for
  int designedHeight = 0;
  int stretchList = 0;         // the list that takes a change of size (window_fit.h); 0 none
  FontSpec font;
  bool resizable = false;
  bool maximized = false;
  bool iconized = false;
  bool placeChosen = false;    // the place is the runtime's default, neither the program's nor the user's
  bool statusBar = false;
  std::string statusText;
  int timer = 0;
  std::string icon;
  std::map<std::pair<int, int>, std::string> extra;
  std::map<int, int> alerts;   // window-wide alert slots
  int focus = 0;
  int focusSelects = 0;        // SELECTs so far: each one asks for its entry's text selected
  bool settled = false;        // the opening thread has waited since it opened the window
  std::vector<ControlModel> controls;  // definition order
  std::vector<MenuModel> menu;
  ScreenMetrics metrics;

  bool open = true;
  bool acceptAll = false;
  std::size_t acceptAllNext = 0;
  int loops = 0;               // accept loops running on it
  std::string cursor;
  std::shared_ptr<const WindowState> sent;  // what the presenter has

  ControlModel* Find(int number);
  MenuModel* FindMenu(int number);
  bool Visible(const ControlModel& c);
  bool Usable(const ControlModel& c);  // visible and enabled
  int RowsThatFit(const ControlModel& list) const;
  long RowCount(const ControlModel& list) const;
  // Whole snapshot for the presenter (reads the list rows).
  std::shared_ptr<const WindowState> Snapshot();
  // Display text of a list cell.
  std::string CellValue(ControlModel& list, long row, int field) const;
};

using WindowPtr = std::shared_ptr<WindowModel>;

// The table of open windows.
WindowPtr FindWindow(int id);
int RegisterWindow(const WindowPtr& w);  // gives id and ordinal
void UnregisterWindow(int id);
std::vector<WindowPtr> WindowsOfFrame(int frame);
int CurrentFrame();
void SetCurrentFrame(int frame);
int NextOrdinal();

// The event a loop is handling.
struct CurrentEventInfo {
  int event = 0;
  int control = 0;
  int window = 0;
  int code = 0;
  int fromThread = 0;
  std::int64_t parameter = 0;
};

struct LoopFrame {
  int window = 0;
};

struct ThreadUi {
  ~ThreadUi();
  std::vector<int> windows;      // open windows of the thread, oldest first
  int target = 0;
  std::deque<Event> ready;       // translated input, before the queue
  std::deque<Event> deferred;    // for windows whose loop does not run now
  std::vector<LoopFrame> loops;  // innermost last
  CurrentEventInfo current;
  int keyCode = 0;
  int keyChar = 0;
  std::string cursor;
};

ThreadUi& Ui();

// Operations on a locked model, shared by windows.cpp and the input code.
void DisplayControl(WindowModel& w, ControlModel& c);
// Takes an entry's contents into its variable; false when they do not
// read back through its picture (the variable is then unchanged).
bool UpdateControl(WindowModel& w, ControlModel& c);
// Closes the model: unregisters it, tells the presenter, drops it from
// its thread.  Safe from any thread; idempotent.
void CloseModel(const WindowPtr& w);
// Sends the changes of the calling thread's windows.
void FlushThread();
void FlushWindow(WindowModel& w);

// Turns presenter input into events for window w, appended to out.
void TranslateInput(WindowModel& w, const RawInput& in, std::vector<Event>& out);

// Properties of a locked model.  *found is false when the control does
// not exist (the value is then blank and nothing changes).
std::string GetProperty(WindowModel& w, int control, int prop, int index, bool* found);
void SetProperty(WindowModel& w, int control, int prop, const std::string& value, int index,
                 bool* found);

// Default sizes of a control kind in dialog units.
Rect ResolveRect(const ControlDef& def);

}  // namespace rt::ui_detail
