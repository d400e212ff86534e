// ChildMnemonics: in the frame, Alt+letter goes to the active window's own
// controls before the frame's menu bar, as on every MDI desktop.  Without
// it Qt finds the two shortcuts ambiguous, opens the menu ("&Count") and
// leaves the window's button ("&Close") unpressed.
//
// An application-wide event filter, installed once by the presenter; it
// only ever takes an Alt+letter that a visible, enabled control of the
// active sub-window names as its mnemonic.  When several controls of the
// window share the letter, each press moves the focus to the next of them
// and none acts.
#pragma once

#include <QObject>

namespace rt {

class ChildMnemonics : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int pendingKey_ = 0;  // the key whose ShortcutOverride was taken
};

}  // namespace rt
