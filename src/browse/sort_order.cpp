/*
 * Keeps pointer_ at 0 for an empty list and otherwise on a valid 1-based entry: Append moves it to
 * the new entry, and a refused Select leaves it alone.
 */
#include "browse/sort_order.h"

namespace kit {

SortOrder& SortOrderList::Append() {
  entries_.push_back(NewEntry());
  pointer_ = Records();
  return *entries_.back();
}

SortOrder* SortOrderList::At(long n) const {
  if (n < 1 || n > Records()) return nullptr;
  return entries_[static_cast<size_t>(n - 1)].get();
}

bool SortOrderList::Select(long n) {
  if (n < 1 || n > Records()) return false;
  pointer_ = n;
  return true;
}

void SortOrderList::Free() {
  entries_.clear();
  pointer_ = 0;
}

}  // namespace kit
