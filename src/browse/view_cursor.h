// ViewCursor: reads a runtime view in one of several sort orders.
//
//   ViewCursor c;
//   c.Setup(&view, relations, nullptr);     // claims the view's files
//   c.DeclareSortOrder(PID::PISKUKEY);      // order text "UPPER(PID:SKU)"
//   c.DefineFilter("PID:DEPARTMENT = 3");
//   c.ResetView();                          // order and filter pushed, at the start
//   while (c.ReadNext() == SevBenign) ...   // the primary's buffer holds each record
//   c.Shutdown();
//
// Each sort order turns into the view's order text and filter text: the
// filter joins the order's range limits with its named filters.  The
// cursor reaches files only through the access and relation objects that
// the thread's FileRegistry knows, and reports every failure through the
// primary file's access object, then goes on.
//
// The virtual operations are declared in the order of the class's
// operation table; BrowseList replaces some and continues after them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browse/sort_order.h"
#include "kit/severity.h"
#include "runtime/data/any_ref.h"

namespace rt {
class View;
}

namespace kit {

class FileAccess;
class RelationLinks;

struct SavedViewBuffer {
  uint16_t BUFF = 0;  // the saved record buffer's id
  FileAccess* FM = nullptr;  // the file access that holds it
};

inline constexpr const char* kStandardFilterId = "5 Standard";

class ViewCursor {
 public:
  ViewCursor() = default;
  virtual ~ViewCursor();
  ViewCursor(const ViewCursor&) = delete;
  ViewCursor& operator=(const ViewCursor&) = delete;

  virtual void Dispose();                              // 0
  virtual void AddToOrder(std::string_view text);      // 1: "*x" replaces the order
  virtual void RebuildFilter();                        // 2
  virtual void PushOrder();                            // 3
  virtual bool ApplyLimits();                          // 4: the filter was rebuilt
  virtual void CloseView();                            // 5
  virtual void CloseViewForced(bool force);            // 6
  virtual void ClearRecords();                         // 7
  virtual bool FreeComponentAscending();               // 8
  virtual std::string FreeComponentName();             // 9
  virtual uint8_t FreeComponentIndex();                // 10: 0 none
  virtual void Shutdown();                             // 11
  virtual Severity ReadNext();                         // 12
  virtual void OpenView();                             // 13
  virtual Severity ReadPrevious();                     // 14
  virtual Severity PrepareRecord(bool keepBuffers);    // 15
  virtual void ResetView(int components);              // 16
  virtual void ResetView();                            // 17: the start of the order
  virtual void RestoreFileBuffers();                   // 18
  virtual void SaveFileBuffers();                      // 19
  virtual void DefineFilter(std::string_view text);    // 20: id "5 Standard"
  virtual void DefineFilter(std::string_view text, std::string_view id);  // 21
  virtual void DefineOrder(std::string_view text);     // 22
  virtual bool SelectSortOrder(long n);                // 23: the active order changed
  virtual uint8_t AcceptRecord();                      // 24: 0 take, 1 stop, else skip

  // orders null: the cursor makes (and disposes of) its own list.
  void Setup(rt::View* view, RelationLinks* primary, SortOrderList* orders);
  // key 0: an order without key.  Answers the number of sort orders.
  long DeclareSortOrder(int key);
  bool IsFieldAscending(const rt::AnyRef& field);
  void ClaimFiles();
  void ReleaseFiles();

  // Range limits of the active order.  Pairs go in key component order; a
  // LimitRange ends with the low and the high pair of its range component.
  // left is the watched field, right the value filters and new records use.
  void SetLimitType(uint8_t type);
  void AddRangePair(const rt::AnyRef& left, const rt::AnyRef& right);

  // The active sort order, or nullptr before the first is declared.
  SortOrder* ActiveOrder() const;
  FileAccess* PrimaryFile() const;

  // Fields, in declaration order.
  uint8_t DISPOSEORDER = 0;  // 1: Setup made ORDER itself, and Dispose frees it
  uint8_t OPENED = 0;  // 1: this cursor opened VIEW (and closes it)
  SortOrderList* ORDER = nullptr;  // the sort orders; the current entry is the active one
  uint16_t PAGESAHEAD = 0;  // pages the view reads ahead (0 after Setup)
  uint16_t PAGESBEHIND = 0;  // pages the view keeps behind (2 after Setup)
  uint16_t PAGESIZE = 0;  // records per page of the view (20 after Setup)
  RelationLinks* PRIMARY = nullptr;  // the primary file's relation object; its ME is the primary FileAccess
  uint16_t TIMEOUT = 0;  // the view's buffer time-out (60 after Setup)
  rt::View* VIEW = nullptr;  // the runtime view read
  // record buffers SaveFileBuffers saved, one per view file
  std::unique_ptr<std::vector<SavedViewBuffer>> SAVEDBUFFERS;
  uint8_t INITED = 0;  // 1: Setup has run
  uint8_t KILLED = 0;  // 1: Shutdown has run
  uint8_t USED = 0;  // 1: ClaimFiles ran and ReleaseFiles has not

 private:
  Severity Read(bool forward);
  int ViewFileCount() const;
  std::string ValueText(size_t pair, const std::string& name) const;
  std::unique_ptr<SortOrderList> ownOrder_;
};

}  // namespace kit
