/*
 * Shows a message box with a list of recorded errors and returns the button chosen.
 * RunHistoryDialog copies the history rows, wires the dialog and the list together and runs them.
 * Setup opens the shared window definition and reveals the buttons asked for, HandleAccepted turns
 * a pressed button into the answer, and the list supplies its cells on request through RowCount
 * and RowValue.
 */
#include "errors/dialog/message_dialog.h"

#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"

namespace kit {
namespace {

// Indexed by bit number: label n belongs to button code 1 << n, so Yes is 2 and No is 4.
constexpr const char* kButtonLabels[8] = {"O&k",    "&Yes",    "&No",     "&Abort",
                                          "&Retry", "&Ignore", "&Cancel", "&Help"};

rt::WindowDef BuildDialogWindow() {
  rt::WindowDef w = rt::WindowDef::Window("Error", {rt::kDefault, rt::kDefault, 320, 96});
  w.font = {"MS Sans Serif", 8, 0};
  w.modal = true;
  w.Add(rt::ControlDef::Image(kDialogIcon, "?Image1", "", {2, 4, 26, 28}));
  w.Add(rt::ControlDef::List(kDialogList, "?List1", {32, 4, 286, 71},
                             "217L(2)|M~Message~S(255)@s255@42L(2)|M~Category~L(1)@s255@"))
      .VScroll();
  // Controls 107 ... 100 from left to right, 40 units apart.
  for (int k = 7; k >= 0; --k) {
    // Button 7 starts at 4 and button 0 at 284, so the low controls, which Setup fills first, sit
    // at the right edge.
    int x = 4 + (7 - k) * 40;
    w.Add(rt::ControlDef::Button(kFirstDialogButton + k, "?Button" + std::to_string(k + 1), "",
                                 {x, 80, 36, 14}))
        .Hidden();
  }
  return w;
}

}  // namespace

const rt::WindowDef& MessageDialogWindow() {
  static const rt::WindowDef window = BuildDialogWindow();
  return window;
}

void MessageDialog::Prepare(const rt::WindowDef& window, ErrorReporter& reporter,
                            std::string_view caption, int32_t icon, int32_t buttons,
                            int32_t defaultButton, int32_t style) {
  WIN = &window;
  ERR = &reporter;
  CAPTION = std::string(caption);
  ICON = icon;
  BUTTONTYPES = buttons;
  // Does double duty: the default button going in, the chosen one coming out. If no button is
  // accepted, the default remains as the answer.
  MSGRVAL = defaultButton;
  STYLE = style;
}

Severity MessageDialog::Setup() {
  Severity r = WindowController::Setup();
  if (r != SevBenign) return r;
  if (HISTORYHANDLER) AddComponent(*HISTORYHANDLER);
  if (!WIN) return SevNotify;
  OpenWindow(*WIN);
  OPENED = 1;
  if (!CAPTION.empty()) rt::SetProp(0, rt::PropText, CAPTION);
  MSGBUTTONS = 0;
  // Runs from the highest bit down because controls fill from the right. With buttons 6, No (4)
  // takes control 100 and Yes (2) takes 101, which puts Yes to the left of No.
  for (int n = 7; n >= 0; --n) {
    int32_t code = 1 << n;
    if (!(BUTTONTYPES & code)) continue;
    ++MSGBUTTONS;
    MSGBUTTONID[MSGBUTTONS - 1] = code;
    int control = kFirstDialogButton - 1 + MSGBUTTONS;
    rt::SetProp(control, rt::PropText, kButtonLabels[n]);
    if (code == MSGRVAL) {
      rt::SetProp(control, rt::PropDefault, 1L);
      rt::Select(control);
    }
    rt::Unhide(control);
  }
  ShowIcon();
  return SevBenign;
}

void MessageDialog::ShowIcon() {
  if (ICON == 0) {
    rt::SetProp(kDialogIcon, rt::PropText, std::string_view("\xFF\x01\x04\x7F", 4));
  } else {
    rt::SetProp(kDialogIcon, rt::PropText, static_cast<long>(ICON));
  }
}

Severity MessageDialog::Shutdown() {
  Severity r = WindowController::Shutdown();
  if (r != SevBenign) return r;
  CAPTION.clear();
  if (MYWINDOW) rt::Close(MYWINDOW);
  OPENED = 0;
  return SevBenign;
}

Severity MessageDialog::HandleAccepted() {
  Severity r = WindowController::HandleAccepted();
  if (r != SevBenign) return r;
  int32_t v = ButtonValueOf(rt::Accepted());
  if (v != 0) {
    MSGRVAL = v;
    // Here SevFatal reports that a button was chosen, not that something failed.
    return SevFatal;
  }
  return SevBenign;
}

int32_t MessageDialog::ButtonValueOf(int32_t control) const {
  int32_t k = control - kFirstDialogButton;
  // Only the first MSGBUTTONS slots were filled by Setup; any other control gives 0, which is no
  // button code.
  if (k < 0 || k >= MSGBUTTONS) return 0;
  return MSGBUTTONID[k];
}

// --- the history list --------------------------------------------------------

void ErrorHistoryList::Prepare(const rt::WindowDef& window, ErrorReporter& reporter,
                               std::vector<HistoryEntry>& history) {
  WIN = &window;
  ERR = &reporter;
  HISTORY = &history;
}

void ErrorHistoryList::RefreshDisplay() { rt::Display(kDialogList); }

Severity ErrorHistoryList::TakeEvent() {
  if (rt::CurrentEvent() == rt::EventOpenWindow && HISTORY) {
    rt::SetProp(kDialogList, rt::PropSelected, static_cast<long>(HISTORY->size()));
    // The leading "0" keeps stoi from throwing on an empty property: "" gives 0, and "2" becomes
    // "02", still 2.
    LBCOLUMNS = static_cast<int16_t>(
        std::stoi("0" + rt::GetProp(kDialogList, rt::PropColumnCount)));
    rt::SetListSource(kDialogList, this);
  }
  return SevBenign;
}

long ErrorHistoryList::RowCount() { return HISTORY ? static_cast<long>(HISTORY->size()) : 0; }

std::string ErrorHistoryList::RowValue(long row, int column) {
  // Negative rows ask about the list itself: -1 for the number of rows, -2 for the number of
  // columns. Real rows count from 1.
  if (row == -1) return std::to_string(RowCount());
  if (row == -2) return std::to_string(LBCOLUMNS);
  if (row == -3) return "1";
  if (!HISTORY || row < 1 || row > RowCount()) return {};
  const HistoryEntry& e = (*HISTORY)[static_cast<size_t>(row - 1)];
  if (column == 1) return e.TXT;
  if (column == 2) return e.CATEGORY;
  return {};
}

int RunHistoryDialog(ErrorReporter& reporter, std::string_view caption, int icon, int buttons,
                     int defaultButton) {
  MessageDialog dialog;
  ErrorHistoryList list;
  // A snapshot: rows recorded while the dialog is open stay out of it.
  std::vector<HistoryEntry> rows = reporter.HistoryRows();
  dialog.Prepare(MessageDialogWindow(), reporter, caption, icon, buttons, defaultButton, 0);
  list.Prepare(MessageDialogWindow(), reporter, rows);
  // The dialog keeps only a pointer, so the list and its rows must outlive Execute; as locals of
  // this function they do.
  dialog.HISTORYHANDLER = &list;
  dialog.Execute();
  return dialog.MSGRVAL;
}

}  // namespace kit
