#include "app/count/report_output.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "app/csv.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/system.h"

namespace app::count {
namespace {

namespace pr = rt::print;

constexpr double kMargin = 36;
constexpr double kRowHeight = 12;
constexpr double kHeaderY = kMargin;
constexpr double kColumnsY = kMargin + 44;
// Slot 0 lies at 36 + 44 + 16 = 96. The last slot, kRowsPerPage - 1 = 57, starts at 96 + 57 * 12 =
// 780 and ends at 792, above the foot text at 802; a change to these heights or to kRowsPerPage
// must keep that gap.
constexpr double kFirstRowY = kColumnsY + 16;
constexpr double kBodySize = 8;

struct Column {
  const char* header;
  double x, width;
  pr::Align align;
};
// Right-aligned numbers leave a few points before the next column; the
// renderer cuts a text at its box, so the columns never meet.
constexpr Column kColumns[] = {
    {"SKU", 36, 66, pr::Align::Left},           {"Description", 104, 128, pr::Align::Left},
    {"Old On Hand", 234, 62, pr::Align::Right}, {"New On Hand", 298, 62, pr::Align::Right},
    {"Difference", 362, 60, pr::Align::Right},  {"Cost", 424, 48, pr::Align::Right},
    {"Value", 474, 85, pr::Align::Right},
};
// The right edge of the Value column, 474 + 85, and also the A4 width less the margin, 595 - 36;
// it has to move together with kColumns.
constexpr double kRight = 559;

pr::Text At(double x, double y, double width, std::string text, pr::Align align, double size, bool bold) {
  pr::Text t;
  t.x = x;
  t.y = y;
  t.width = width;
  t.height = size + 4;
  t.text = std::move(text);
  t.align = align;
  t.size = size;
  t.bold = bold;
  return t;
}

pr::Page StartPage(const ReportHeading& h, int number, int count, double paperHeight) {
  pr::Page p;
  p.texts.push_back(At(kMargin, kHeaderY, 300, "Stock Count Variance", pr::Align::Left, 14, true));
  p.texts.push_back(At(kRight - 200, kHeaderY + 2, 200, h.when, pr::Align::Right, 9, false));
  p.texts.push_back(At(kMargin, kHeaderY + 20, 380, h.source, pr::Align::Left, 9, false));
  p.texts.push_back(At(kRight - 150, kHeaderY + 20, 150, ReportLinesLabel(h.lines), pr::Align::Right, 9, false));
  for (const Column& c : kColumns) {
    p.texts.push_back(At(c.x, kColumnsY, c.width, c.header, c.align, kBodySize, true));
  }
  p.lines.push_back(pr::Line{kMargin, kColumnsY + 13, kRight, kColumnsY + 13, 0.75});
  p.texts.push_back(At(kMargin, paperHeight - kMargin - 4, kRight - kMargin,
                       "Page " + std::to_string(number) + " of " + std::to_string(count), pr::Align::Center, 8,
                       false));
  return p;
}

void AddRow(pr::Page& p, int slot, const ReportRow& row) {
  double y = kFirstRowY + slot * kRowHeight;
  ReportCells c = CellsOf(row);
  bool bold = row.kind != ReportRow::Kind::Line;
  // In the order of kColumns, since the loop pairs the two by index. The department is left out
  // because PageLayout's headings carry it.
  const std::string* cells[] = {&c.sku, &c.description, &c.oldOnHand, &c.newOnHand, &c.difference, &c.cost, &c.value};
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    if (cells[i]->empty()) continue;
    p.texts.push_back(At(kColumns[i].x, y, kColumns[i].width, *cells[i], kColumns[i].align, kBodySize, bold));
    // A number is never cut: a total too wide for its column prints smaller.
    p.texts.back().shrinkToFit = kColumns[i].align == pr::Align::Right;
  }
  if (row.kind == ReportRow::Kind::Subtotal) {
    // The rule runs from the Old On Hand column to the right edge, over the figures and not the
    // label, one point above the row's text.
    p.lines.push_back(pr::Line{kColumns[2].x, y - 1, kRight, y - 1, 0.5});
  } else if (row.kind == ReportRow::Kind::Total) {
    p.boxes.push_back(pr::Box{kMargin, y - 1, kRight - kMargin, kRowHeight, true});
  }
}

// The runtime's TODAY and CLOCK, as "2026-12-24 18:05".
std::string Now() {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, cs = 0;
  rt::YmdFromDate(rt::Today(), y, mo, d);
  rt::HmsFromTime(rt::Clock(), h, mi, s, cs);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", y, mo, d, h, mi);
  return buf;
}

}  // namespace

// The rows fit between the column headers and the page number at the foot.
int RowsPerPage(double paperHeight) {
  return std::max(1, static_cast<int>((paperHeight - kMargin - 14 - kFirstRowY) / kRowHeight));
}

const char* ReportLinesLabel(ReportLines lines) {
  switch (lines) {
    case ReportLines::Differences: return "Differences only";
    case ReportLines::Uncounted: return "Not counted yet";
    case ReportLines::All: return "All lines";
  }
  return "";
}

ReportHeading CurrentHeading(ReportLines lines) {
  ReportHeading h;
  std::error_code ec;
  std::string folder = rt::DataFolder().empty() ? "." : rt::DataFolder();
  // With an error_code, a path failure is reported in ec instead of thrown, and the heading then
  // shows the folder as it was given.
  std::filesystem::path abs = std::filesystem::absolute(folder, ec);
  h.source = "Data: " + (ec ? folder : abs.lexically_normal().string());
  h.when = Now();
  h.lines = lines;
  return h;
}

namespace {

// Where rows go on the pages.  A department's lines start under a heading
// "Department N", and a page that goes on with a department starts with
// "Department N (continued)", so every line on paper shows whose it is.
// Both passes place rows through this, so the count of pages is the count
// the second pass makes.
class PageLayout {
 public:
  explicit PageLayout(int rowsPerPage) : rows_(rowsPerPage) {}

  // Calls put(page, slot, heading) for a heading it puts before the row,
  // then put(page, slot, nullptr) for the row itself.  Pages count from 1.
  template <typename Put>
  void Place(const ReportRow& row, Put&& put) {
    bool line = row.kind == ReportRow::Kind::Line;
    bool starts = line && (!inDepartment_ || department_ != row.department);
    if (starts) {
      // A heading never stands alone at the foot of a page.
      if (page_ == 0 || slot_ + 2 > rows_) NewPage();
      department_ = row.department;
      inDepartment_ = true;
      std::string heading = "Department " + std::to_string(department_);
      put(page_, slot_++, &heading);
    } else if (page_ == 0 || slot_ >= rows_) {
      NewPage();
      if (inDepartment_) {
        std::string heading = "Department " + std::to_string(department_) + " (continued)";
        put(page_, slot_++, &heading);
      }
    }
    put(page_, slot_++, static_cast<const std::string*>(nullptr));
    if (row.kind != ReportRow::Kind::Line) inDepartment_ = false;
  }
  int Pages() const { return page_; }

 private:
  void NewPage() {
    ++page_;
    slot_ = 0;
  }
  int rows_;
  int page_ = 0;
  int slot_ = 0;
  bool inDepartment_ = false;
  int department_ = 0;
};

void AddHeading(pr::Page& p, int slot, const std::string& text) {
  double y = kFirstRowY + slot * kRowHeight;
  // The box spans the SKU and Description columns, 234 - 36 - 4 = 194 points, as a heading row has
  // no other cells.
  p.texts.push_back(At(kColumns[0].x, y, kColumns[2].x - kColumns[0].x - 4, text, pr::Align::Left, kBodySize, true));
}

}  // namespace

bool WriteReportPages(const ReportHeading& heading, pr::PageSink& sink, std::string* error,
                      const ReportProgress& progress) {
  const pr::PaperSize paper = pr::StationPaper();
  const int rowsPerPage = RowsPerPage(paper.height);
  int pages = 0;
  {
    ReportReader counter(heading.lines);
    PageLayout layout(rowsPerPage);
    ReportRow row;
    int64_t rows = 0;
    while (counter.Next(row)) {
      layout.Place(row, [](int, int, const std::string*) {});
      ++rows;
      if (progress.counted && progress.every > 0 && rows % progress.every == 0) progress.counted(rows);
    }
    if (!counter.Error().empty()) {
      *error = counter.Error();
      return false;
    }
    pages = layout.Pages();
  }
  pr::Document header;
  header.title = "Stock Count Variance";
  header.paperWidth = paper.width;
  header.paperHeight = paper.height;
  if (!sink.Begin(header)) {
    *error = sink.Error();
    return false;
  }
  ReportReader reader(heading.lines);
  PageLayout layout(rowsPerPage);
  ReportRow row;
  pr::Page page;
  int number = 0;
  bool failed = false;
  int64_t done = 0;
  while (!failed && reader.Next(row)) {
    layout.Place(row, [&](int n, int slot, const std::string* title) {
      if (n != number) {
        if (number > 0 && !sink.Add(page)) failed = true;
        number = n;
        page = StartPage(heading, number, pages, paper.height);
      }
      if (title != nullptr) AddHeading(page, slot, *title);
      else AddRow(page, slot, row);
    });
    if (progress.rows && progress.every > 0 && ++done % progress.every == 0) progress.rows(done);
  }
  if (failed) {
    *error = sink.Error();
    return false;
  }
  if (!reader.Error().empty()) {
    *error = reader.Error();
    return false;
  }
  if (number != pages) {
    *error = "The count lines changed while the report was made; make it again";
    return false;
  }
  if (!sink.Add(page) || !sink.Finish()) {
    *error = sink.Error();
    return false;
  }
  return true;
}

bool WriteReportCsv(ReportLines lines, std::ostream& out, std::string* error, const ReportProgress& progress) {
  WriteCsvRecord(out, {"Department", "SKU", "Description", "Old On Hand", "New On Hand", "Difference", "Cost",
                              "Value"});
  ReportReader reader(lines);
  ReportRow row;
  int64_t done = 0;
  // A line at a time into one buffer, written in one call; the cells are
  // CellsOf's, written straight into it.
  std::string line;
  while (reader.Next(row)) {
    const bool isLine = row.kind == ReportRow::Kind::Line;
    line.clear();
    char department[16] = "";
    if (row.kind != ReportRow::Kind::Total) {
      *std::to_chars(department, department + sizeof department - 1, row.department).ptr = '\0';
    }
    // Spreadsheets open this file: no cell of it may run as a formula.
    AppendSpreadsheetField(line, department, true);
    AppendSpreadsheetField(line, isLine ? std::string_view(row.sku) : std::string_view(), false);
    AppendSpreadsheetField(line, row.description, false);
    AppendSpreadsheetField(line, row.oldOnHand.ToFixed(2), false);
    AppendSpreadsheetField(line, row.newOnHand.ToFixed(2), false);
    AppendSpreadsheetField(line, row.difference.ToFixed(2), false);
    AppendSpreadsheetField(line, isLine ? row.cost.ToFixed(3) : std::string(), false);
    AppendSpreadsheetField(line, row.value.ToFixed(2), false);
    line += "\r\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    if (progress.rows && progress.every > 0 && ++done % progress.every == 0) progress.rows(done);
  }
  if (!reader.Error().empty()) {
    *error = reader.Error();
    return false;
  }
  if (!out) {
    *error = "The CSV file could not be written";
    return false;
  }
  return true;
}

bool DocumentSink::Begin(const pr::Document& header) {
  document_ = header;
  document_.pages.clear();
  return true;
}

bool DocumentSink::Add(const pr::Page& page) {
  // Stored as a copy, because WriteReportPages goes on to overwrite its page buffer.
  document_.pages.push_back(page);
  return true;
}

}  // namespace app::count
