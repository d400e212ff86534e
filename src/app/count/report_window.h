// "Count Report": the count's variance report on screen, by department
// then SKU with subtotals and the grand total, the lines chosen by three
// tabs ("Differences only", "Not counted yet", "All lines"); it prints
// (through the print preview), saves as PDF and saves as CSV.  The
// procedure "CountReport" runs it on its own thread; its place is kept in
// the settings section of that name.
#pragma once

#include "runtime/ui/window_def.h"

namespace app::count {

class ReportSource;

enum ReportControl : int {
  kReportList = 1,
  kLinesSheet = 2,
  kDifferencesTab = 3,
  kUncountedTab = 4,
  kAllLinesTab = 5,
  kTotalsPrompt = 6,
  kPrintButton = 7,
  kPdfButton = 8,
  kCsvButton = 9,
  kReportCloseButton = 10,
};

extern const char* const kReportCaption;

rt::WindowDef ReportWindowDefinition(ReportSource* source);

}  // namespace app::count

namespace app {

void CountReport();

}  // namespace app
