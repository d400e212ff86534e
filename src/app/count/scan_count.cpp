/*
 * Runs the Scan Count window, where a code entered with Enter is handed to ScanCounter with a
 * quantity and an add-or-set choice. The three entry values live in one raw record buffer that the
 * window's controls are bound to, so the controller reads and resets them there and redisplays the
 * controls. ScanCounter keeps the scans and the totals; the controller puts outcomes on top of the
 * list and sets the buttons by what the counter reports. After a scan, an undo or a save the focus
 * goes back to Code, ready for the next scan.
 */
#include "app/count/scan_count.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/count/scan_counter.h"
#include "app/procedure_window.h"
#include "app/startup.h"
#include "app/thread_state.h"
#include "app/csv.h"
#include "dictionary/pidetail_access.h"
#include "errors/error_reporter.h"
#include "kit/severity.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/system.h"
#include "runtime/data/queue.h"
#include "runtime/data/record_layout.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/format/picture.h"
#include "runtime/ui/modal.h"
#include "runtime/ui/print/print_request.h"
#include "runtime/ui/windows.h"
#include "window/requests.h"
#include "window/window_controller.h"

namespace app {

const char* const kScanCaption = "Scan Count";
const char* const kScanSection = "ScanCount";

namespace {

constexpr const char* kQuantityPicture = "@n-_9.2";

// A quantity as the entry shows it, without the picture's leading blanks.
std::string QuantityText(const rt::Decimal& d) {
  std::string s = rt::Picture::Parse(kQuantityPicture).Format(d.ToString());
  // On an all-blank text find_first_not_of gives npos, and substr would throw; the minimum turns
  // it into the length, for an empty result.
  return s.substr(std::min(s.find_first_not_of(' '), s.size()));
}

// Field numbers of ScanEntryLayout, counted from 1; the order here and there must match.
enum EntryField : int { kEntryCode = 1, kEntryQuantity, kEntryAdd };

}  // namespace

// The list shows these fields in this order, one column to a field, so a change here needs the
// same change in the list's format. QUANTITY has 7 digits, 2 of them decimals: 99999.99 at most.
rt::RecordLayout ScanRowLayout() {
  rt::RecordLayout r;
  r.AddLong("TIME");
  r.AddString("SKU", 24);
  r.AddString("DESCRIPTION", 30);
  r.AddDecimal("QUANTITY", 7, 2);
  r.AddString("RESULT", 48);
  return r;
}

rt::RecordLayout ScanEntryLayout() {
  rt::RecordLayout r;
  r.AddString("CODE", 24);  // longer than any SKU, so an overlong code is seen whole
  r.AddDecimal("QUANTITY", 7, 2);
  r.AddByte("ADD");
  return r;
}

// The controls refer straight into `entries`, which must be at least ScanEntryLayout().Size()
// bytes and stay in place as long as the definition is in use. The queue behind `rows` must last
// as long.
rt::WindowDef ScanWindowDefinition(rt::Queue* rows, std::byte* entries) {
  using rt::ControlDef;
  using rt::kDefault;
  const rt::RecordLayout layout = ScanEntryLayout();
  auto field = [&](int n) { return rt::AnyRef::InRecord(entries, *layout.Field(n)); };

  rt::WindowDef w = rt::WindowDef::Window(kScanCaption, {kDefault, kDefault, 340, 196});
  w.mdiChild = true;
  w.Add(ControlDef::Prompt(kScanCodePrompt, "?CODE:PROMPT", "Co&de:", {8, 9, 36, 10}));
  w.Add(ControlDef::Entry(kScanCode, "?CODE", "@s24", {48, 8, 104, 11}, field(kEntryCode)))
      .Msg("Scan a bar code, or type a SKU or part number and press Enter");
  w.Add(ControlDef::Prompt(kScanQuantityPrompt, "?QUANTITY:PROMPT", "&Quantity:", {8, 25, 36, 10}));
  w.Add(ControlDef::Entry(kScanQuantity, "?QUANTITY", kQuantityPicture, {48, 24, 48, 11},
                          field(kEntryQuantity)))
      .Msg("What the next scan counts");
  w.Add(ControlDef::Check(kScanAdd, "?ADD", "&Add to count", {104, 25, 70, 10}, field(kEntryAdd)))
      .Msg("Checked: a scan adds Quantity to New On Hand; unchecked: it sets New On Hand");
  w.Add(ControlDef::List(kScanList, "?SCANS", {8, 42, 324, 114},
                         "34L(2)~Time~@t4@60L(2)~SKU~@s24@90L(2)~Description~@s30@"
                         "40R(2)~Quantity~L(2)@n-_9.2@100L(2)~New On Hand~@s48@"))
      .Rows(rows)
      .VScroll()
      .Msg("The scans of this window, newest first");
  w.Add(ControlDef::Prompt(kScanTotals, "?TOTALS", "0 scans, 0 lines counted, 0 not counted",
                           {8, 160, 324, 10}));
  w.Add(ControlDef::Button(kScanUndo, "?UNDO", "&Undo Last Scan", {8, 176, 64, 14}))
      .Msg("Take back the last scan that counted");
  w.Add(ControlDef::Button(kScanSaveUnknown, "?SAVEUNKNOWN", "Save Un&known Codes...",
                           {76, 176, 84, 14}))
      .Msg("Save the codes that did not count as CSV");
  w.Add(ControlDef::Button(kScanClose, "?CLOSE", "&Close", {287, 176, 45, 14}));
  return w;
}

namespace {

class ScanController : public ProcedureWindow {
 public:
  // The definition is built in the body because it points at rows_ and into entries_, which must
  // exist first. entries_ must not be resized afterwards, or the controls would refer to freed
  // memory.
  ScanController()
      : ProcedureWindow(kScanSection, kClaimFiles),
        rows_(ScanRowLayout()),
        entries_(ScanEntryLayout().Size(), std::byte{' '}) {
    window_ = ScanWindowDefinition(&rows_, entries_.data());
  }

  kit::Severity Setup() override {
    kit::Severity r = ProcedureWindow::Setup();
    if (r != kit::SevBenign) return r;
    FIRSTFIELD = kScanCode;
    AddResponseButton(kScanClose, kit::RespCancelled);
    // The buffer starts as plain blanks, so the three fields get real values before the window
    // shows them: no code, quantity 1, adding.
    Entry(kEntryCode).Clear();
    ResetQuantity();
    Entry(kEntryAdd).SetText("1");
    OpenAtSavedPlace(window_);
    rt::Display();
    RefreshButtons();
    RegisterKeys();
    return kit::SevBenign;
  }

  kit::Severity HandleAccepted() override {
    switch (rt::Accepted()) {
      case kScanCode:
        // Only Enter (a scanner's suffix) scans: the entry is also accepted
        // as it loses the focus, and a click on Undo must not first count
        // the code half typed.
        if (rt::KeyCode() == rt::KeyEnter) ScanTyped();
        return kit::SevNotify;
      case kScanQuantity:
      case kScanAdd:
        // The next scan must land in Code, not in the control just used.
        rt::Select(kScanCode);
        return kit::SevNotify;
      case kScanUndo:
        Undo();
        return kit::SevNotify;
      case kScanSaveUnknown:
        SaveUnknownCodes();
        return kit::SevNotify;
      default:
        return WindowController::HandleAccepted();
    }
  }

 private:
  rt::AnyRef Entry(int n) {
    static const rt::RecordLayout layout = ScanEntryLayout();
    return rt::AnyRef::InRecord(entries_.data(), *layout.Field(n));
  }

  void ResetQuantity() { Entry(kEntryQuantity).SetNumber(rt::Decimal::FromInt(1)); }

  void ScanTyped() {
    const std::string code = Entry(kEntryCode).Text();
    if (code.find_first_not_of(' ') == std::string::npos) {
      rt::Select(kScanCode);  // a blank code is no scan
      return;
    }
    // The check box stores a number: zero sets New On Hand to the quantity, anything else adds to
    // it.
    const bool add = !Entry(kEntryAdd).Number().IsZero();
    Scan scan = counter_.Apply(code, Entry(kEntryQuantity).Number(), add);
    if (!scan.Counted()) rt::Beep(0, 0);
    // A scan that did not count is shown even without a code; a counted one needs a code to get a
    // row.
    if (!scan.code.empty() || !scan.Counted()) Show(scan, Outcome(scan));
    // Every scan counts its own quantity: a typed quantity is for the next
    // scan only, so a forgotten one never counts a whole series wrongly.
    Entry(kEntryCode).Clear();
    ResetQuantity();
    rt::Display(kScanCode);
    rt::Display(kScanQuantity);
    rt::Select(kScanCode);
  }

  void Undo() {
    Scan undone;
    // False with a reason is a scan that could not be taken back; false without one adds no row,
    // and the beep is the only answer.
    if (!counter_.UndoLast(&undone)) {
      rt::Beep(0, 0);
      if (!undone.reason.empty()) Show(undone, "not taken back: " + undone.reason);
    } else {
      // The row shows what the undo did to the count: a scan that added 3 appears as -3. A scan
      // that set New On Hand keeps its figure, since its quantity was not the amount of change.
      undone.quantity = undone.add ? -undone.quantity : undone.quantity;
      Show(undone, "taken back, now " + QuantityText(undone.after));
    }
    rt::Select(kScanCode);
  }

  static std::string Outcome(const Scan& scan) {
    if (!scan.Counted()) return scan.reason;
    return QuantityText(scan.after);
  }

  void Show(const Scan& scan, const std::string& result) {
    rows_.What(kScanRowTime).SetNumber(rt::Decimal::FromInt(rt::Clock()));
    rows_.What(kScanRowSku).SetText(scan.sku.empty() ? scan.code : scan.sku);
    rows_.What(kScanRowDescription).SetText(scan.description);
    rows_.What(kScanRowQuantity).SetNumber(scan.quantity);
    rows_.What(kScanRowResult).SetText(result);
    // Position 1 puts the new row on top, which is why row 1 is selected below.
    rows_.Add(1);
    rt::Display(kScanList);
    rt::Select(kScanList, 1);
    rt::SetProp(kScanTotals, rt::PropText, counter_.Totals());
    RefreshButtons();
  }

  void RefreshButtons() {
    if (counter_.CanUndo()) {
      rt::Enable(kScanUndo);
    } else {
      rt::Disable(kScanUndo);
    }
    if (counter_.NotCounted() > 0) {
      rt::Enable(kScanSaveUnknown);
    } else {
      rt::Disable(kScanSaveUnknown);
    }
  }

  // The codes that did not count, as CSV where the user says; the name
  // offered says when (UnknownCodes-2027-01-04-0612.csv) and is new each
  // time, so that an earlier save is not overwritten by accident.
  void SaveUnknownCodes() {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
    rt::YmdFromDate(rt::Today(), year, month, day);
    rt::HmsFromTime(rt::Clock(), hour, minute, second, hundredths);
    // The text is 15 characters, as in 2027-01-04-0612, and its end mark makes 16.
    char when[24];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d-%02d%02d", year, month, day, hour, minute);
    const std::string folder = rt::DataFolder().empty() ? std::string() : rt::DataFolder() + "/";
    const std::string stem = folder + "UnknownCodes-" + when;
    std::string suggested = stem + ".csv";
    std::error_code ignored;
    // Numbers start at 2: if UnknownCodes-2027-01-04-0612.csv exists, the next try ends in
    // -0612-2.csv. With the error_code overload a failed lookup counts as no file, so the loop
    // ends instead of throwing.
    for (int n = 2; std::filesystem::exists(suggested, ignored); ++n) {
      suggested = stem + "-" + std::to_string(n) + ".csv";
    }
    const std::string path =
        rt::print::AskSaveFileName("Save Unknown Codes", suggested, "CSV files (*.csv)");
    if (!path.empty()) WriteUnknownCodes(path);
    rt::Select(kScanCode);
  }

  void WriteUnknownCodes(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    WriteCsvRecord(out, {"code", "quantity", "reason"});
    int saved = 0;
    for (const Scan& s : counter_.History()) {
      // One record for each scan that did not count, so a code scanned twice in vain appears
      // twice.
      if (s.Counted()) continue;
      WriteCsvRecord(out, {s.code, s.quantity.ToString(), s.reason});
      ++saved;
    }
    // Closed before the test, because closing flushes the last data and a full disk may show only
    // then. A file that could not be opened fails the same test.
    out.close();
    if (!out) {
      rt::Message("The unknown codes could not be saved to " + path + ".", kScanCaption,
                  kit::IconExclamation);
      return;
    }
    rt::Message(std::to_string(saved) + (saved == 1 ? " code" : " codes") + " saved to " + path + ".",
                kScanCaption, kit::IconAsterisk);
  }

  // rows_ and entries_ stand before window_, so they are destroyed after the definition that
  // refers to them.
  rt::Queue rows_;
  std::vector<std::byte> entries_;
  rt::WindowDef window_;
  ScanCounter counter_;
};

}  // namespace

void ScanCount() {
  auto controller = std::make_unique<ScanController>();
  ThreadResponse() = controller->Execute();
  controller.reset();
}

}  // namespace app
