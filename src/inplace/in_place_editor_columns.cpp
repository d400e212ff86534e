// The columns of a row edit: making the editors, finding an editable
// column, placing and removing the editor, and validating every column.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "data/field_pair_list.h"
#include "inplace/in_place_editor.h"
#include "runtime/core/error_state.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"

namespace kit {

namespace {

constexpr long kGreyText = 0x80000011L;  // the system's grey: nobody may edit this column

long ToLong(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// Blank as CLEAR leaves a field: blanks for text, zero for numbers.
bool IsBlank(const rt::AnyRef& field) {
  if (field.IsNull()) return true;
  if (rt::IsNumeric(field.Type())) return field.Number().IsZero();
  return field.Text().find_first_not_of(' ') == std::string::npos;
}

// The right side (the row's field) of pair n of the list, 1-based.
rt::AnyRef RowField(FieldPairList* fields, size_t n) {
  if (fields == nullptr || fields->LIST == nullptr || n < 1 || n > fields->LIST->size()) return {};
  return (*fields->LIST)[n - 1]->RIGHT;
}

}  // namespace

bool InPlaceEditor::ListColumnExists(int32_t column) {
  return ToLong(rt::GetProp(LISTCONTROL, rt::PropColumnCount, column)) != 0;
}

ColumnEditorEntry* InPlaceEditor::EntryOfColumn(int32_t column) {
  if (EQ == nullptr || column < 1) return nullptr;
  for (ColumnEditorEntry& e : *EQ) {
    if (e.COLUMN == column) return &e;
  }
  return nullptr;
}

void InPlaceEditor::CreateColumnEditors() {
  std::stable_sort(EQ->begin(), EQ->end(),
                   [](const ColumnEditorEntry& a, const ColumnEditorEntry& b) { return a.FIELD < b.FIELD; });
  // An editor registered for a field that no column shows must not stand
  // in for a column.
  for (ColumnEditorEntry& e : *EQ) e.COLUMN = 0;
  for (int32_t a = 1; ListColumnExists(a); ++a) {
    const int32_t f = static_cast<int32_t>(ToLong(rt::GetProp(LISTCONTROL, rt::PropColumnField, a)));
    auto find = [&] {
      return std::find_if(EQ->begin(), EQ->end(), [f](const ColumnEditorEntry& e) { return e.FIELD == f; });
    };
    auto it = find();
    if (it == EQ->end()) {
      AddColumnEditor(new EntryCellEditor, f, 1);
      it = find();
    }
    it->COLUMN = a;
    const size_t position = static_cast<size_t>(it - EQ->begin()) + 1;
    if (it->CONTROL != nullptr) {
      it->CONTROL->Setup(a, LISTCONTROL, RowField(FIELDS, position));
    } else {
      rt::SetProp(LISTCONTROL, rt::PropColumnTextColor, kGreyText, it->FIELD);
    }
  }
  std::stable_sort(EQ->begin(), EQ->end(),
                   [](const ColumnEditorEntry& a, const ColumnEditorEntry& b) { return a.COLUMN < b.COLUMN; });
}

uint8_t InPlaceEditor::ColumnIsEditable() {
  ColumnEditorEntry* e = EntryOfColumn(COLUMN);
  // An editor whose control could not be made cannot be placed either.
  if (e == nullptr || e->CONTROL == nullptr || e->CONTROL->FEQ == 0) return 0;
  return ToLong(rt::GetProp(LISTCONTROL, rt::PropColumnWidth, COLUMN)) != 0 ? 1 : 0;
}

bool InPlaceEditor::SeekEditableColumn() {
  const int32_t start = COLUMN;
  const int32_t last = EQ == nullptr || EQ->empty() ? 0 : EQ->back().COLUMN;
  // Forward to the last column, back to the first, forward again: a search
  // that has turned twice has seen every column.
  int turns = 0;
  bool found = false;
  while (last >= 1 && turns < 2) {
    if (ColumnIsEditable()) {
      found = true;
      break;
    }
    if (SEEKFORWARD != 0) {
      if (COLUMN >= last) {
        SEEKFORWARD = 0;
        ++turns;
      } else {
        ++COLUMN;
      }
    } else {
      if (COLUMN <= 1) {
        SEEKFORWARD = 1;
        ++turns;
      } else {
        --COLUMN;
      }
    }
  }
  SEEKFORWARD = 0;
  if (!found) COLUMN = start;
  return found;
}

void InPlaceEditor::AttachColumnEditor() {
  rt::SetKeyCode(0);
  if (!SeekEditableColumn()) return;  // no column to edit: the row stays without an editor
  if (COLUMN == LASTCOLUMN) return;
  const int feq = EntryOfColumn(COLUMN)->CONTROL->FEQ;
  rt::SetProp(LISTCONTROL, rt::PropColumnEditControl, static_cast<long>(feq), COLUMN);
  rt::Select(feq);
  LASTCOLUMN = static_cast<uint8_t>(COLUMN);
}

void InPlaceEditor::DetachColumnEditor() {
  if (LASTCOLUMN == 0) return;
  // The column it was placed over: COLUMN may have moved on already.
  rt::SetProp(LISTCONTROL, rt::PropColumnEditControl, 0L, LASTCOLUMN);
  LASTCOLUMN = 0;
}

uint8_t InPlaceEditor::AcceptAllColumns() {
  for (int32_t a = 1; ListColumnExists(a); ++a) {
    ColumnEditorEntry* e = EntryOfColumn(a);
    if (e == nullptr || e->CONTROL == nullptr || e->CONTROL->FEQ == 0) continue;
    // A hidden column's editor shows only what its picture makes of the
    // value; taking that back could only cut the value short.
    if (ToLong(rt::GetProp(LISTCONTROL, rt::PropColumnWidth, a)) == 0) continue;
    CellEditor& editor = *e->CONTROL;
    rt::Update(editor.FEQ);
    bool failed = editor.REQ != 0 && IsBlank(RowField(FIELDS, static_cast<size_t>(a)));
    if (!failed) {
      // An editor that answers Cancel, or keeps the action back, refuses
      // its value.
      const uint8_t answer = editor.AcceptValue(ActionNextColumn);
      failed = answer == ActionCancel || answer == ActionNone;
    }
    if (failed) {
      DetachColumnEditor();
      COLUMN = a;
      AGAIN = 1;
      AttachColumnEditor();
      return 0;
    }
  }
  return 1;
}

}  // namespace kit
