// How a browse list, which cannot see the editor classes, makes, binds,
// runs and frees its in-place editor: the table it is given here.
#include "browse/browse_list.h"
#include "inplace/browse_in_place_editor.h"
#include "inplace/column_editor_queue.h"
#include "window/window_controller.h"

namespace kit {

namespace {

BrowseInPlaceEditor* MakeEditor() { return new BrowseInPlaceEditor; }

void FreeEditor(BrowseInPlaceEditor* editor) { delete editor; }

// The editor takes the list's action flags by reference, so later changes
// of the list's flags count; DELETEACTION is a copy.
void Bind(BrowseInPlaceEditor& e, BrowseList& list) {
  e.ARROW = &list.ARROWACTION;
  e.DELETEACTION = list.DELETEACTION;
  e.BC = &list;
  e.ENTER = &list.ENTERACTION;
  e.EQ = list.EDITLIST.get();
  e.ERRORS = list.WINDOW != nullptr ? list.WINDOW->ERRORS : nullptr;
  e.FIELDS = list.FIELDS.get();
  e.FOCUSLOSS = &list.FOCUSLOSSACTION;
  e.LISTCONTROL = list.ILC != nullptr ? static_cast<int32_t>(list.ILC->Control()) : 0;
  e.TAB = &list.TABACTION;
  e.VCRREQUEST = list.WINDOW != nullptr ? list.WINDOW->VCRREQUEST : nullptr;
}

uint8_t EditRow(BrowseInPlaceEditor& e, uint8_t request) { return e.EditRow(request); }

Severity AddColumnEditor(BrowseInPlaceEditor& e, CellEditor* cell, int32_t field, uint8_t freeOnShutdown) {
  return e.AddColumnEditor(cell, field, freeOnShutdown);
}

constexpr InPlaceEditing kEditing{&MakeEditor, &Bind, &EditRow, &AddColumnEditor};

}  // namespace

void AttachInPlaceEditor(BrowseList& list, BrowseInPlaceEditor* editor) {
  list.EDITING = &kEditing;
  list.EDITORFREEING.inPlaceEditor = &FreeEditor;
  list.EDITORFREEING.cellEditor = &DeleteCellEditor;
  if (editor == nullptr || editor == list.EIP) return;
  if (list.FREEEIP != 0 && list.EIP != nullptr) FreeEditor(list.EIP);
  list.EIP = editor;
  list.FREEEIP = 0;
}

}  // namespace kit
