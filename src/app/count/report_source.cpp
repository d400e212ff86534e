/*
 * Answers requests for a row by seeking the reader to the mark before it and reading a block of up
 * to 64 rows, so further requests within that block read nothing. Load has to run first, as it
 * makes the reader, the marks and the count that Row relies on.
 */
#include "app/count/report_source.h"

namespace app::count {

bool ReportSource::Load(ReportLines lines) {
  lines_ = lines;
  marks_.clear();
  block_.clear();
  blockStart_ = 0;
  count_ = 0;
  error_.clear();
  changed_ = true;
  reader_ = std::make_unique<ReportReader>(lines);
  ReportRow row;
  for (;;) {
    // Taken before the row is read, so marks_[m] stands in front of row m * 64 + 1; 130 rows give
    // marks at 0, 64 and 128.
    if (count_ % kMarkEvery == 0) marks_.push_back(reader_->Here());
    if (!reader_->Next(row)) break;
    ++count_;
  }
  if (!reader_->Error().empty()) {
    error_ = reader_->Error();
    count_ = 0;
    marks_.clear();
    return false;
  }
  return true;
}

// The pointer is into block_: a call for a row outside the block, or a new Load, invalidates it.
const ReportRow* ReportSource::Row(long row) {
  if (row < 1 || row > count_) return nullptr;
  if (blockStart_ == 0 || row < blockStart_ || row >= blockStart_ + static_cast<long>(block_.size())) {
    // Row 64 gives m = 0 and row 65 gives m = 1; row 130 gives m = 2, a block starting at 129, and
    // is block_[1].
    long m = (row - 1) / kMarkEvery;
    reader_->Seek(marks_[static_cast<size_t>(m)]);
    block_.clear();
    blockStart_ = m * kMarkEvery + 1;
    ReportRow r;
    while (static_cast<long>(block_.size()) < kMarkEvery && reader_->Next(r)) block_.push_back(r);
    if (row >= blockStart_ + static_cast<long>(block_.size())) {
      // The file changed under the window; it shows what it can.
      blockStart_ = 0;
      return nullptr;
    }
  }
  return &block_[static_cast<size_t>(row - blockStart_)];
}

std::string ReportSource::Cell(long row, int field) {
  const ReportRow* r = Row(row);
  if (r == nullptr) return {};
  ReportCells c = CellsOf(*r);
  switch (field) {
    case kFieldSku: return c.sku;
    case kFieldDescription: return c.description;
    case kFieldOld: return c.oldOnHand;
    case kFieldNew: return c.newOnHand;
    case kFieldDifference: return c.difference;
    case kFieldCost: return c.cost;
    case kFieldValue: return c.value;
  }
  return {};
}

bool ReportSource::Changed() {
  // Reading the flag clears it, so a Load is reported once.
  bool c = changed_;
  changed_ = false;
  return c;
}

}  // namespace app::count
