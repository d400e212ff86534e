// Starting and ending a row edit of a browse list, and the events of its
// loop that concern the list.  Finishing the row (confirming and writing)
// is in browse_in_place_finish.cpp, the list's binding in
// browse_in_place_binding.cpp.
#include "inplace/browse_in_place_editor.h"

#include <cstdlib>
#include <string>

#include "browse/browse_list.h"
#include "browse/list_alert_slots.h"
#include "data/field_pair_list.h"
#include "data/relation_links.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"

namespace kit {

Severity BrowseInPlaceEditor::Setup() {
  if (!CL) {
    Severity r = WindowController::Setup();
    if (r != SevBenign) return r;
  }
  if (BC == nullptr || BC->LISTQUEUE == nullptr || BC->ILC == nullptr || BC->FIELDS == nullptr ||
      EQ == nullptr || FIELDS == nullptr || LISTCONTROL == 0) {
    return SevProgram;
  }
  BROWSEQUEUE& rows = *BC->LISTQUEUE;
  BC->CURRENTCHOICE = static_cast<int32_t>(BC->ILC->SelectedRow());
  switch (REQ) {
    case ReqInsert:
      if (!OpenNewRow()) return SevFatal;
      break;
    case ReqDelete:
      DeleteRecord();
      return SevFatal;
    case ReqChange:
      // Nothing to change on an empty page, or without a highlighted row.
      if (BC->CURRENTCHOICE < 1 || BC->CURRENTCHOICE > rows.Count()) return SevFatal;
      StartChange();
      break;
    default:
      return SevProgram;  // a view or a selection has nothing to edit
  }
  rows.ReadAt(BC->CURRENTCHOICE);
  rt::SetProp(LISTCONTROL, rt::PropAlert, 0L, SlotDoubleClick);
  return InPlaceEditor::Setup();
}

bool BrowseInPlaceEditor::OpenNewRow() {
  BROWSEQUEUE& rows = *BC->LISTQUEUE;
  const bool hadRows = rows.Count() > 0;
  if (hadRows && INSERT == kInsertAtEnd) BC->ScrollToEnd(rt::EventScrollBottom);
  if (BC->PrepareRecord(false) != SevBenign) return false;
  if (BC->PRIMARY) BC->PRIMARY->RememberLinks();
  int32_t& choice = BC->CURRENTCHOICE;
  if (hadRows) {
    const int32_t count = static_cast<int32_t>(rows.Count());
    if (choice < 1 || choice > count) choice = count;
    const bool atLast = choice == count;
    if (INSERT != kInsertBefore) ++choice;
    if (count >= BC->LASTITEMS) {
      // The new row takes the place of a row at the far side of the page.
      if (atLast) {
        rows.ReadAt(1);
        rows.Remove();
        --choice;
      } else {
        rows.ReadAt(rows.Count());
        rows.Remove();
      }
    }
  } else {
    choice = 1;
  }
  BC->FIELDS->BlankRight();
  WASPRIMED = BC->FIELDS->LeftEqualsRight() ? 0 : 1;
  BC->CopyRecordToRow();
  // The record is not in the view yet; the row has no position to read from.
  rows.SetRowPosition("");
  rows.InsertAt(choice);
  rt::Display(LISTCONTROL);
  rt::Select(LISTCONTROL, choice);
  COLUMN = 1;
  return true;
}

void BrowseInPlaceEditor::DeleteRecord() {
  Severity r = SevCancel;
  if (DELETEACTION != RowDeleteAction::Nothing && BC->PRIMARY != nullptr && BC->LISTQUEUE->Count() > 0) {
    r = BC->PRIMARY->DeleteWithChildren(DELETEACTION == RowDeleteAction::Asks);
  }
  RESPONSE = r == SevBenign ? RespCompleted : RespCancelled;
  // The list removes the row in its buffer once the record is gone.
  BC->LISTQUEUE->ReadAt(BC->CURRENTCHOICE);
}

// The view may stand elsewhere after a re-read by positioning, so the row
// keeps its own position.
void BrowseInPlaceEditor::RowFromRecord() {
  BROWSEQUEUE& rows = *BC->LISTQUEUE;
  rows.ReadAt(BC->CURRENTCHOICE);
  const std::string position = rows.GetRowPosition();
  BC->CopyRecordToRow();
  rows.SetRowPosition(position);
  rows.Rewrite();
}

void BrowseInPlaceEditor::StartChange() {
  RowFromRecord();  // the record just re-read
  if (BC->PRIMARY) BC->PRIMARY->RememberLinks();
  // A change is never primed: only what the user types can make it differ.
  WASPRIMED = 0;
  if (rt::KeyCode() == rt::KeyDoubleClick) {
    COLUMN = static_cast<int32_t>(std::strtol(rt::GetProp(LISTCONTROL, rt::PropMouseDownColumn).c_str(), nullptr, 10));
  }
}

void BrowseInPlaceEditor::DetachColumnEditor() {
  if (LASTCOLUMN != 0 && BC != nullptr && BC->LISTQUEUE != nullptr) {
    // Only the placed editor holds typed text.  Other controls of the
    // window (go-to entries bound to the record) must not write into the
    // record buffer in the middle of an edit.
    if (ColumnEditorEntry* e = EntryOfColumn(LASTCOLUMN); e != nullptr && e->CONTROL != nullptr && e->CONTROL->FEQ != 0) {
      rt::Update(e->CONTROL->FEQ);
    }
    BC->LISTQUEUE->Rewrite();
  }
  InPlaceEditor::DetachColumnEditor();
}

Severity BrowseInPlaceEditor::HandleNewSelection() {
  if (rt::Field() != LISTCONTROL || BC == nullptr || BC->ILC == nullptr) return SevBenign;
  // The runtime keeps the edited row highlighted while an editor is placed
  // over it, so a click tells its row by where the mouse went down.
  int32_t chosen = static_cast<int32_t>(BC->ILC->SelectedRow());
  if (rt::KeyCode() == rt::KeyMouseLeft) {
    const long row = std::strtol(rt::GetProp(LISTCONTROL, rt::PropMouseDownRow).c_str(), nullptr, 10);
    if (row >= 1 && row <= BC->LISTQUEUE->Count()) chosen = static_cast<int32_t>(row);
  }
  if (chosen == BC->CURRENTCHOICE) return InPlaceEditor::HandleNewSelection();
  HandleFocusLoss();
  if (AGAIN != 0) {
    // The highlight goes back; the focus stays with the cell editor.
    BC->ILC->SelectRow(BC->CURRENTCHOICE);
    return SevBenign;
  }
  // The list reloads around the clicked row, not around the written record.
  BC->CURRENTCHOICE = chosen;
  RESPONSE = RespCancelled;
  return SevFatal;
}

Severity BrowseInPlaceEditor::Shutdown() {
  if (DEAD != 0 || !CL) return SevNotify;
  // The control the user clicked to leave the row (its event is delivered
  // again once the editor has closed) keeps the focus: the list's
  // after-action step must not take it back to the list.
  const int32_t clicked = REPOST != 0 && REPOSTFIELD != 0 && REPOSTFIELD != LISTCONTROL ? REPOSTFIELD : 0;
  if (BC != nullptr && BC->LISTQUEUE != nullptr) BC->ResyncAfterAction(REQ, RESPONSE);
  if (clicked != 0) rt::Select(clicked);
  return InPlaceEditor::Shutdown();
}

}  // namespace kit
