// The rows of the review window's list, asked for by row number.
//
// One walk over the lines at each load counts the rows of the tab, keeps
// the sort number before every kMarkEvery-th row and adds up the totals
// of the whole count; a row is then read from the mark before it, a block
// at a time.  So the window holds the marks and one block, never the lines.
#pragma once

#include <string>
#include <vector>

#include "app/count/review_lines.h"
#include "runtime/ui/list_source.h"

namespace app::count {

// List fields, in the order of the window's list format.
enum ReviewField : int {
  kReviewSku = 1, kReviewDescription, kReviewOld, kReviewNew, kReviewDifference, kReviewValue, kReviewStatus,
  kReviewCountedBy
};

// The station and user of a line's last count, "" when unknown.
using CountedByLookup = std::string (*)(int32_t sortNumber);

class ReviewSource : public rt::ListSource {
 public:
  static constexpr long kMarkEvery = 64;

  explicit ReviewSource(CountedByLookup countedBy = nullptr) : countedBy_(countedBy) {}

  // Reads the thread's PIDetail (open); false with Error() set.
  bool Load(ReviewLines lines, const Tolerances& tolerances);
  ReviewLines Lines() const { return lines_; }
  const ReviewTotals& Totals() const { return totals_; }
  const std::string& Error() const { return error_; }
  const ReviewRow* Row(long row);  // 1-based; nullptr outside
  // The row showing line `sortNumber`, or 0.
  long RowOf(int32_t sortNumber);

  long RowCount() override { return count_; }
  std::string Cell(long row, int field) override;
  bool Changed() override;

 private:
  ReviewLines lines_ = ReviewLines::Outside;
  Tolerances tolerances_;
  CountedByLookup countedBy_;
  std::vector<int32_t> marks_;  // the sort number before each block
  long count_ = 0;
  long blockStart_ = 0;  // row number of block_[0]; 0 none
  std::vector<ReviewRow> block_;
  std::vector<std::string> countedByOfBlock_;
  ReviewTotals totals_;
  bool changed_ = true;
  std::string error_;
};

}  // namespace app::count
