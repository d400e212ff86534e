// The variance report written out: as pages (for print, preview and PDF)
// and as CSV.  Both read the lines through a ReportReader on the calling
// thread, row by row, so neither holds the report whole.
//
// The pages are A4 portrait: the title "Stock Count Variance", where the
// data came from, which lines and when at the top of every page, the
// column headers repeated under it, "Page N of M" at the foot; each
// department's lines under a heading "Department N", repeated with
// "(continued)" at the top of a page that goes on with it.  N of M needs
// the layout of every row first, so pages are made in two passes.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "app/count/report_lines.h"
#include "runtime/ui/print/page_data.h"

namespace app::count {

// "Differences only", "Not counted yet", "All lines".
const char* ReportLinesLabel(ReportLines lines);

struct ReportHeading {
  std::string source;  // the data folder (or database) the lines are in
  std::string when;    // "2026-12-24 18:05"
  ReportLines lines = ReportLines::Differences;
};

// The heading for now and the program's data folder.
ReportHeading CurrentHeading(ReportLines lines);

struct ReportProgress {
  std::function<void(int64_t rows)> rows;     // called every `every` rows written
  std::function<void(int64_t rows)> counted;  // the same while pages count their rows
  int64_t every = 100000;
};

// Rows a page holds below its headers (department headings included): on
// A4, and on paper of a given height in points (the station's, Letter in
// en_US: the pages are laid out for it).
inline constexpr int kRowsPerPage = 58;
int RowsPerPage(double paperHeight);

// Sends every page to sink (Begin, Add..., Finish).  False with *error set
// when a read or the sink failed.
bool WriteReportPages(const ReportHeading& heading, rt::print::PageSink& sink, std::string* error,
                      const ReportProgress& progress = {});

// The header line, then one record per row: Department, SKU, Description,
// Old On Hand, New On Hand, Difference, Cost, Value.  A subtotal row has
// its department and "Department N total" as description, the grand total
// "Grand total"; neither has a SKU or a cost.
bool WriteReportCsv(ReportLines lines, std::ostream& out, std::string* error, const ReportProgress& progress = {});

// A sink that keeps every page, for the window's preview and print.
class DocumentSink : public rt::print::PageSink {
 public:
  bool Begin(const rt::print::Document& header) override;
  bool Add(const rt::print::Page& page) override;
  bool Finish() override { return true; }
  std::string Error() const override { return {}; }
  rt::print::Document& Document() { return document_; }

 private:
  rt::print::Document document_;
};

}  // namespace app::count
