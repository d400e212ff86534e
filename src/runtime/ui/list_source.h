// Virtual lists: a list control whose rows are asked for instead of read
// from a queue.  The list asks only for the rows it shows, each time it
// redraws, on the thread that owns the window.
#pragma once

#include <functional>
#include <string>

namespace rt {

class ListSource {
 public:
  virtual ~ListSource() = default;
  virtual long RowCount() = 0;
  // Text of field `field` (the list format's field number) of row `row`,
  // both 1-based, as a canonical value that the column's picture formats.
  virtual std::string Cell(long row, int field) = 0;
  // False when nothing changed since the last redraw, so the list can keep
  // what it shows.
  virtual bool Changed() { return true; }
  // Colour of a cell's text; -1 the list's own.
  virtual long CellTextColor(long /*row*/, int /*field*/) { return -1; }
};

// The row function of PropListProc: row -1 answers the number of rows,
// row -2 the number of columns, row -3 whether the contents changed
// (non-zero text); row >= 1 the value of (row, column).
using ListProc = std::function<std::string(long row, int column)>;

// A ListSource that asks a row function.
class ListProcSource : public ListSource {
 public:
  explicit ListProcSource(ListProc proc) : proc_(std::move(proc)) {}
  long RowCount() override;
  std::string Cell(long row, int field) override { return proc_(row, field); }
  bool Changed() override;

 private:
  ListProc proc_;
};

}  // namespace rt
