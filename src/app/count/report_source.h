// The rows of the report window's list, asked for by row number.
//
// One pass at the start counts the rows and keeps a ReportMark every
// kMarkEvery rows; a row is then read from the mark before it, a block at
// a time.  So the window holds the marks (one per kMarkEvery rows) and one
// block, never the report.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/count/report_lines.h"
#include "runtime/ui/list_source.h"

namespace app::count {

// List fields, in the order of the window's list format.
enum ReportField : int { kFieldSku = 1, kFieldDescription, kFieldOld, kFieldNew, kFieldDifference, kFieldCost, kFieldValue };

class ReportSource : public rt::ListSource {
 public:
  static constexpr long kMarkEvery = 64;

  // Reads the thread's PIDetail (open) for lines; false with Error() set
  // when a read failed.
  bool Load(ReportLines lines);
  ReportLines Lines() const { return lines_; }
  const std::string& Error() const { return error_; }
  const ReportRow* Row(long row);  // 1-based; nullptr outside

  long RowCount() override { return count_; }
  std::string Cell(long row, int field) override;
  bool Changed() override;

 private:
  ReportLines lines_ = ReportLines::Differences;
  std::unique_ptr<ReportReader> reader_;
  std::vector<ReportMark> marks_;
  long count_ = 0;
  long blockStart_ = 0;  // row number of block_[0]; 0 none
  std::vector<ReportRow> block_;
  bool changed_ = true;
  std::string error_;
};

}  // namespace app::count
