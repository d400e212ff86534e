// A parsed script of the scripted user: one step per command line.
// docs/scripted-user.md describes the text format.
#pragma once

#include <string>
#include <vector>

namespace rt {

// How a step names a control of the target window.
struct ControlRef {
  enum class By { Number, Use, Text };
  By by = By::Number;
  int number = 0;      // By::Number: 5, -2
  std::string name;    // By::Use: "?PID:SKU:5"; By::Text: "&Edit Quantity"

  // As the script wrote it, for messages.
  std::string Describe() const;
};

enum class Action {
  // Targets and settings.
  Window,           // texts[0] caption, count ordinal; texts empty: follow the active window
  Activate,         // make the target the active window
  Timeout,          // count: idle time-out in milliseconds
  Wait,             // only the idle wait every step does
  Pause,            // count: milliseconds to let pass without input (other stations work meanwhile)
  Dump,             // the target window's picture to the output
  // Input.
  Menu,             // texts: the path of menu texts
  Type,             // texts[0]; control when hasControl
  Key,              // keys, pressed in turn; control when hasControl
  Click,            // control; on a list cell when row >= 0
  DoubleClick,
  RightClick,
  Wheel,            // control, count notches (positive turns up)
  Tab,              // control: the tab to choose
  Answer,           // texts[0]: the message box button
  Popup,            // texts[0] the entry, or count its number when texts is empty
  DismissPopup,
  File,             // texts[0]: the path to answer the file dialog with
  CancelFile,
  Resize,           // width, height
  Close,
  // Expectations.
  ExpectMessage,    // texts[0] caption, texts[1] text (optional; a part of it when partial)
  ExpectNoMessage,
  ExpectPopup,      // texts: the entries, all of them in order
  ExpectNoPopup,
  ExpectFile,       // texts[0]: the file dialog's caption
  ExpectCell,       // control, row, column, texts[0]
  ExpectRow,        // control, row, texts: the row's first cells
  ExpectRows,       // control, count: rows shown
  ExpectHighlighted,  // control, row (0 none)
  ExpectText,       // control, texts[0]
  ExpectEnabled,
  ExpectDisabled,
  ExpectHidden,
  ExpectVisible,
  ExpectFocused,
  ExpectReachable,  // control (optional: every button shown): in sight, whole, without scrolling
  ExpectWindows,    // texts: every open window's caption, in opening order
  ExpectWindow,     // texts[0], count ordinal
  ExpectNoWindow,   // texts[0]
  ExpectActive,     // texts[0]: the active window's caption
};

struct ScriptStep {
  int line = 0;                 // 1-based line of the script
  std::string source;           // the line as written, trimmed
  Action action = Action::Wait;
  std::vector<std::string> texts;
  bool hasControl = false;
  ControlRef control;
  std::vector<int> keys;
  int row = -1;                 // -1: not given
  int column = 1;
  int count = 1;
  int width = 0;
  int height = 0;
  bool partial = false;         // the text expected is a part of what is shown
};

struct Script {
  std::vector<ScriptStep> steps;
};

}  // namespace rt
