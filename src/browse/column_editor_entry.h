// The column editors a browse list hands to its in-place editor: one entry
// per list column that has one.  The editor classes live in the in-place
// editing layer above this one; the list only keeps and frees them.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/severity.h"

namespace kit {

class BrowseInPlaceEditor;
class BrowseList;
class CellEditor;

struct ColumnEditorEntry {
  int32_t FIELD = 0;            // the display queue field the column shows
  uint8_t FREEUP = 0;           // the editor is freed with the list
  CellEditor* CONTROL = nullptr;  // none: the column is not editable
  int32_t COLUMN = 0;  // the list column this entry serves
};

using ColumnEditorQueue = std::vector<ColumnEditorEntry>;

// How a browse list frees the editors it owns: the layer that defines the
// editor classes fills this in when it gives the list an editor it made.
struct EditorFreeing {
  void (*inPlaceEditor)(BrowseInPlaceEditor*) = nullptr;
  void (*cellEditor)(CellEditor*) = nullptr;
};

// How a browse list reaches the in-place editor that edits its rows: the
// layer that defines the editor class fills this in when the list is given
// an editor (AttachInPlaceEditor there).  A list without it cannot edit in
// place, and its edits answer cancelled.
struct InPlaceEditing {
  BrowseInPlaceEditor* (*make)() = nullptr;  // a new editor, for the list to free
  void (*bind)(BrowseInPlaceEditor& editor, BrowseList& list) = nullptr;
  uint8_t (*editRow)(BrowseInPlaceEditor& editor, uint8_t request) = nullptr;  // -> response
  Severity (*addColumnEditor)(BrowseInPlaceEditor& editor, CellEditor* cell, int32_t field,
                              uint8_t freeOnShutdown) = nullptr;
};

}  // namespace kit
