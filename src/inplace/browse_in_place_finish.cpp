// Finishing a row of a browse list: confirming, discarding, writing.
#include "browse/browse_list.h"
#include "data/field_pair_list.h"
#include "data/file_access.h"
#include "data/relation_links.h"
#include "errors/error_reporter.h"
#include "errors/message_numbers.h"
#include "inplace/browse_in_place_editor.h"
#include "runtime/storage/view.h"
#include "runtime/ui/windows.h"

namespace kit {

namespace {

// The confirmation's answers are used as finishing modes.
static_assert(static_cast<int>(FinishSave) == ButtonYes && static_cast<int>(FinishDiscard) == ButtonNo,
              "a Yes to \"Save Record\" must save and a No discard");

}  // namespace

void BrowseInPlaceEditor::FinishEdit(uint8_t how) {
  if ((how == FinishAsk || how == FinishSave) && AcceptAllColumns() == 0) return;
  AGAIN = 0;
  DetachColumnEditor();
  // The answers of the confirmation are the finishing modes: Yes saves,
  // No discards, Cancel goes on editing.
  int c = how == FinishAsk ? static_cast<int>(FinishSave) : how;
  if (FIELDS != nullptr && FIELDS->LeftEqualsRight() && WASPRIMED == 0) {
    c = FinishDiscard;  // nothing changed: nothing to write
  } else if (how == FinishAsk) {
    // With nobody to ask, the default answer holds.
    c = ERRORS != nullptr ? ERRORS->Confirm(kMsgSaveRecord, ButtonYes + ButtonNo + ButtonCancel, ButtonYes)
                          : static_cast<int>(ButtonYes);
  }
  RESPONSE = RespCancelled;
  if (c == ButtonCancel) {
    AGAIN = 1;
  } else if (c == FinishDiscard) {
    DiscardRow();
  } else if (c == FinishSave) {
    SaveRow();
  }
  InPlaceEditor::FinishEdit(FinishDiscard);
}

void BrowseInPlaceEditor::DiscardRow() {
  // A discarded change keeps its typed values in the row until the list
  // reloads the page after the edit.
  if (REQ != ReqInsert || BC == nullptr) return;
  BC->LISTQUEUE->ReadAt(BC->CURRENTCHOICE);
  BC->LISTQUEUE->Remove();
  if (BC->CURRENTCHOICE != 0 && INSERT != kInsertBefore) --BC->CURRENTCHOICE;
  if (FileAccess* file = BC->PrimaryFile()) file->UndoAutoNumber(BC->PRIMARY);
}

void BrowseInPlaceEditor::CompleteRecord() {}

void BrowseInPlaceEditor::SaveRow() {
  FileAccess* file = BC != nullptr ? BC->PrimaryFile() : nullptr;
  if (file == nullptr) {
    AGAIN = 1;  // nowhere to write: the row must not look saved
    return;
  }
  uint16_t id = file->SaveRecordBuffer();
  BC->CopyRowToRecord();
  CompleteRecord();
  Severity result;
  if (REQ == ReqInsert) {
    result = file->AddRecord();
  } else if (BC->PRIMARY != nullptr) {
    result = BC->PRIMARY->UpdateWithChildren(false);
  } else {
    result = file->ChangeRecord();
  }
  // The file objects have reported a failure already.
  if (result != SevBenign) {
    AGAIN = 1;
  } else {
    RESPONSE = RespCompleted;
  }
  const bool theirs = result != SevBenign && (file->LASTERROR == kMsgRecordChangedByOther ||
                                              file->LASTERROR == kMsgRecordChangedShowingTheirs);
  // After a failure the record buffers get back what they held before the
  // row went into them; after success the saved copy is dropped.  A line
  // another station changed was read again (and is watched): its buffer
  // stays as the file holds it now.
  file->RestoreRecordBuffer(id, AGAIN != 0 && !theirs);
  if (theirs) ShowTheirRow();
  if (BC->VIEW != nullptr) BC->VIEW->Flush();
}

void BrowseInPlaceEditor::ShowTheirRow() {
  // The row takes the other station's line, so nothing typed before the
  // conflict is written by the next Enter unless it is typed again; the
  // cell shows it, selected, when its editor is placed again.
  RowFromRecord();
  for (ColumnEditorEntry& e : *EQ) {
    if (e.CONTROL != nullptr && e.CONTROL->FEQ != 0) rt::Display(e.CONTROL->FEQ);
  }
  rt::Display(LISTCONTROL);
}

}  // namespace kit
