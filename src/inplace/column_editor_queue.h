// The column editor queue: which cell editor edits which column of a list.
// Its owner (the list) keeps it between edits; the in-place editor orders
// it by FIELD while editors are added and by COLUMN during an edit.
#pragma once

#include <cstdint>
#include <vector>

#include "inplace/cell_editor.h"

namespace kit {

struct ColumnEditorEntry {
  int32_t FIELD = 0;              // the queue field the column shows
  uint8_t FREEUP = 0;             // 1: the queue's owner frees CONTROL
  CellEditor* CONTROL = nullptr;  // none: the column is not editable
  int32_t COLUMN = 0;             // the list column
};

using ColumnEditorQueue = std::vector<ColumnEditorEntry>;

// Frees the editors whose entries own them and empties the queue; for the
// owner's Shutdown.
void FreeColumnEditors(ColumnEditorQueue& queue);

}  // namespace kit
