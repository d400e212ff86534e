// The editor of the New On Hand column.  Whenever the user leaves the
// cell other than by Esc it shows the demonstration message.
//
// The "M" mark of a changed quantity is not the cell's business: a row can
// be left in many ways (a click on another row, "&Close", the close box,
// Exit), and a save can fail.  InventoryRowEditor sets it on the record
// at the moment the row is written, so it is written with every changed
// quantity and never shows for a save that did not happen.
//
// GuardedQuantityEditor also keeps "&Edit Quantity" disabled from the
// start of a row edit until the quantity cell reports any action, so the
// button cannot start a second change of the row meanwhile.
#pragma once

#include "inplace/browse_in_place_editor.h"
#include "inplace/cell_editor.h"
#include "runtime/data/value.h"

namespace rt {
class Queue;
}

namespace app {

extern const char* const kQuantityMessage;
extern const char* const kQuantityCaption;

class QuantityEditor : public kit::EntryCellEditor {
 public:
  explicit QuantityEditor(rt::Queue& rows) : rows_(rows) {}
  uint8_t HandleEvent(int32_t event) override;

 private:
  rt::Queue& rows_;
};

class GuardedQuantityEditor : public QuantityEditor {
 public:
  using QuantityEditor::QuantityEditor;
  void Setup(int32_t column, int32_t listControl, rt::AnyRef value) override;
  void Shutdown() override;
};

// The in-place editor of the inventory lists: a save of a quantity that
// differs from the record's as the edit began marks the record's Scan In
// "M"; an unchanged quantity keeps whatever the column held.
class InventoryRowEditor : public kit::BrowseInPlaceEditor {
 public:
  kit::Severity Setup() override;
  void CompleteRecord() override;

 private:
  rt::Decimal startQuantity_;
};

}  // namespace app
