/*
 * Runs the shared inventory list under the name STDBrowse, with a plain QuantityEditor built over
 * its rows.
 */
#include "app/inventory_list.h"
#include "app/inventory_procedures.h"
#include "app/quantity_editor.h"

namespace app {

void STDBrowse() {
  static const ListKind kind{
      "STDBrowse", false,
      [](rt::Queue& rows) -> std::unique_ptr<kit::CellEditor> { return std::make_unique<QuantityEditor>(rows); }};
  RunInventoryList(kind);
}

}  // namespace app
