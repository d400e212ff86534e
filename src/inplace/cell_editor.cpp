#include "inplace/cell_editor.h"

#include "runtime/core/error_state.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"

namespace kit {

namespace {

// The keys a cell editor alerts, in alert-slot order (slot 1 first), and
// what each asks of the in-place editor.
struct SteeringKey {
  int key;
  EditAction action;
};
constexpr SteeringKey kSteeringKeys[] = {
    {rt::KeyTab, ActionNextColumn},   {rt::KeyShiftTab, ActionPreviousColumn},
    {rt::KeyEnter, ActionComplete},   {rt::KeyEscape, ActionCancel},
    {rt::KeyDown, ActionNextRow},     {rt::KeyUp, ActionPreviousRow},
};

}  // namespace

CellEditor::~CellEditor() = default;

void CellEditor::Setup(int32_t column, int32_t listControl, rt::AnyRef value) {
  // A Setup without the Shutdown of the last row edit must not leave that
  // row's control behind.
  if (FEQ != 0) Shutdown();
  LISTBOXFEQ = listControl;
  FIELDNO = column;
  MakeControl();
  USEVAR = value;
  if (FEQ == 0) return;  // the runtime's error state says why
  rt::SetProp(FEQ, rt::PropText, rt::GetProp(LISTBOXFEQ, rt::PropColumnPicture, FIELDNO));
  rt::SetUse(FEQ, value);
  RegisterKeys();
}

void CellEditor::Shutdown() {
  if (FEQ != 0) rt::Destroy(FEQ);
  FEQ = 0;
  USEVAR = rt::AnyRef();
}

void CellEditor::RegisterKeys() {
  int slot = 1;
  for (const SteeringKey& k : kSteeringKeys) rt::SetProp(FEQ, rt::PropAlert, k.key, slot++);
}

void CellEditor::SetReadOnlyState(uint8_t flag) {
  READONLY = flag;
  rt::SetProp(FEQ, rt::PropReadOnly, static_cast<long>(flag));
}

uint8_t CellEditor::AcceptValue(uint8_t action) {
  if (FEQ == 0) return action;  // Update(0) would take every control of the window
  rt::Update(FEQ);
  if (rt::ErrorCodeNow() != rt::ErrNone) {
    rt::Beep(150, 16);
    return ActionNone;
  }
  return action;
}

uint8_t CellEditor::HandleEvent(int32_t event) {
  if (event != rt::EventAlertKey) return ActionNone;
  const int key = rt::KeyCode();
  for (const SteeringKey& k : kSteeringKeys) {
    if (k.key == key) return k.action;
  }
  return ActionNone;
}

void EntryCellEditor::MakeControl() { FEQ = rt::Create(0, rt::CreateEntry); }

}  // namespace kit
