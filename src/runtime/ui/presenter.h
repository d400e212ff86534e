// The presenter: the only bridge between window models and a screen.
//
// Runtime threads own their windows.  They tell the presenter what to show
// through immutable snapshots (WindowState), never through the models
// themselves, so a presenter never reads a model across threads.  A
// presenter may run on any thread (the desktop one runs on the process's
// main thread and owns every widget); its methods are called on runtime
// threads and must not wait for the presenter's own thread, except the
// blocking requests, which answer through a future.
//
// What the user does comes back as RawInput, handed to PostInput from any
// thread.  The runtime, on the thread that owns the window, turns it into
// events (a key on an immediate list into a scroll event, an alerted key
// into EventAlertKey, ...), so every presenter raises the same events.
// A presenter therefore never decides what a key means; it reports what
// happened where.  Standard menu actions (print set-up, clipboard, window
// arrangement, help) are the presenter's own and are never reported.
//
// Geometry is in dialog units throughout; Metrics() tells the runtime how
// large a dialog unit and a list row are, so PropItems is known at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/format/geometry.h"
#include "runtime/ui/format/list_format.h"
#include "runtime/ui/format/menu_text.h"
#include "runtime/ui/window_def.h"

namespace rt {

namespace print {
struct Document;
}

// ---- What the runtime shows ------------------------------------------

struct ListColumnState {
  std::string header;
  int width = 0;          // dialog units; 0 = hidden
  char align = 'L';
  int indent = 0;
  char headerAlign = 'L';
  int headerIndent = 0;
  bool rightBorder = false;
  bool resizable = false;
  long textColor = -1;    // PropColumnTextColor; -1 the list's own
  bool operator==(const ListColumnState&) const = default;
};

struct ListRowState {
  long row = 0;                     // row number in the list, 1-based
  std::vector<std::string> cells;   // display text, one per format column
  std::vector<long> textColors;     // per cell; -1 the column's own; may be empty
  bool operator==(const ListRowState&) const = default;
};

struct ListState {
  std::string format;               // the format string as given
  std::vector<ListColumnState> columns;
  bool hasHeaders = false;
  long rowCount = 0;                // rows in the queue or source
  long top = 1;                     // PropListTop: first row shown
  int items = 0;                    // PropItems: rows that fit
  std::vector<ListRowState> rows;   // the rows shown, top first, at most items
  long selected = 0;                // highlighted row, 0 none
  bool immediate = false;
  bool vscroll = false;
  int vscrollPos = 0;               // 0 .. 100
  bool hscroll = false;             // narrower than designed (window_fit.h): the
                                    // columns scroll across, under a bar of its own
  bool barAlways = true;            // PropBarAlways
  bool operator==(const ListState&) const = default;
};

// A control placed over a list cell (PropColumnEditControl).
struct Placement {
  int list = 0;      // 0: not placed
  int column = 0;
  long row = 0;
  bool operator==(const Placement&) const = default;
};

struct ControlState {
  int number = 0;
  ControlType type = ControlType::Prompt;
  std::string use;
  int parent = 0;
  Rect at;                 // dialog units, defaults resolved by the runtime
  std::string text;        // caption, prompt, button or tab text, image
                           // reference; for an entry what it shows
  std::string picture;     // entry
  std::string tip;
  std::string icon;
  std::string msg;
  bool hidden = false;     // its own flag
  bool visible = true;     // hidden by nothing: not itself, no parent, no
                           // unselected tab
  bool disabled = false;
  bool isDefault = false;
  bool readOnly = false;
  bool focused = false;
  long selected = 0;       // sheet: the selected tab, 1-based
  std::vector<int> alerts; // keys alerted on the control
  Placement placement;
  std::shared_ptr<const ListState> list;  // lists only
  bool operator==(const ControlState& o) const;
};

struct MenuState {
  int number = 0;
  std::string use;
  std::string text;
  std::string msg;
  int action = 0;
  bool disabled = false;
  bool separator = false;
  bool isMenu = false;
  std::vector<MenuState> items;
  bool operator==(const MenuState&) const = default;
};

struct WindowState {
  int id = 0;              // process-wide, never reused
  int thread = 0;          // the runtime thread that owns it
  int ordinal = 0;         // 1 for the first window opened, and so on
  WindowKind kind = WindowKind::Window;
  bool mdiChild = false;
  int frame = 0;           // the frame an MDI child opens in; 0 none
  int owner = 0;           // the window that owns it; 0 none
  bool modal = false;
  std::string caption;
  Rect at;                 // dialog units, defaults resolved
  bool placeChosen = false;  // at's place is the runtime's default: a presenter may
                             // move the window where all of it can be seen
  FontSpec font;
  bool resizable = false;
  int smallestWidth = 0;   // the smallest size its layout can take (its list
  int smallestHeight = 0;  // giving up rows and width), dialog units; 0 none
  bool maximized = false;
  bool iconized = false;
  bool statusBar = false;
  std::string statusText;
  int focus = 0;           // control with the focus, 0 none
  int focusSelects = 0;    // counts the program's SELECTs: a new one selects
                           // the focused entry's text, as keyboard focus does
  bool settled = false;    // false in the state sent at OPEN: what the program
                           // does before it next waits (the place and size
                           // restored from its settings) is still to come, and
                           // a desktop shows the window once it has come
  std::string cursor;      // "" normal; a cursor reference such as CursorBusy
  std::vector<MenuState> menu;
  std::vector<ControlState> controls;  // definition (tab) order

  const ControlState* Control(int number) const;
};

// A change of a window: the whole new state, and what differs from the
// state sent before.
struct WindowUpdate {
  std::shared_ptr<const WindowState> state;
  bool headerChanged = false;        // anything outside controls and menu
  bool menuChanged = false;
  std::vector<int> changedControls;  // new or changed
  std::vector<int> removedControls;
};

// ---- Blocking requests -----------------------------------------------

struct MessageButton {
  int code = 0;            // Button...
  std::string label;       // "&Yes"
};

struct MessageRequest {
  int thread = 0;
  int window = 0;          // the asking thread's target window; 0 none
  std::string text;        // '|' starts a new line
  std::string caption;
  std::string icon;        // icon reference, "" none
  int buttons = ButtonOk;
  int defaultButton = 0;
  int style = 0;
  std::vector<MessageButton> shown;  // left to right
};

struct PopupRequest {
  int thread = 0;
  int window = 0;
  int x = kDefault;        // dialog units in the window; kDefault: at the mouse
  int y = kDefault;
  std::string menuText;
  std::shared_ptr<const MenuText> menu;  // parsed; item numbers are the answers
};

// Preview, print or save pages as PDF (print_request.h).  The answer is a
// PrintResult.
enum class PrintAction { Preview, Print, SavePdf };

struct PrintRequest {
  int thread = 0;
  int window = 0;
  PrintAction action = PrintAction::Preview;
  std::string path;        // SavePdf: the file to write
  std::shared_ptr<const print::Document> document;
};

// Asks for the name of a file to write.  The presenter puts the name in
// *chosen and answers 1, or answers 0 when the user cancels.
struct FileDialogRequest {
  int thread = 0;
  int window = 0;
  std::string caption;     // "Save as PDF"
  std::string suggested;   // a file name or path to start from
  std::string filter;      // "PDF files (*.pdf)"
  bool open = false;       // names a file to read, which must be there
  std::shared_ptr<std::string> chosen;
};

// ---- What the user does -----------------------------------------------

enum class InputKind {
  Key,          // keyCode (+ keyChar) pressed on control (0: the focused one)
  Text,         // text is now the contents of entry control
  Click,        // left click on control; on a list at row/column/zone
  DoubleClick,  // the second click of a double click
  RightClick,
  Wheel,        // delta notches on control; positive turns up
  ScrollBar,    // part of control's scroll bar pressed
  Thumb,        // thumb of control's scroll bar dragged to position (0..100)
  ChooseTab,    // tab control chosen on its sheet
  Menu,         // menu item control chosen
  Close,        // close box, system menu, Alt+F4
  Resize,       // the window's new width and height in dialog units
  Move,         // the window's new x and y in dialog units
  Maximize,
  Iconize,
  Restore,
  Focus,        // control got the focus by the user's doing
  Activate,     // the window became the active one (active) or stopped being it
};

enum class ScrollPart { LineUp, LineDown, PageUp, PageDown, Top, Bottom };

struct RawInput {
  InputKind kind = InputKind::Key;
  int window = 0;
  int control = 0;
  int keyCode = 0;
  int keyChar = 0;
  std::string text;
  long row = 0;            // list row (1-based list row number), 0 none
  int column = 0;          // list column, 0 none
  int zone = ZoneNowhere;
  int delta = 0;
  ScrollPart part = ScrollPart::LineDown;
  int position = 0;        // thumb 0..100
  int x = 0, y = 0, width = 0, height = 0;
  bool active = false;
};

// Routes input to the thread that owns input.window.  False, and the input
// is dropped, when that window is not open.  Any thread.
bool PostInput(const RawInput& input);

// ---- The presenter -----------------------------------------------------

// The answer to a blocking request.  The first Answer counts; a reply
// dropped unanswered answers its fallback.  From the moment of the answer
// the waiting thread counts as busy, so nobody sees the program idle
// between the answer and that thread waking up.
class ModalReply {
 public:
  explicit ModalReply(int fallback);
  ~ModalReply();
  ModalReply(const ModalReply&) = delete;
  ModalReply& operator=(const ModalReply&) = delete;

  void Answer(int value);
  bool Answered() const;

  // For the runtime: waits for the answer, idle meanwhile, without keeping
  // the reply alive.
  class Waiter {
   public:
    int Wait();

   private:
    friend class ModalReply;
    std::shared_ptr<struct ModalReplyState> state_;
  };
  Waiter MakeWaiter() const;

 private:
  std::shared_ptr<struct ModalReplyState> state_;
};

struct ScreenMetrics {
  FontMetrics font = kHeadlessFont;  // the dialog font: sizes of a dialog unit
  int listRowHeight = kHeadlessFont.height + 3;      // pixels
  int listHeaderHeight = kHeadlessFont.height + 5;   // pixels, when headers show
  int scrollBarExtent = 16;                          // pixels, a list's horizontal bar
};

// The metrics of the headless presenter, for every font.
ScreenMetrics NominalMetrics();

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Called on any runtime thread; must be safe to call concurrently.
  virtual ScreenMetrics Metrics(const FontSpec& font) const { (void)font; return NominalMetrics(); }

  virtual void WindowOpened(std::shared_ptr<const WindowState> state) = 0;
  virtual void WindowChanged(const WindowUpdate& update) = 0;
  virtual void WindowClosed(int window) = 0;

  // Blocking requests: show, return at once, and Answer the reply when the
  // user has chosen (from any thread).  A message's answer is a button
  // code (one of request.buttons); a popup's a MenuText item number, 0 when
  // dismissed.
  virtual void ShowMessage(const MessageRequest& request, std::shared_ptr<ModalReply> reply) = 0;
  virtual void ShowPopup(const PopupRequest& request, std::shared_ptr<ModalReply> reply) = 0;

  // Without a renderer nothing prints: the default answers PrintFailed;
  // without a file dialog the user cannot choose: it answers 0.
  virtual void ShowPrint(const PrintRequest& request, std::shared_ptr<ModalReply> reply);
  virtual void ShowFileDialog(const FileDialogRequest& request, std::shared_ptr<ModalReply> reply);

  virtual void Beep(int /*frequency*/, int /*duration*/) {}
};

// The process's presenter; until one is set, windows open unseen, MESSAGE
// answers its default button and POPUP answers 0.
void SetPresenter(std::shared_ptr<Presenter> presenter);
std::shared_ptr<Presenter> CurrentPresenter();

}  // namespace rt
