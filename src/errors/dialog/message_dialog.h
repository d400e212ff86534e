// MessageDialog: the error dialog that shows the history of presented
// messages in a list above up to eight standard buttons.  ErrorHistoryList
// feeds that list from a snapshot of the reporter's history, as a virtual
// list that is asked only for the rows it shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "errors/error_reporter.h"
#include "runtime/ui/list_source.h"
#include "runtime/ui/window_def.h"
#include "window/window_component.h"
#include "window/window_controller.h"

namespace kit {

// The dialog window: caption "Error", 320 x 96 dialog units, icon 300,
// list 200, buttons 107 (left) ... 100 (right), all hidden until used.
const rt::WindowDef& MessageDialogWindow();

inline constexpr int kDialogIcon = 300;
inline constexpr int kDialogList = 200;
inline constexpr int kFirstDialogButton = 100;  // the rightmost

class MessageDialog : public WindowController {
 public:
  Severity Setup() override;           // slot 1
  Severity Shutdown() override;        // slot 2
  Severity HandleAccepted() override;  // slot 13
  virtual void ShowIcon();             // slot 30

  void Prepare(const rt::WindowDef& window, ErrorReporter& reporter, std::string_view caption,
               int32_t icon, int32_t buttons, int32_t defaultButton, int32_t style);
  int32_t ButtonValueOf(int32_t control) const;

  int32_t BUTTONTYPES = 0;  // the buttons asked for: a sum of button codes
  std::string CAPTION;  // window caption; empty keeps the window's own
  ErrorReporter* ERR = nullptr;  // the reporter that opened the dialog
  int32_t ICON = 0;  // icon number; 0 shows the exclamation icon
  WINDOWCOMPONENT* HISTORYHANDLER = nullptr;  // the history list, when the dialog shows one
  int32_t MSGBUTTONS = 0;  // how many buttons show
  std::array<int32_t, 8> MSGBUTTONID{};  // MSGBUTTONID[k-1]: the k-th shown button
  int32_t MSGRVAL = 0;  // the answer: the default button until one is pressed
  int32_t STYLE = 0;  // message style; Prepare stores it, nothing in this program reads it
  const rt::WindowDef* WIN = nullptr;  // the dialog's window
};

class ErrorHistoryList : public WINDOWCOMPONENT, public rt::ListSource {
 public:
  // WINDOWCOMPONENT, slots 0 to 6.
  void Shutdown() override {}
  void Refresh(uint8_t) override {}
  uint8_t NeedsRefresh() override { return 0; }
  void RegisterKeys() override {}
  Severity HandleEvent() override { return TakeEvent(); }
  void UpdateRecord() override {}
  void RefreshDisplay() override;
  // Own slots.
  virtual Severity TakeEvent();                          // 7: the event, for the list
  virtual std::string RowValue(long row, int column);    // 8: the virtual list

  void Prepare(const rt::WindowDef& window, ErrorReporter& reporter,
               std::vector<HistoryEntry>& history);

  // rt::ListSource, answered through RowValue.
  long RowCount() override;
  std::string Cell(long row, int field) override { return RowValue(row, field); }
  bool Changed() override { return true; }

  ErrorReporter* ERR = nullptr;  // whose history it lists
  std::vector<HistoryEntry>* HISTORY = nullptr;  // the rows it lists (a snapshot of the reporter's history)
  int16_t LBCOLUMNS = 0;  // columns of the list
  const rt::WindowDef* WIN = nullptr;  // the dialog's window
};

// ShowHistoryDialog as the reporter's hook runs it: shows a snapshot of the
// history in the dialog and answers the button pressed (the default when
// the dialog is closed any other way).
int RunHistoryDialog(ErrorReporter& reporter, std::string_view caption, int icon, int buttons,
                     int defaultButton);

}  // namespace kit
