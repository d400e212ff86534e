#include "app/quantity_editor.h"

#include "app/list_window.h"
#include "dictionary/pidetail.h"
#include "runtime/data/queue.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/modal.h"
#include "runtime/ui/windows.h"

namespace app {

const char* const kQuantityMessage = "This is where you would update inventory if a change was made.";
const char* const kQuantityCaption = "You Should See This";

uint8_t QuantityEditor::HandleEvent(int32_t event) {
  uint8_t action = EntryCellEditor::HandleEvent(event);
  // What is typed counts from the first key, not only once the value is
  // taken back at the end of the row.
  if (FEQ != 0) rt::Update(FEQ);
  // Text the cell refuses (unreadable, or a quantity the field cannot
  // hold) is answered with a beep when the action is applied; nothing was
  // done, so there is nothing to announce.
  const bool refused = FEQ != 0 && rt::ErrorCodeNow() != rt::ErrNone;
  if (action == kit::ActionNone || action == kit::ActionCancel || refused) return action;
  rt::Message(kQuantityMessage, kQuantityCaption, rt::IconAsterisk, rt::ButtonOk);
  return action;
}

kit::Severity InventoryRowEditor::Setup() {
  kit::Severity r = BrowseInPlaceEditor::Setup();
  // The record buffer holds the record as the edit re-read it.
  if (r == kit::SevBenign) startQuantity_ = PIDetail().Instance().Field(PID::NEWONHAND).Number();
  return r;
}

void InventoryRowEditor::CompleteRecord() {
  rt::File& record = PIDetail().Instance();
  if (!(record.Field(PID::NEWONHAND).Number() == startQuantity_)) record.Field(PID::SCANNED).SetText("M");
}

void GuardedQuantityEditor::Setup(int32_t column, int32_t listControl, rt::AnyRef value) {
  rt::SetProp(kChangeButton, rt::PropDisable, 1L);
  QuantityEditor::Setup(column, listControl, value);
}

uint8_t GuardedQuantityEditor::HandleEvent(int32_t event) {
  uint8_t action = QuantityEditor::HandleEvent(event);
  if (action != kit::ActionNone) rt::SetProp(kChangeButton, rt::PropDisable, 0L);
  return action;
}

}  // namespace app
