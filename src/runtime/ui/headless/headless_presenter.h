// The headless presenter: shows nothing, remembers everything.
//
// It keeps the latest state of every open window, the pending message
// boxes and popup menus, and offers the operations of a scripted user:
// queries of what is on the "screen" and input as a user would give it.
// Input is checked against what is shown (a hidden or disabled control
// takes no input, a list cell must exist) and a refused action answers
// false with a reason in LastRefusal(); accepted input is posted to the
// window's thread, so call rt::WaitUntilIdle before looking at the result.
// Runtime threads call the Presenter operations and a test or script the
// queries and input, each from its own thread: one mutex guards it all.
//
// Deterministic: geometry comes from the nominal font (NominalMetrics), new
// windows become the active window in the order they open, and nothing
// depends on timing.  Standard menu actions are performed here: StdClose
// closes the window, the others are only recorded (PerformedActions).
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/ui/presenter.h"
#include "runtime/ui/script/script_screen.h"

namespace rt {

class HeadlessPresenter : public Presenter, public ScriptScreen {
 public:
  HeadlessPresenter();
  ~HeadlessPresenter() override;

  // Makes a new headless presenter the process's presenter and answers it.
  static std::shared_ptr<HeadlessPresenter> Install();

  // ---- Presenter --------------------------------------------------------
  void WindowOpened(std::shared_ptr<const WindowState> state) override;
  void WindowChanged(const WindowUpdate& update) override;
  void WindowClosed(int window) override;
  void ShowMessage(const MessageRequest& request, std::shared_ptr<ModalReply> reply) override;
  void ShowPopup(const PopupRequest& request, std::shared_ptr<ModalReply> reply) override;
  void Beep(int frequency, int duration) override;
  // Print requests are answered at once with what SetPrintAnswer says
  // (PrintDone unless told otherwise) and remembered; nothing is drawn or
  // written.  File dialogs wait, like message boxes, for AnswerFileDialog.
  void ShowPrint(const PrintRequest& request, std::shared_ptr<ModalReply> reply) override;
  void ShowFileDialog(const FileDialogRequest& request, std::shared_ptr<ModalReply> reply) override;

  // ---- Queries ----------------------------------------------------------
  // Open windows in the order they opened.
  std::vector<WindowInfo> Windows() const override;
  // The id of the n-th open window (1-based, in opening order) with this
  // caption; 0 none.
  int FindWindow(const std::string& caption, int occurrence = 1) const override;
  int ActiveWindow() const override;
  std::string Caption(int window) const override;
  std::shared_ptr<const WindowState> Window(int window) const;

  std::vector<ControlInfo> Controls(int window) const override;
  std::string OutOfReach(int window, int control) const override;
  std::optional<ControlInfo> Control(int window, int control) const override;
  // By use name ("?CHANGE:2"); 0 none.
  int ControlNumber(int window, const std::string& use) const override;

  // The rows a list shows, top first, each its cells' display text.
  std::vector<std::vector<std::string>> ListCells(int window, int list) const override;
  // The highlighted row as a row on the screen (1 = the top row shown);
  // 0 when no shown row is highlighted.
  int ListHighlightedRow(int window, int list) const override;

  // The oldest unanswered message box.
  std::optional<PendingMessage> Message() const override;
  int MessagesShown() const;   // every box shown so far, answered or not

  std::optional<PendingPopup> Popup() const override;

  // Every print request so far, oldest first.
  std::vector<PrintRequest> Prints() const;
  void SetPrintAnswer(int answer);

  std::optional<PendingFileDialog> FileDialog() const override;

  std::vector<std::string> PerformedActions() const;  // "StdTileWindow", ...
  std::string Cursor(int thread) const;
  int Beeps() const;

  // ---- Input -------------------------------------------------------------
  // A key (KeyEnter, 'A', KeyCtrlHome ...) on control, 0 the focused one.
  bool PressKey(int window, int keyCode, int control = 0) override;
  // Types text into an entry: it gets the focus and then holds text.  An
  // entry without the focus is clicked first and the text sent once the
  // program is idle again, so this call waits (up to 5 s) for that.
  bool TypeText(int window, int control, const std::string& text) override;
  bool Click(int window, int control) override;
  bool DoubleClick(int window, int control) override;
  bool RightClick(int window, int control) override;
  // On a list cell; row is the row on the screen (1 = the top row shown),
  // column a format column.  Row 0 clicks the header.
  bool ClickCell(int window, int list, int row, int column = 1) override;
  bool DoubleClickCell(int window, int list, int row, int column = 1) override;
  bool RightClickCell(int window, int list, int row, int column = 1) override;
  bool Wheel(int window, int list, int notches) override;      // positive turns up
  bool PressScrollBar(int window, int list, ScrollPart part);
  bool DragThumb(int window, int list, int position);
  bool ChooseTab(int window, int tab) override;
  // A menu bar item by its texts, ampersands optional: {"&File", "E&xit"}.
  bool ChooseMenu(int window, const std::vector<std::string>& path) override;
  bool Resize(int window, int width, int height) override;
  bool CloseWindow(int window) override;
  bool Activate(int window) override;

  // Answers the oldest pending message box with a button code or its label
  // (ampersands optional); false when none is pending or it has no such
  // button.
  bool AnswerMessage(int button);
  bool AnswerMessage(const std::string& label) override;
  // Chooses entry n (1-based) of the oldest pending popup, or an entry by
  // its text, or dismisses it.
  bool ChoosePopup(int entry) override;
  bool ChoosePopup(const std::string& text) override;
  bool DismissPopup() override;

  // Answers the oldest pending file dialog with a path, or cancels it;
  // false when none is pending.
  bool AnswerFileDialog(const std::string& path) override;
  bool CancelFileDialog() override;

  std::string LastRefusal() const override;

  // A readable picture of a window: caption, then one line per control
  // ("[5] entry ?PID:SKU:5 'ABC' focused"), list rows as cell texts.
  std::string Dump(int window) const override;

 private:
  struct Box {
    MessageRequest request;
    std::shared_ptr<ModalReply> answer;
  };
  struct Menu {
    PopupRequest request;
    std::shared_ptr<ModalReply> answer;
  };

  bool Refuse(const std::string& why) const;
  bool Send(RawInput input);
  // Input on a list: on a cell (row >= 0, checked against the rows shown)
  // or on the list as a whole; the scroll bar's parts need one shown.
  struct ListTarget {
    int row = -1;
    int column = 1;
    bool needsScrollBar = false;
  };
  bool ListInput(int window, int list, InputKind kind, ListTarget target, RawInput in);
  // Finds a visible, enabled control; refuses otherwise.  With mu_ held.
  const ControlState* Usable(const WindowState* w, int control) const;
  const WindowState* Find(int window) const;
  void MakeActive(int window);

  mutable std::mutex mu_;
  std::map<int, std::shared_ptr<const WindowState>> windows_;
  std::vector<int> order_;   // open windows in opening order
  int active_ = 0;
  std::deque<Box> boxes_;
  int boxesShown_ = 0;
  std::deque<Menu> menus_;
  struct Dialog {
    FileDialogRequest request;
    std::shared_ptr<ModalReply> answer;
  };
  std::deque<Dialog> dialogs_;
  std::vector<PrintRequest> prints_;
  int printAnswer_ = 0;
  std::vector<std::string> actions_;
  int beeps_ = 0;
  mutable std::string refusal_;
};

}  // namespace rt
