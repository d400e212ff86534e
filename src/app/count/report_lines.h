// The lines of the count's variance report, in department order and by SKU
// within a department, each department closed by its subtotal and the
// whole by the grand total.
//
//   ReportReader r(ReportLines::Differences);   // the thread's PIDetail, open
//   ReportRow row;
//   while (r.Next(row)) ...
//   if (!r.Error().empty()) ...                  // stopped by a read error
//
// Difference is New On Hand minus Old On Hand; Value is Difference times
// Cost, exact, rounded half away from zero to cents; subtotals and the
// grand total add the rounded values, so a printed column adds up.
//
// Memory stays flat whatever the file's size: the file is walked in the
// order of its department key, one department at a time, and a department
// is sorted by SKU in memory only up to kSortInMemory lines; a larger one is
// read by the SKU key with a filter on the department instead.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/data/decimal.h"

namespace rt {
class View;
}

namespace app::count {

enum class ReportLines { Differences, Uncounted, All };

// "differences", "uncounted", "all"; false for anything else.
bool ParseReportLines(const std::string& text, ReportLines* out);

struct ReportRow {
  enum class Kind { Line, Subtotal, Total };
  Kind kind = Kind::Line;
  int department = 0;
  std::string sku;           // trailing blanks dropped
  std::string description;   // for a subtotal "Department 30 total", for the total "Grand total"
  rt::Decimal oldOnHand, newOnHand, difference;
  rt::Decimal cost;          // lines only
  rt::Decimal value;
};

// The texts the report shows for a row's numbers: quantities and values at
// two places, cost at three; blank where a row has no such number.
struct ReportCells {
  std::string department, sku, description, oldOnHand, newOnHand, difference, cost, value;
};
ReportCells CellsOf(const ReportRow& row);

// Where the reader stands: enough to read on from there later (a window
// keeps one now and then instead of the rows themselves).
struct ReportMark {
  bool started = false;      // false: before the first department
  bool done = false;         // past the grand total
  int department = 0;        // the department being read
  int64_t index = 0;         // lines of it already given
  bool subtotalGiven = false;
  rt::Decimal deptOld, deptNew, deptDiff, deptValue;
  rt::Decimal totalOld, totalNew, totalDiff, totalValue;
  int64_t shownInDept = 0;
};

class ReportReader {
 public:
  static constexpr int64_t kSortInMemory = 100000;

  // sortInMemory: the largest department sorted here (tests make it small).
  explicit ReportReader(ReportLines lines, int64_t sortInMemory = kSortInMemory);
  ~ReportReader();
  ReportReader(const ReportReader&) = delete;
  ReportReader& operator=(const ReportReader&) = delete;

  bool Next(ReportRow& row);
  const std::string& Error() const { return error_; }

  const ReportMark& Here() const { return mark_; }
  // Reads on from a mark this reader (or one with the same lines) gave.
  void Seek(const ReportMark& mark);

 private:
  // A line as read, its texts kept in text_ (a department's lines are
  // held by the hundred thousand: no line owns memory of its own).
  struct Line {
    uint32_t text = 0;  // where its SKU starts in text_, its description after it
    uint8_t skuSize = 0, descriptionSize = 0;
    bool scanned = false;
    rt::Decimal oldOnHand, newOnHand, cost;
  };
  // The SKU as its key orders it, and the line's place in group_: sorted
  // alone, these move 24 bytes a step and compare without reaching into
  // the lines.
  struct SortKey {
    uint64_t high, low;  // the key's 16 bytes, big end first
    uint32_t line;
  };
  static constexpr size_t kAhead = 8;  // lines asked for ahead of their turn
  bool Wanted(const Line& line) const;
  // The line in the record buffer, its texts appended to text_.
  Line FromBuffer();
  // Loads the department at or after `from` (its lines, or the way to read
  // them); false when no department is left or on an error.
  bool LoadDepartment(int from, bool after);
  // The next line of the loaded department; nullptr at its end or on an
  // error.  Valid until the next call.
  const Line* NextLine();
  bool Fail(const std::string& what);

  ReportLines lines_;
  int64_t sortInMemory_;
  std::unique_ptr<rt::View> byDepartment_;
  std::unique_ptr<rt::View> bySku_;  // a department too large to sort here
  std::vector<Line> group_;          // the loaded department, as read
  std::string text_;                 // the texts of group_ (or of current_)
  std::vector<SortKey> order_;       // group_ in the report's order
  bool large_ = false;
  int64_t skuRead_ = 0;              // lines of a large department read so far
  Line current_;                     // the line of a large department read last
  bool loaded_ = false;
  ReportMark mark_;
  std::string error_;
};

}  // namespace app::count
