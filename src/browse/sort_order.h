// The sort orders of a view cursor: each is built on a key of the primary
// file, with optional range limits and named filters.  The list keeps
// them in the order they were declared; its current entry is the active
// order.  A browse list stores larger entries (with its locator and reset
// fields), so the list makes its entries through NewEntry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/field_pair_list.h"
#include "runtime/data/any_ref.h"

namespace kit {

// How the range pairs of a sort order limit the records it shows.
enum LimitType : uint8_t {
  LimitNone = 0,
  LimitFixed = 1,       // leading components equal fixed values
  LimitFollowLast = 2,  // as fixed; the last value follows its watched field
  LimitRange = 3,       // fixed leading values, then a low/high range
  LimitFollowAll = 4,   // as fixed; every value follows its watched field
};

struct NamedFilter {
  std::string ID;  // at most 30 characters; the list is in descending ID order
  std::unique_ptr<std::string> FILTER;  // the filter text; the view's filter ANDs all of an order's filters
};

struct SortOrder {
  virtual ~SortOrder() = default;

  std::unique_ptr<std::vector<NamedFilter>> FILTER;  // made by the first DefineFilter
  rt::AnyRef FREEELEMENT;  // the key field that locators and thumbs work on
  uint8_t LIMITTYPE = LimitNone;  // how RANGELIST limits the records shown (LimitType)
  int MAINKEY = 0;  // the primary file's key number; 0 for an order without key
  std::unique_ptr<std::string> ORDER;  // the order text given to the view; null when empty
  std::unique_ptr<BufferedFieldPairList> RANGELIST;  // the range-limit pairs, in key component order
};

class SortOrderList {
 public:
  SortOrderList() = default;
  virtual ~SortOrderList() = default;
  SortOrderList(const SortOrderList&) = delete;
  SortOrderList& operator=(const SortOrderList&) = delete;

  // A blank entry of the kind this list holds.
  virtual std::unique_ptr<SortOrder> NewEntry() { return std::make_unique<SortOrder>(); }

  // Appends a blank entry and makes it current.
  SortOrder& Append();
  // 1-based; nullptr when there is no such entry.
  SortOrder* At(long n) const;
  SortOrder* Current() const { return At(pointer_); }
  bool Select(long n);  // false when there is no entry n
  long Records() const { return static_cast<long>(entries_.size()); }
  long Pointer() const { return pointer_; }  // 0 while empty
  void Free();

 private:
  std::vector<std::unique_ptr<SortOrder>> entries_;
  long pointer_ = 0;
};

}  // namespace kit
