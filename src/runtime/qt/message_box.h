// MESSAGE on the desktop: a message box with the runtime's icon, button set
// and default button.  The box is built here and shown by the caller (the
// presenter opens it window-modal and answers when it finishes), so tests
// can build one, press a button and read the answer without a nested loop.

#pragma once

#include <QMessageBox>

#include <string>

namespace rt {

struct MessageBoxRequest {
  std::string text;
  std::string caption;
  int icon = 0;           // nn of the icon reference; 0 none
  int buttons = 1;        // sum of button codes; 0 means Ok
  int defaultButton = 0;  // one code; 0 or a code not in buttons: the first shown
};

// A new, not yet shown box owned by parent (which may be null).
QMessageBox* NewMessageBox(QWidget* parent, const MessageBoxRequest& request);

// The code of the button that closed box; for a box closed without one (Esc
// with no Cancel, the close box) the default button's code.
int MessageAnswer(const QMessageBox& box, const MessageBoxRequest& request);

// The button codes actually shown, lowest first; what the box offers for
// buttons (0 becomes Ok).
int ShownButtons(int buttons);

}  // namespace rt
