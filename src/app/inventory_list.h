// What the two inventory list procedures share: the window, its list in
// five sort orders with a go-to entry for each, the thread's view, and the
// controller that opens the files, restores and saves the window's place
// under the procedure's name and closes with "&Close".
//
//   void STDBrowse() { RunInventoryList(kStandardList); }
//
// A procedure differs from the other only in what its ListKind says.
#pragma once

#include <memory>

namespace rt {
class Queue;
}

namespace kit {
class CellEditor;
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

}  // namespace app
