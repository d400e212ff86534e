// The row edit's life cycle and the events of its loop.  The columns
// (creating, placing, seeking, validating the editors) are in
// in_place_editor_columns.cpp.
#include "inplace/in_place_editor.h"

#include <cstdlib>
#include <string>

#include "browse/list_alert_slots.h"
#include "data/field_pair_list.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"

namespace kit {

namespace {

// The alert slots of the list searched for the mouse key.
constexpr int kFirstAlertSlot = 1;
constexpr int kLastSearchedAlertSlot = 254;

constexpr long kDefaultText = -1;  // the list's own colour

long ToLong(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

bool FlagSet(const uint8_t* flags, uint8_t bit) { return flags != nullptr && (*flags & bit) != 0; }

}  // namespace

uint8_t InPlaceEditor::EditRow(uint8_t request) {
  if (CL) return RespCancelled;  // a row of this editor is in edit already
  // The list must not take the clicks that move the editor between columns.
  MOUSELEFTINDEX = 0;
  for (int slot = kFirstAlertSlot; LISTCONTROL != 0 && slot <= kLastSearchedAlertSlot; ++slot) {
    if (rt::GetProp(LISTCONTROL, rt::PropAlert, slot) == std::to_string(rt::KeyMouseLeft)) {
      MOUSELEFTINDEX = static_cast<uint8_t>(slot);
      rt::SetProp(LISTCONTROL, rt::PropAlert, 0L, slot);
      break;
    }
  }
  REQ = request;
  // The editor outlives its row edits: each one is a new life.
  DEAD = 0;
  RESPONSE = RespNone;
  INITED = 0;
  return Execute();
}

Severity InPlaceEditor::AddColumnEditor(CellEditor* editor, int32_t field, uint8_t freeOnShutdown) {
  if (EQ == nullptr) {
    if (freeOnShutdown != 0) delete editor;
    return SevProgram;
  }
  ColumnEditorEntry e;
  e.CONTROL = editor;
  e.FIELD = field;
  e.FREEUP = freeOnShutdown;
  e.COLUMN = static_cast<int32_t>(EQ->size()) + 1;
  auto at = EQ->begin();
  while (at != EQ->end() && at->FIELD <= field) ++at;
  EQ->insert(at, e);
  return SevBenign;
}

Severity InPlaceEditor::Setup() {
  if (!CL) {
    Severity r = WindowController::Setup();
    if (r != SevBenign) return r;
  }
  if (EQ == nullptr || FIELDS == nullptr || LISTCONTROL == 0) return SevProgram;
  if (COLUMN == 0) COLUMN = 1;
  LASTCOLUMN = 0;
  REPOST = 0;
  REPOSTFIELD = 0;
  CreateColumnEditors();
  AttachColumnEditor();
  return SevBenign;
}

Severity InPlaceEditor::Shutdown() {
  if (DEAD != 0 || !CL) return SevNotify;
  if (EQ != nullptr) {
    for (ColumnEditorEntry& e : *EQ) {
      if (e.CONTROL != nullptr) {
        e.CONTROL->Shutdown();
      } else {
        rt::SetProp(LISTCONTROL, rt::PropColumnTextColor, kDefaultText, e.FIELD);
      }
    }
  }
  LASTCOLUMN = 0;  // the placed control went with its editor
  if (LISTCONTROL != 0) {
    rt::SetProp(LISTCONTROL, rt::PropAlert, static_cast<long>(rt::KeyDoubleClick), SlotDoubleClick);
    if (MOUSELEFTINDEX != 0) {
      rt::SetProp(LISTCONTROL, rt::PropAlert, static_cast<long>(rt::KeyMouseLeft), MOUSELEFTINDEX);
    }
  }
  if (REPOST != 0) {
    rt::Post(REPOST, REPOSTFIELD);
    REPOST = 0;
  }
  return WindowController::Shutdown();
}

Severity InPlaceEditor::HandleEvent() {
  const int event = rt::CurrentEvent();
  switch (event) {
    case rt::EventMoved:
    case rt::EventIconized:
    case rt::EventRestored:
      return SevNotify;
    case rt::EventCloseWindow:
    case rt::EventCloseDown:
    case rt::EventSized:
      // The row ends as on any focus loss; the request itself goes to the
      // window once the edit is over.
      HandleFocusLoss();
      REPOST = event;
      return SevFatal;
    default: break;
  }
  AGAIN = 1;
  Severity r = WindowController::HandleEvent();
  if (r != SevBenign) return r;
  return AGAIN != 0 ? SevBenign : SevFatal;
}

Severity InPlaceEditor::HandleFieldEvent() {
  const int control = rt::Field();
  if (control == LISTCONTROL) return SevBenign;  // the list's own: HandleNewSelection
  if (EQ != nullptr) {
    for (ColumnEditorEntry& e : *EQ) {
      if (e.CONTROL != nullptr && e.CONTROL->FEQ != 0 && e.CONTROL->FEQ == control) {
        ApplyAction(e.CONTROL->HandleEvent(rt::CurrentEvent()));
        return SevBenign;
      }
    }
  }
  // Tabbing onto a button is no reason to leave the row; pressing it is.
  const bool buttonSelected = rt::CurrentEvent() == rt::EventSelected &&
                              rt::GetProp(control, rt::PropType) == std::to_string(rt::CreateButton);
  if (!buttonSelected) {
    REPOST = rt::CurrentEvent();
    REPOSTFIELD = control;
    HandleFocusLoss();
    if (AGAIN != 0) {
      // The row stays in edit: the click must not act later on its own.
      REPOST = 0;
      REPOSTFIELD = 0;
    }
  }
  return SevBenign;
}

Severity InPlaceEditor::HandleNewSelection() {
  if (rt::Field() == LISTCONTROL && rt::KeyCode() == rt::KeyMouseLeft) {
    DetachColumnEditor();
    COLUMN = static_cast<int32_t>(ToLong(rt::GetProp(LISTCONTROL, rt::PropMouseDownColumn)));
    AttachColumnEditor();
  }
  return SevBenign;
}

void InPlaceEditor::ApplyAction(uint8_t action) {
  if (action != ActionNone && action != ActionCancel) {
    if (ColumnEditorEntry* e = EntryOfColumn(COLUMN); e != nullptr && e->CONTROL != nullptr) {
      action = e->CONTROL->AcceptValue(action);
    }
  }
  switch (action) {
    case ActionNextColumn: {
      DetachColumnEditor();
      const int32_t old = COLUMN;
      ++COLUMN;
      SEEKFORWARD = 1;
      SeekEditableColumn();
      if (COLUMN != old) {
        AttachColumnEditor();
        return;
      }
      // No editable column after this one: Tab out of the row.
      FinishEdit(FinishModeOf(TAB, true));
      if (FlagSet(TAB, ActionFlagNextRow) && AGAIN == 0 && VCRREQUEST) *VCRREQUEST = NavNext;
      return;
    }
    case ActionPreviousColumn:
      if (COLUMN > 1) {
        DetachColumnEditor();
        --COLUMN;
        AttachColumnEditor();
      }
      return;
    case ActionNextRow:
    case ActionPreviousRow: {
      const int32_t saved = COLUMN;
      FinishEdit(FinishModeOf(ARROW));
      if (AGAIN != 0) return;
      if (FlagSet(ARROW, ActionFlagNextRow) && VCRREQUEST) {
        *VCRREQUEST = action == ActionNextRow ? NavNext : NavPrevious;
      }
      if (FlagSet(ARROW, ActionFlagSameColumn)) COLUMN = saved;
      return;
    }
    case ActionComplete:
      FinishEdit(FinishModeOf(ENTER));
      if (AGAIN == 0 && FlagSet(ENTER, ActionFlagNextRow) && VCRREQUEST) *VCRREQUEST = NavNext;
      return;
    case ActionCancel:
      FinishEdit(FinishDiscard);
      return;
    default:
      return;
  }
}

void InPlaceEditor::HandleFocusLoss() { FinishEdit(FinishModeOf(FOCUSLOSS)); }

void InPlaceEditor::FinishEdit(uint8_t how) {
  if ((how == FinishAsk || how == FinishSave) && AcceptAllColumns() == 0) return;
  COLUMN = 1;
  if (AGAIN != 0) AttachColumnEditor();
}

void InPlaceEditor::Refresh(uint8_t force) {
  // The base redisplays every control from its variable.  What the user has
  // typed into the cell editor and not yet left goes into the row first, or
  // a window that regains the focus in mid-edit would drop it.
  ColumnEditorEntry* e = EntryOfColumn(LASTCOLUMN);
  if (e != nullptr && e->CONTROL != nullptr && e->CONTROL->FEQ != 0) rt::Update(e->CONTROL->FEQ);
  WindowController::Refresh(force);
}

}  // namespace kit
