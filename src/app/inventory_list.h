// What the two inventory list procedures share: the window, its list in
// five sort orders with a go-to entry for each, the thread's view, and the
// controller that opens the files, restores and saves the window's place
// under the procedure's name and closes with "&Close".
//
//   void STDBrowse() { RunInventoryList(kStandardList); }
//
// A procedure differs from the other only in what its ListKind says.
#pragma once

#include <cstdint>
#include <memory>

#include "browse/browse_list.h"

namespace rt {
class Queue;
class View;
}

namespace kit {
class CellEditor;
class IncrementalListLocator;
}

namespace app {

struct ListKind {
  const char* name;  // the procedure's name and its settings section
  // The list's highlight bar shows only while the list has the focus.
  bool barOnlyWhenFocused = false;
  // Makes the editor of the quantity column over the display queue;
  // nullptr leaves the column without one.
  std::unique_ptr<kit::CellEditor> (*quantityEditor)(rt::Queue& rows) = nullptr;
};

// Runs one list window to its end on the calling thread and leaves the
// controller's response in ThreadResponse.
void RunInventoryList(const ListKind& kind);

// The pieces other lists over the same window share (the count lines
// list): the list's sorting by tab and its note of the highlighted line;
// the thread's view for a procedure, prepared on first use and closed when
// the thread ends; the five sort orders with their locators
// (kInventorySortCount of them, in definition order); and the column
// bindings.

// A list of the inventory window: the chosen tab picks the sort order,
// and the count history's "This Line" follows the highlighted row (its
// SKU, read from the display queue Q, set once the window is open).
class InventoryBrowseList : public kit::BrowseList {
 public:
  void ReapplySort(uint8_t force) override;
  void LoadPage(uint8_t mode) override;
  void HandleNewSelection() override;

  rt::Queue* Q = nullptr;

 private:
  void NoteHighlight();
};

inline constexpr int kInventorySortCount = 5;
rt::View& InventoryView(const char* procedure);
void DefineInventorySorts(kit::BrowseList& list, kit::IncrementalListLocator* locators);
// Blind counting: Old On Hand's column is bound to a stand-in that stays
// zero (OldOnHandStandIn), so no row of the list holds the value and no
// save writes it.
void BindInventoryColumns(kit::BrowseList& list, rt::Queue& rows, bool blind = false);

}  // namespace app
