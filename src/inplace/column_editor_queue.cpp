/*
 * Deletes the cell editors a queue owns, then empties it.
 */
#include "inplace/column_editor_queue.h"

namespace kit {

void DeleteCellEditor(CellEditor* editor) { delete editor; }

void FreeColumnEditors(ColumnEditorQueue& queue) {
  for (ColumnEditorEntry& e : queue) {
    // Without FREEUP the editor outlives its entry; a null CONTROL deletes nothing.
    if (e.FREEUP != 0) DeleteCellEditor(e.CONTROL);
    e.CONTROL = nullptr;
  }
  queue.clear();
}

}  // namespace kit
