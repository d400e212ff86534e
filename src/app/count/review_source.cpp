/*
 * Counts the rows of the chosen kind in one walk, then answers list cells from a cached block.
 * Load must run first, since it sets the filter, the row count and the marks that Row seeks by.
 * Cell and RowOf both go through Row, which may replace the block, so a pointer it returned lasts
 * only until the next Load or a call that fetches another block.
 */
#include "app/count/review_source.h"

namespace app::count {

bool ReviewSource::Load(ReviewLines lines, const Tolerances& tolerances) {
  lines_ = lines;
  tolerances_ = tolerances;
  marks_.clear();
  block_.clear();
  blockStart_ = 0;
  count_ = 0;
  totals_ = ReviewTotals{};
  error_.clear();
  changed_ = true;
  ReviewReader all(ReviewLines::All, tolerances);
  ReviewRow row;
  int32_t before = 0;
  while (all.Next(row)) {
    totals_.Add(row);
    if (!Wanted(lines, row)) continue;
    // Runs at counts 0, 64, 128 and so on, before `before` moves on, so a mark is the sort number
    // of the last row of the previous block, 0 for the first.
    if (count_ % kMarkEvery == 0) marks_.push_back(before);
    before = row.sortNumber;
    ++count_;
  }
  if (!all.Error().empty()) {
    error_ = all.Error();
    count_ = 0;
    marks_.clear();
    return false;
  }
  return true;
}

const ReviewRow* ReviewSource::Row(long row) {
  if (row < 1 || row > count_) return nullptr;
  if (blockStart_ == 0 || row < blockStart_ || row >= blockStart_ + static_cast<long>(block_.size())) {
    // Row 130 gives m = 129 / 64 = 2: the reader starts after marks_[2], the sort number of row
    // 128, and the block begins at row 129.
    const long m = (row - 1) / kMarkEvery;
    ReviewReader reader(lines_, tolerances_);
    reader.Seek(marks_[static_cast<size_t>(m)]);
    block_.clear();
    countedByOfBlock_.clear();
    blockStart_ = m * kMarkEvery + 1;
    ReviewRow r;
    while (static_cast<long>(block_.size()) < kMarkEvery && reader.Next(r)) {
      block_.push_back(r);
      countedByOfBlock_.push_back(countedBy_ && r.status != ReviewState::NotCounted ? countedBy_(r.sortNumber) : "");
    }
    if (row >= blockStart_ + static_cast<long>(block_.size())) {
      // The lines changed under the window; it shows what it can until the
      // change reloads it.
      blockStart_ = 0;
      return nullptr;
    }
  }
  return &block_[static_cast<size_t>(row - blockStart_)];
}

long ReviewSource::RowOf(int32_t sortNumber) {
  // Lines come in sort-number order, so the mark before it says the block.
  long m = 0;
  while (m + 1 < static_cast<long>(marks_.size()) && marks_[static_cast<size_t>(m + 1)] < sortNumber) ++m;
  for (long row = m * kMarkEvery + 1; row <= count_ && row <= (m + 1) * kMarkEvery; ++row) {
    const ReviewRow* r = Row(row);
    if (r == nullptr || r->sortNumber > sortNumber) break;
    if (r->sortNumber == sortNumber) return row;
  }
  return 0;
}

std::string ReviewSource::Cell(long row, int field) {
  const ReviewRow* r = Row(row);
  if (r == nullptr) return {};
  switch (field) {
    case kReviewSku: return r->sku;
    case kReviewDescription: return r->description;
    case kReviewOld: return r->oldOnHand.ToFixed(2);
    case kReviewNew: return r->newOnHand.ToFixed(2);
    case kReviewDifference: return r->difference.ToFixed(2);
    case kReviewValue: return r->value.ToFixed(2);
    case kReviewStatus: return ReviewStateName(r->status);
    // Row above has just made sure that the block holds this row, so both vectors take the same
    // index.
    case kReviewCountedBy: return countedByOfBlock_[static_cast<size_t>(row - blockStart_)];
  }
  return {};
}

bool ReviewSource::Changed() {
  const bool c = changed_;
  changed_ = false;
  return c;
}

}  // namespace app::count
