// Cell editors: the control that edits one column of a list row while the
// row is edited in place.
//
// A cell editor makes its control, binds it to the row's field for the
// column (a display queue field, not a copy), gives it the column's picture
// and alerts the keys that steer the in-place editor, which it then turns
// into EditAction codes.  The control lives only between Setup and Shutdown
// of one row edit; the in-place editor places it over the column.
//
// CellEditor leaves MakeControl to a subclass; EntryCellEditor makes a
// plain entry.  Configuring procedures derive from either and replace
// Setup or HandleEvent, calling the base operation.
#pragma once

#include <cstdint>

#include "inplace/edit_actions.h"
#include "runtime/data/any_ref.h"

namespace kit {

class CellEditor {
 public:
  CellEditor() = default;
  CellEditor(const CellEditor&) = delete;
  CellEditor& operator=(const CellEditor&) = delete;
  virtual ~CellEditor();

  // In slot order.
  virtual void MakeControl() = 0;                                        // 0: into FEQ
  virtual void Setup(int32_t column, int32_t listControl, rt::AnyRef value);  // 1
  virtual void Shutdown();                                               // 2: destroys FEQ
  virtual void RegisterKeys();                                           // 3
  virtual void SetReadOnlyState(uint8_t flag);                           // 4
  // Takes the control's contents into the row field and answers action.
  // Contents that do not fit the picture stay on the screen, the field
  // keeps its value, the editor beeps and answers ActionNone, so the row
  // is neither completed nor left with the old value in place of the typed.
  virtual uint8_t AcceptValue(uint8_t action);                           // 5
  // EventAlertKey of a steering key gives its action; anything else
  // ActionNone.  Up and Down answer even in the first and last row: what
  // happens is the in-place editor's business.
  virtual uint8_t HandleEvent(int32_t event);                            // 6

  // Fields, in declaration order.
  int32_t FEQ = 0;        // the editing control; 0 while none exists
  rt::AnyRef USEVAR;      // the row field the control edits
  int32_t LISTBOXFEQ = 0; // the list control
  uint8_t READONLY = 0;  // 1: the control is read-only (SetReadOnlyState)
  int32_t FIELDNO = 0;    // the list column this editor serves
  uint8_t REQ = 0;        // 1: the column must not be blank on completion
};

class EntryCellEditor : public CellEditor {
 public:
  void MakeControl() override;  // a new entry, numbered by the runtime
};

}  // namespace kit
