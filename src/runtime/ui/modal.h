// Requests that wait for the user: MESSAGE and POPUP.
//
// Both hand the request to the presenter and block the calling thread
// until it answers; meanwhile the thread counts as idle, so a scripted user
// waiting for the program to settle sees the pending request.  Without a
// presenter, MESSAGE answers its default button and POPUP 0.
#pragma once

#include <string_view>

#include "runtime/ui/equates.h"

namespace rt {

// MESSAGE: answers the code of the button pressed.  buttons 0 means
// ButtonOk; a default that is not among the buttons means the first shown.
// icon is a reference such as IconAsterisk, or "".
int Message(std::string_view text, std::string_view caption = {}, std::string_view icon = {},
            int buttons = ButtonOk, int defaultButton = 0, int style = 0);

// POPUP: shows menu text (menu_text.h) at x, y of the target window
// (kDefault: at the mouse) and answers the chosen item's number, counted as
// menu_text.h says, or 0 when the user chose nothing.
int Popup(std::string_view menuText, int x = kDefault, int y = kDefault);

}  // namespace rt
