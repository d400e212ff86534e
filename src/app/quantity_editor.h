// The editor of the New On Hand column.  Whenever the user leaves the
// cell other than by Esc it shows the demonstration message, and when the
// quantity changed it marks the row's Scan In "M", which the row's save
// then writes with the new quantity.
//
// GuardedQuantityEditor also keeps "&Edit Quantity" disabled from the
// start of a row edit until the quantity cell reports any action, so the
// button cannot start a second change of the row meanwhile.
#pragma once

#include "inplace/cell_editor.h"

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
  uint8_t HandleEvent(int32_t event) override;
};

}  // namespace app
