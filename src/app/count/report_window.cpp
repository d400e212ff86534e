/*
 * Runs the variance report window: CountReport builds a ReportSource, a window definition whose
 * list reads from it, and a controller that refers to both. Reload fills the source for one choice
 * of lines, and a change of tab leads back to it. Printing and saving don't use the rows on
 * screen: they read the count lines again for the choice the source holds, so figures can differ
 * from the list if the count has moved on since it was loaded. Print and PDF share one page
 * builder, while CSV goes row by row to a temporary file.
 */
#include "app/count/report_window.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "app/count/report_output.h"
#include "app/count/report_source.h"
#include "app/procedure_window.h"
#include "app/startup.h"
#include "app/thread_state.h"
#include "data/busy_cursor.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/modal.h"
#include "runtime/ui/print/print_request.h"
#include "runtime/ui/windows.h"
#include "window/window_controller.h"

namespace app::count {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to this file.
const char* const kReportCaption = "Count Report";

namespace {

constexpr const char* kProcedure = "CountReport";

// The column widths add up to 432 (64 + 96 + 3 x 56 + 38 + 66) of the list's 448, so widening one
// eats into the 16 left over.
constexpr const char* kReportFormat =
    "64L(2)|M~SKU~@s16@96L(2)|M~Description~@s40@56R(2)|M~Old On Hand~R(2)@s16@"
    "56R(2)|M~New On Hand~R(2)@s16@56R(2)|M~Difference~R(2)@s16@38R(2)|M~Cost~R(2)@s16@"
    "66R(2)|M~Value~R(2)@s18@";

// Tabs are known by position, counted from 1 in the order ReportWindowDefinition adds them, so
// moving a tab there means changing the cases here. Tab 1, and a text that atoi turns into 0, give
// Differences.
ReportLines LinesOfTab(int tab) {
  switch (tab) {
    case 2: return ReportLines::Uncounted;
    case 3: return ReportLines::All;
    default: return ReportLines::Differences;
  }
}

class ReportController : public ProcedureWindow {
  static constexpr long kCtrlP = 0x200 + 'P';
  static constexpr int kPrintAlertSlot = 1;

 public:
  ReportController(ReportSource& source, rt::WindowDef& window)
      : ProcedureWindow(kProcedure, kClaimFiles), source_(source), window_(window) {}

  // The window is opened before Reload, which sets properties on its controls and may put up a
  // message. The first load takes Differences to match the first tab.
  kit::Severity Setup() override {
    kit::Severity r = ProcedureWindow::Setup();
    if (r != kit::SevBenign) return r;
    FIRSTFIELD = kReportList;
    AddResponseButton(kReportCloseButton, kit::RespCancelled);
    OpenAtSavedPlace(window_);
    Reload(ReportLines::Differences);
    RegisterKeys();
    return kit::SevBenign;
  }

  kit::Severity HandleNewSelection() override {
    if (rt::Field() == kLinesSheet) {
      ReportLines lines = LinesOfTab(std::atoi(rt::GetProp(kLinesSheet, rt::PropSelected).c_str()));
      // A selection event that leaves the choice as it was must not count the whole file again.
      if (lines != source_.Lines()) Reload(lines);
    }
    return WindowController::HandleNewSelection();
  }

  // Ctrl+P prints, as everywhere on the desktop.
  void RegisterKeys() override {
    ProcedureWindow::RegisterKeys();
    rt::SetProp(0, rt::PropAlert, kCtrlP, kPrintAlertSlot);
  }

  kit::Severity HandleEvent() override {
    // The key is handled here and not passed on to the base class; the alert set in RegisterKeys
    // is what makes it arrive as an event.
    if (rt::CurrentEvent() == rt::EventAlertKey && rt::KeyCode() == kCtrlP) {
      Print();
      return kit::SevNotify;
    }
    return ProcedureWindow::HandleEvent();
  }

  kit::Severity HandleAccepted() override {
    switch (rt::Accepted()) {
      case kPrintButton: Print(); return kit::SevNotify;
      case kPdfButton: SavePdf(); return kit::SevNotify;
      case kCsvButton: SaveCsv(); return kit::SevNotify;
      default: return WindowController::HandleAccepted();
    }
  }

 private:
  void Reload(ReportLines lines) {
    kit::BusyCursor busy;  // a large file takes a while to count
    if (!source_.Load(lines)) Tell("The report could not be made: " + source_.Error());
    rt::SetListSource(kReportList, &source_);
    // The grand total is the last row, so the row count is its number. With no rows, Row(0) gives
    // nullptr and the prompt falls back to the bare words.
    const ReportRow* total = source_.Row(source_.RowCount());
    std::string text = "Grand total";
    if (total != nullptr) {
      ReportCells c = CellsOf(*total);
      text = "Grand total: difference " + c.difference + ", value " + c.value;
    }
    rt::SetProp(kTotalsPrompt, rt::PropText, text);
    rt::SetProp(kReportList, rt::PropSelected, 1L);
    rt::Display();
  }

  // Gives nullptr once the user has been told why, so callers stop without a message of their own.
  // The whole document is held in memory here, then moved into the shared pointer to spare a
  // second copy of the pages.
  std::shared_ptr<const rt::print::Document> Pages() {
    kit::BusyCursor busy;
    DocumentSink sink;
    std::string error;
    if (!WriteReportPages(CurrentHeading(source_.Lines()), sink, &error)) {
      Tell("The report could not be made: " + error);
      return nullptr;
    }
    return std::make_shared<rt::print::Document>(std::move(sink.Document()));
  }

  void Print() {
    auto pages = Pages();
    // Only PrintFailed brings a message here, while SavePdf reports any result but PrintDone,
    // since there a file was asked for.
    if (pages && rt::print::PrintDocument(rt::PrintAction::Preview, pages) == rt::print::PrintFailed) {
      Tell("The report could not be printed.");
    }
  }

  static std::string Suggested(const char* extension) {
    return rt::ResolveDataPath(std::string("count-report.") + extension);
  }

  // A bare name (a scripted answer) is a file in the data folder, as the
  // dialog, which starts there, would make it.
  static std::string Ask(const char* caption, const char* extension, const char* filter) {
    std::string path = rt::print::AskSaveFileName(caption, Suggested(extension), filter);
    // An empty answer goes back unresolved, because both savers take it to mean that no name was
    // chosen and stop before reading a line.
    return path.empty() ? path : rt::ResolveDataPath(path);
  }

  void SavePdf() {
    std::string path = Ask("Save as PDF", "pdf", "PDF files (*.pdf)");
    if (path.empty()) return;
    auto pages = Pages();
    if (!pages) return;
    if (rt::print::PrintDocument(rt::PrintAction::SavePdf, pages, path) != rt::print::PrintDone) {
      Tell("The report could not be saved as " + path + ".");
    }
  }

  void SaveCsv() {
    std::string path = Ask("Save as CSV", "csv", "CSV files (*.csv)");
    if (path.empty()) return;
    std::string tmp = path + ".part";
    // Only WriteReportCsv fills this. When the file can't be opened or renamed it stays empty, and
    // the message then ends in a full stop instead of a reason.
    std::string error;
    bool ok;
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      ok = out && WriteReportCsv(source_.Lines(), out, &error);
      // Closing flushes what is still buffered, so a full disk may show up only now; that is why
      // the stream is tested once more after it.
      out.close();
      ok = ok && out;
    }
    // Written beside the target and renamed, so a failure never leaves half
    // a report under the chosen name.
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
      std::remove(tmp.c_str());
      Tell("The report could not be saved as " + path + (error.empty() ? "." : ": " + error));
    }
  }

  static void Tell(const std::string& text) { rt::Message(text, kReportCaption, rt::IconExclamation); }

  ReportSource& source_;
  rt::WindowDef& window_;
};

}  // namespace

// The list is given a plain pointer, so the source has to outlive the window made from this
// definition.
rt::WindowDef ReportWindowDefinition(ReportSource* source) {
  using rt::ControlDef;
  using rt::kDefault;
  rt::WindowDef w = rt::WindowDef::Window(kReportCaption, {kDefault, kDefault, 464, 238});
  w.font = {"Arial", 8, 400};
  w.mdiChild = true;
  w.resizable = true;
  w.Add(ControlDef::Sheet(kLinesSheet, "?LinesSheet", {4, 4, 456, 200}));
  w.Add(ControlDef::Tab(kDifferencesTab, "?DifferencesTab", "Differences only", kLinesSheet));
  w.Add(ControlDef::Tab(kUncountedTab, "?UncountedTab", "Not counted yet", kLinesSheet));
  w.Add(ControlDef::Tab(kAllLinesTab, "?AllLinesTab", "All lines", kLinesSheet));
  w.Add(ControlDef::List(kReportList, "?ReportList", {8, 20, 448, 168}, kReportFormat))
      .Source(source)
      .VScroll()
      .Msg("The count's differences by department");
  w.Add(ControlDef::Prompt(kTotalsPrompt, "?Totals", "Grand total", {8, 190, 448, 10}));
  w.Add(ControlDef::Button(kPrintButton, "?Print", "&Print...", {8, 214, 60, 16}));
  w.Add(ControlDef::Button(kPdfButton, "?SavePdf", "Save as P&DF...", {72, 214, 70, 16}));
  w.Add(ControlDef::Button(kCsvButton, "?SaveCsv", "Save as CS&V...", {146, 214, 70, 16}));
  w.Add(ControlDef::Button(kReportCloseButton, "?Close", "&Close", {400, 214, 60, 16}));
  return w;
}

}  // namespace app::count

namespace app {

void CountReport() {
  auto source = std::make_unique<count::ReportSource>();
  rt::WindowDef window = count::ReportWindowDefinition(source.get());
  auto controller = std::make_unique<count::ReportController>(*source, window);
  ThreadResponse() = controller->Execute();
  // The controller refers to the window and the source, so it goes first, once its response has
  // been stored.
  controller.reset();
}

}  // namespace app
