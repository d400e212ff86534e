// What a scripted user sees and does: the screen a script runs against.
//
// The script runner knows nothing about presenters; it asks this interface
// what is shown and gives input through it.  The headless presenter answers
// from the windows it remembers; the desktop answers from the widgets on
// the display and turns input into the toolkit's own events.  Input is
// checked against what is shown (a hidden or disabled control takes none)
// and a refused input answers false with the reason in LastRefusal().
//
// Windows are named by the runtime's window id, controls by their number;
// list rows by their place among the rows shown (1 = the top row).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/ui/presenter.h"

namespace rt {

// Whether a script's window name names a window with this caption: the
// caption itself, or the program part of a "Program - Document" title
// ("RUD Erez" names "RUD Erez - /srv/count"), so scripts keep naming the
// frame whatever it has open.
inline bool CaptionNames(const std::string& caption, const std::string& name) {
  if (caption == name) return true;
  return caption.size() > name.size() + 3 && caption.compare(0, name.size(), name) == 0 &&
         caption.compare(name.size(), 3, " - ") == 0;
}

class ScriptScreen {
 public:
  virtual ~ScriptScreen() = default;

  struct WindowInfo {
    int id = 0;
    int thread = 0;
    int ordinal = 0;
    std::string caption;
    bool active = false;
  };
  struct ControlInfo {
    int number = 0;
    std::string use;
    ControlType type = ControlType::Prompt;
    std::string text;   // what it shows (an entry's contents, a caption)
    bool enabled = true;
    bool visible = true;
    bool focused = false;
  };
  struct PendingMessage {
    int thread = 0;
    std::string caption;
    std::string text;
    std::string icon;
    std::vector<MessageButton> buttons;
    int defaultButton = 0;
  };
  struct PendingPopup {
    int thread = 0;
    std::string menuText;
    std::vector<std::string> items;  // display text of the choosable entries,
                                     // entry n at index n-1
  };
  // A dialog asking for the name of a file to write (print_request.h).
  struct PendingFileDialog {
    int thread = 0;
    std::string caption;
    std::string suggested;
    std::string filter;
  };

  // ---- Queries ----------------------------------------------------------
  // Open windows in the order they opened.
  virtual std::vector<WindowInfo> Windows() const = 0;
  // The id of the n-th open window (1-based, in opening order) that the
  // caption names (CaptionNames); 0 none.
  virtual int FindWindow(const std::string& caption, int occurrence = 1) const = 0;
  virtual int ActiveWindow() const = 0;
  // "" when the window is not open.
  virtual std::string Caption(int window) const = 0;

  virtual std::vector<ControlInfo> Controls(int window) const = 0;
  // Whether a person can reach a shown control (0: every shown button of
  // the window) as the window opened: whole inside its window and on the
  // screen, nothing to scroll to find it.  Empty when so, else what lies
  // out of reach and where.
  virtual std::string OutOfReach(int window, int control) const = 0;
  virtual std::optional<ControlInfo> Control(int window, int control) const = 0;
  // By use name ("?CHANGE:2"); 0 none.
  virtual int ControlNumber(int window, const std::string& use) const = 0;

  // The rows a list shows, top first, each its cells' text.
  virtual std::vector<std::vector<std::string>> ListCells(int window, int list) const = 0;
  // The highlighted row among the rows shown (1 = the top row); 0 none.
  virtual int ListHighlightedRow(int window, int list) const = 0;

  // The oldest unanswered message box.
  virtual std::optional<PendingMessage> Message() const = 0;
  virtual std::optional<PendingPopup> Popup() const = 0;

  // A readable picture of a window, for the dump step.
  virtual std::string Dump(int window) const = 0;

  // ---- Input -------------------------------------------------------------
  // A key code (KeyEnter, 'A', KeyCtrlHome ...) on control; 0: wherever the
  // keyboard focus is.
  virtual bool PressKey(int window, int keyCode, int control = 0) = 0;
  // Types text into an entry: it gets the focus and then holds text.
  virtual bool TypeText(int window, int control, const std::string& text) = 0;
  virtual bool Click(int window, int control) = 0;
  virtual bool DoubleClick(int window, int control) = 0;
  virtual bool RightClick(int window, int control) = 0;
  // On a list cell; row 0 is the header.
  virtual bool ClickCell(int window, int list, int row, int column = 1) = 0;
  virtual bool DoubleClickCell(int window, int list, int row, int column = 1) = 0;
  virtual bool RightClickCell(int window, int list, int row, int column = 1) = 0;
  virtual bool Wheel(int window, int list, int notches) = 0;  // positive turns up
  virtual bool ChooseTab(int window, int tab) = 0;
  // A menu bar item by its texts, ampersands optional: {"&File", "E&xit"}.
  virtual bool ChooseMenu(int window, const std::vector<std::string>& path) = 0;
  virtual bool Resize(int window, int width, int height) = 0;
  virtual bool CloseWindow(int window) = 0;
  virtual bool Activate(int window) = 0;
  // The oldest message box's button by its label (ampersands optional).
  virtual bool AnswerMessage(const std::string& label) = 0;
  // The open popup's n-th choosable entry (1-based), or one by its text.
  virtual bool ChoosePopup(int entry) = 0;
  virtual bool ChoosePopup(const std::string& text) = 0;
  virtual bool DismissPopup() = 0;

  // The oldest file dialog, and answering it with a path or cancelling
  // it.  A screen that shows none has none.
  virtual std::optional<PendingFileDialog> FileDialog() const { return std::nullopt; }
  virtual bool AnswerFileDialog(const std::string& path) { (void)path; return false; }
  virtual bool CancelFileDialog() { return false; }

  virtual std::string LastRefusal() const = 0;

  // ---- Settling -----------------------------------------------------------
  // Waits until the program is idle; false after timeout.  The default is
  // the runtime's own idleness (every thread waits for an event or on a
  // modal request, and nothing is on its way to the screen).  A program
  // that has not stirred since it last settled is idle at once: a step that
  // only looks costs no settling time, however long the script.
  virtual bool WaitIdle(std::chrono::milliseconds timeout);

 protected:
  // The number of the control or menu item with this use name; 0 none.
  static int NumberOfUse(const WindowState& window, const std::string& use);

 private:
  bool settled_ = false;
  std::uint64_t settledAt_ = 0;  // IdleGeneration when it last settled
};

}  // namespace rt
