#include "app/quantity_editor.h"

#include "app/list_window.h"
#include "dictionary/pidetail.h"
#include "runtime/core/system.h"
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
  if (record.Field(PID::NEWONHAND).Number() == startQuantity_) return;
  // A count of the line, as a scan or the Count Line form makes one: marked
  // and dated today.
  record.Field(PID::SCANNED).SetText("M");
  record.Field(PID::NEWDATE).SetNumber(rt::Decimal::FromInt(rt::Today()));
}

void GuardedQuantityEditor::Setup(int32_t column, int32_t listControl, rt::AnyRef value) {
  rt::SetProp(kChangeButton, rt::PropDisable, 1L);
  QuantityEditor::Setup(column, listControl, value);
}

// The button comes back only when the row's edit is over: a quantity that
// is refused, or a save that fails, keeps the row in edit, and a second
// edit must not start meanwhile.
void GuardedQuantityEditor::Shutdown() {
  QuantityEditor::Shutdown();
  rt::SetProp(kChangeButton, rt::PropDisable, 0L);
}

}  // namespace app
