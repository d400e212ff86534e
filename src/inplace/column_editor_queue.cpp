#include "inplace/column_editor_queue.h"

namespace kit {

void FreeColumnEditors(ColumnEditorQueue& queue) {
  for (ColumnEditorEntry& e : queue) {
    if (e.FREEUP == 1) delete e.CONTROL;
    e.CONTROL = nullptr;
  }
  queue.clear();
}

}  // namespace kit
