// InPlaceEditor: edits the highlighted row of a list where it stands.
//
// For the duration of one row edit it runs a nested event loop of its own
// over the list's window, places one cell editor over the current column
// and moves between the columns as the editors report Tab, Shift+Tab,
// Enter, Esc, Up and Down, as the user clicks into the row, or as the focus
// leaves the editors.  Columns without an editor, or of zero width, are
// skipped; columns without an editor show in grey while the row is edited.
//
//   editor.EQ = &list.editors;          // bound by the owner before each edit
//   editor.FIELDS = &list.fields;       // pair n: (record field, row field) of column n
//   editor.LISTCONTROL = listControl;
//   editor.ENTER = &enterFlags; ...     // action flags, see edit_actions.h
//   editor.AddColumnEditor(&qtyEditor, qtyField, 0);
//   uint8_t response = editor.EditRow(kit::ReqChange);
//
// The editors bind the row's fields in the list's queue buffer, so the
// owner puts the row to edit into that buffer first.  What a finished row
// means (written, thrown away, first confirmed) is the owner's: this class
// only validates the columns and chooses the finishing mode; a subclass
// extends FinishEdit to save or discard and sets AGAIN to 0 there, which
// ends the loop.  Action flags with ActionFlagNextRow leave NavNext or
// NavPrevious in VCRREQUEST for the owner to act on.
//
// An event that ends the row by focus loss (a click on another control, a
// close request) is posted again once the editor has shut down, so it still
// reaches its control; when the row stays in edit instead, it is dropped,
// so that a refused confirmation does not act on the click later.
#pragma once

#include <cstdint>

#include "inplace/column_editor_queue.h"
#include "inplace/edit_actions.h"
#include "window/window_controller.h"

namespace kit {

class FieldPairList;

class InPlaceEditor : public WindowController {
 public:
  // Edits the highlighted row for ReqInsert, ReqChange or ReqDelete and
  // answers the response.  Every call is a new life of the controller;
  // a call while a row is in edit answers RespCancelled at once.
  uint8_t EditRow(uint8_t request);

  // Registers the editor (none: the column must not be edited) of the
  // column that shows queue field `field`; with freeOnShutdown the queue's
  // owner frees it.  SevProgram when no queue is bound (an editor handed
  // over with freeOnShutdown is then freed at once).
  Severity AddColumnEditor(CellEditor* editor, int32_t field, uint8_t freeOnShutdown);

  // Slots of WindowController.  Setup runs the base Setup unless a
  // subclass already did, then creates and places the editors; it answers
  // SevProgram when EQ, FIELDS or LISTCONTROL is not bound.
  Severity Setup() override;             // 1
  Severity Shutdown() override;          // 2
  void Refresh(uint8_t force) override;  // 7: keeps what is typed into the cell
  Severity HandleEvent() override;       // 16
  Severity HandleFieldEvent() override;  // 17
  Severity HandleNewSelection() override;  // 18: a click into another column

  // Own virtual operations, in slot order.
  virtual void DetachColumnEditor();           // 30
  virtual void CreateColumnEditors();          // 31
  virtual uint8_t ColumnIsEditable();          // 32: of COLUMN
  virtual void AttachColumnEditor();           // 33
  // 1 when every column passed; otherwise 0 with the editor on the first
  // column that failed (a required column left blank, or an editor that
  // refused its value) and the row kept in edit.  Hidden (zero-width)
  // columns are not taken back: the user never saw them.
  virtual uint8_t AcceptAllColumns();          // 34
  virtual void ApplyAction(uint8_t action);    // 35
  virtual void FinishEdit(uint8_t how);        // 36: a FinishMode
  virtual void HandleFocusLoss();              // 37

  // Fields, in declaration order.
  uint8_t AGAIN = 0;               // 1 while the row edit goes on
  uint8_t* ARROW = nullptr;        // action flags of Up and Down
  int32_t COLUMN = 0;              // current list column, from 1
  uint8_t* ENTER = nullptr;  // action flags of Enter
  ColumnEditorQueue* EQ = nullptr;  // the column editors, one entry per list column
  FieldPairList* FIELDS = nullptr; // right sides: the row's fields
  uint8_t* FOCUSLOSS = nullptr;  // action flags of the focus leaving the editors
  uint8_t INSERT = 0;              // where a new row goes (0 after, 9 before, 10 at the end)
  int32_t LISTCONTROL = 0;  // the list control edited in
  uint8_t LASTCOLUMN = 0;          // column whose editor is placed; 0 none
  int32_t REPOST = 0;              // event to post again at shutdown; 0 none
  int32_t REPOSTFIELD = 0;  // the control REPOST goes to
  uint8_t REQ = 0;                 // the request being edited
  uint8_t SEEKFORWARD = 0;         // direction of the next column search: 1 forward, 0 back
  uint8_t* TAB = nullptr;  // action flags of Tab
  uint8_t MOUSELEFTINDEX = 0;      // alert slot that held KeyMouseLeft; 0 none
  uint8_t WASPRIMED = 0;           // preparing a new row put values into it

 protected:
  // Moves COLUMN to the nearest editable column, in the SEEKFORWARD
  // direction first; false (COLUMN as it was) when no column is editable.
  bool SeekEditableColumn();
  // The entry of a list column, or of none.
  ColumnEditorEntry* EntryOfColumn(int32_t column);

 private:
  bool ListColumnExists(int32_t column);
};

}  // namespace kit
