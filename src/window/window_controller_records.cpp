// The record work of update windows: a form whose PRIMARY names the file it
// inserts into, changes, deletes from or views.  Windows without PRIMARY
// never get here.
//
// SAVED always names the buffer contents that count as "unchanged"; every
// successful write and every fresh record renews it, releasing the old
// copy first so that nothing piles up in the file object.

#include <algorithm>

#include "data/file_access.h"
#include "data/relation_links.h"
#include "data/use_type.h"
#include "errors/error_reporter.h"
#include "errors/message_numbers.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"
#include "window/window_controller.h"

namespace kit {

namespace {

constexpr int kYesNoCancel = ButtonYes + ButtonNo + ButtonCancel;  // 70

// The write operations' "the user may retry" answer.
constexpr Severity kRetryable = SevAsk;

class BusyCursor {
 public:
  BusyCursor() { rt::SetCursor(CursorBusy); }
  ~BusyCursor() { rt::SetCursor(""); }
};

bool Blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

}  // namespace

FileAccess* WindowController::PrimaryFile() const { return PRIMARY ? PRIMARY->ME : nullptr; }

bool WindowController::SameAsSaved() {
  FileAccess* file = PrimaryFile();
  return file && file->SameAsSavedBuffer(SAVED);
}

void WindowController::PostCloseWindow() { rt::Post(rt::EventCloseWindow, 0, 0, MYWINDOW); }

void WindowController::BackToFirstField() {
  rt::Display();
  SelectFirstField();
}

// Selecting control 0 would start the runtime's accept-all pass and so
// complete the form again: without a first field the focus stays put.
void WindowController::SelectFirstField() {
  if (FIRSTFIELD != 0) rt::Select(FIRSTFIELD);
}

// A question the user declined leaves them where they were typing, not at
// the top of the form.
void WindowController::SelectEditedField() {
  if (editedEntry_ != 0) {
    rt::Select(editedEntry_);
  } else {
    SelectFirstField();
  }
}

void WindowController::RenewSaved(FileAccess& file) {
  file.RestoreRecordBuffer(SAVED, false);
  SAVED = file.SaveRecordBuffer();
}

void WindowController::RenewSavedFiles() {
  if (!FILES) return;
  for (SavedFileEntry& e : *FILES) {
    if (!e.FILE) continue;
    e.FILE->RestoreRecordBuffer(e.ID, true);
    e.ID = e.FILE->SaveRecordBuffer();
  }
}

// The form goes on with a fresh record after an insert.
void WindowController::PrimeNextRecord(FileAccess& file) {
  file.ClaimFile(UseKeepRecord);
  if (file.AssignAutoNumber() != SevBenign) {
    PostCloseWindow();
  } else {
    PrimeNewRecord();
    RESPONSE = RespCancelled;
  }
  RenewSaved(file);
  BackToFirstField();
}

// Without a reporter nobody can be asked: the safe answer keeps the user's
// work on the screen.
int WindowController::ConfirmError(uint16_t id) {
  return ERRORS ? ERRORS->Confirm(id, kYesNoCancel, ButtonCancel) : ButtonCancel;
}

Severity WindowController::RaiseError(uint16_t id) { return ERRORS ? ERRORS->Raise(id) : SevBenign; }

Severity WindowController::PrepareUpdate() {
  FileAccess* file = PrimaryFile();
  if (!file) return SevProgram;
  Severity result = SevBenign;
  file->ClaimFile(UseKeepRecord);
  PRIMARY->RememberLinks();
  if (FILES) {
    for (SavedFileEntry& e : *FILES) {
      if (e.FILE) e.ID = e.FILE->SaveRecordBuffer();
    }
  }
  if (REQUEST == ReqInsert && INSERTACTION != InsertAction::NoPrime) {
    // The hook says "do not run" by setting RespCancelled itself.
    RESPONSE = RespCompleted;
    PrimeNewRecord();
    if (RESPONSE == RespCancelled) {
      result = SevFatal;
    } else {
      RESPONSE = RespCancelled;
    }
  } else if (REQUEST == ReqDelete && (DELETEACTION == DeleteAction::AskFirst || DELETEACTION == DeleteAction::AtOpen)) {
    Severity r = PRIMARY->DeleteWithChildren(DELETEACTION == DeleteAction::AskFirst);
    RESPONSE = r == SevBenign ? RespCompleted : RespCancelled;
    result = SevFatal;
  }
  RenewSaved(*file);
  return result;
}

Severity WindowController::DoInsert() {
  FileAccess* file = PrimaryFile();
  if (!file) return SevProgram;
  if (file->AddRecord() != SevBenign) {
    SelectFirstField();
    return SevNotify;
  }
  if (INSERTACTION == InsertAction::ThenClose) {
    CloseWithResponse(RespCompleted);
    return SevBenign;
  }
  if (INSERTACTION == InsertAction::ThenAsk && RaiseError(kMsgRecordAdded) != SevBenign) {
    CloseWithResponse(RespCompleted);
    return SevBenign;
  }
  if (INSERTACTION != InsertAction::ThenNext && INSERTACTION != InsertAction::ThenAsk) return SevBenign;
  LASTINSERTEDPOSITION = file->CurrentPosition();
  RenewSavedFiles();
  file->RestoreRecordBuffer(SAVED, true);
  PrimeNextRecord(*file);
  return SevNotify;
}

Severity WindowController::DoChange() {
  FileAccess* file = PrimaryFile();
  if (!file) return SevProgram;
  Severity r = SevBenign;
  for (;;) {
    RESPONSE = RespCancelled;
    bool unchanged;
    {
      BusyCursor busy;
      unchanged = file->SameAsSavedBuffer(SAVED);
      r = unchanged ? SevBenign : PRIMARY->UpdateWithChildren(HISTORYKEY != 0);
    }
    if (r == SevBenign) {
      // Saving an unchanged record counts as done only when a toolbar
      // moved on to it and no navigation is pending.
      if (!unchanged || (TOOLBAR && VCRREQUEST && *VCRREQUEST == 0)) RESPONSE = RespCompleted;
      if (ORIGINALREQUEST == ReqChange && CHANGEACTION == ChangeAction::ThenClose) PostCloseWindow();
      break;
    }
    if (r == kRetryable) {
      int c = ConfirmError(kMsgUpdateFailedTryAgain);
      if (c == ButtonYes) continue;
      if (c == ButtonNo) {
        if (ORIGINALREQUEST != ReqInsert) PostCloseWindow();
        break;
      }
    }
    BackToFirstField();
    break;
  }
  if (r != SevBenign) return SevNotify;
  if (ORIGINALREQUEST != ReqInsert || RESPONSE != RespCompleted) return SevBenign;
  // An auto-numbered record, primed when the form opened, was completed.
  EnableCancelButtons();
  REQUEST = ReqInsert;
  if (INSERTACTION == InsertAction::ThenNext) {
    LASTINSERTEDPOSITION = file->CurrentPosition();
    RenewSavedFiles();
    PrimeNextRecord(*file);
    return SevNotify;
  }
  if (CHANGEACTION == ChangeAction::ThenClose) PostCloseWindow();
  return SevBenign;
}

Severity WindowController::DoDelete() {
  if (!PrimaryFile()) return SevProgram;
  for (;;) {
    RESPONSE = RespCancelled;
    Severity r;
    {
      BusyCursor busy;
      r = PRIMARY->DeleteWithChildren(DELETEACTION == DeleteAction::AskFirst);
    }
    // A declined confirmation ends the window as done: nothing is left to
    // do in it.
    if (r == SevBenign || r == SevCancel) {
      CloseWithResponse(RespCompleted);
      return SevBenign;
    }
    int c = ConfirmError(kMsgDeleteFailedTryAgain);
    if (c == ButtonYes) continue;
    if (c == ButtonNo) {
      PostCloseWindow();
      return SevBenign;
    }
    if (c == ButtonCancel) {
      BackToFirstField();
      return SevBenign;
    }
  }
}

Severity WindowController::SaveInsertStayOpen() {
  FileAccess* file = PrimaryFile();
  if (!file) return SevProgram;
  if (BEFORESAVEREQUEST == ReqInsert) {
    if (file->AddRecord() != SevBenign) {
      REQUEST = ReqInsert;
      return SevNotify;
    }
    REQUEST = ReqChange;
    SelectFirstField();
    RenewSaved(*file);
    DisableCancelButtons();
    return SevNotify;
  }
  REQUEST = ReqChange;
  if (SameAsSaved()) return SevNotify;
  return SaveChangeStayOpen();
}

Severity WindowController::SaveChangeStayOpen() {
  FileAccess* file = PrimaryFile();
  if (!file) return SevProgram;
  Severity r = SevBenign;
  for (;;) {
    RESPONSE = RespCancelled;
    {
      BusyCursor busy;
      r = file->SameAsSavedBuffer(SAVED) ? SevBenign : PRIMARY->UpdateWithChildren(HISTORYKEY != 0);
    }
    if (r == SevBenign) break;
    if (r == kRetryable) {
      int c = ConfirmError(kMsgUpdateFailedTryAgain);
      if (c == ButtonYes) continue;
      if (c == ButtonNo) break;
    }
    BackToFirstField();
    break;
  }
  if (r == SevBenign) {
    RenewSaved(*file);
    DisableCancelButtons();
  }
  REQUEST = ReqChange;
  return SevNotify;
}

Severity WindowController::CloseUpdateWindow() {
  FileAccess* file = PrimaryFile();
  if (!file) return SevBenign;
  if (CANCELACTION != CancelAction::CloseUnasked && (REQUEST == ReqInsert || REQUEST == ReqChange) && !SameAsSaved()) {
    const bool offerSave = OffersSave(CANCELACTION);
    const bool askFirst = AsksFirst(CANCELACTION);
    if (offerSave && askFirst) {
      int c = ConfirmError(kMsgSaveRecord);
      if (c == ButtonYes) {
        // The save goes through the normal completion of the form.
        rt::Post(rt::EventAccepted, OKCONTROL, 0, MYWINDOW);
        return SevNotify;
      }
      if (c != ButtonNo) {  // cancel, or the box closed unanswered: keep the changes
        SelectEditedField();
        return SevNotify;
      }
    } else if (offerSave) {
      rt::Post(rt::EventAccepted, OKCONTROL, 0, MYWINDOW);
      return SevNotify;
    } else if (RaiseError(kMsgCancelLosesChanges) == SevCancel) {
      SelectEditedField();
      return SevNotify;
    }
  }
  if (ORIGINALREQUEST == ReqInsert && RESPONSE == RespCancelled) {
    if (PRIMARY->UndoAutoNumber() != SevBenign) {
      SelectFirstField();
      return SevNotify;
    }
  }
  if (!Blank(LASTINSERTEDPOSITION)) {
    // The caller sees the last record this window inserted.
    RESPONSE = RespCompleted;
    file->TryReread(LASTINSERTEDPOSITION);
  }
  return SevBenign;
}

}  // namespace kit
