/*
 * Runs the inventory list with a GuardedQuantityEditor in its quantity column, made afresh over
 * the rows of each run.
 */
#include "app/inventory_list.h"
#include "app/inventory_procedures.h"
#include "app/quantity_editor.h"

namespace app {

void BrowseForTheStupidUser() {
  static const ListKind kind{"BrowseForTheStupidUser", true, [](rt::Queue& rows) -> std::unique_ptr<kit::CellEditor> {
                               return std::make_unique<GuardedQuantityEditor>(rows);
                             }};
  RunInventoryList(kind);
}

}  // namespace app
