// The column editor queue (ColumnEditorEntry, in the browse layer below,
// which keeps it for its list): which cell editor edits which column.  The
// in-place editor orders it by FIELD while editors are added and by COLUMN
// during an edit.  What the list may not do itself, for want of the editor
// classes, is free the editors it owns; these do it.
#pragma once

#include "browse/column_editor_entry.h"
#include "inplace/cell_editor.h"

namespace kit {

// Frees one cell editor; for the list's EditorFreeing.
void DeleteCellEditor(CellEditor* editor);

// Frees the editors whose entries own them (FREEUP) and empties the queue;
// for an owner that keeps a queue of its own.
void FreeColumnEditors(ColumnEditorQueue& queue);

}  // namespace kit
