// BrowseList and its in-place editor.  The editor class lives in the layer
// above, so the list reaches it only through the InPlaceEditing table that
// the editor's layer filled in; a list without one answers every edit as
// cancelled.
#include "browse/browse_list.h"
#include "window/requests.h"

namespace kit {

bool BrowseList::PrepareInPlaceEditor() {
  if (EDITING == nullptr || EDITING->bind == nullptr) return false;
  if (EIP == nullptr) {
    if (EDITING->make == nullptr) return false;
    EIP = EDITING->make();
    if (EIP == nullptr) return false;
    FREEEIP = 1;
  }
  EDITING->bind(*EIP, *this);
  return true;
}

Severity BrowseList::SetColumnEditor(CellEditor* editor, int32_t field, uint8_t freeOnShutdown) {
  if (!PrepareInPlaceEditor() || EDITING->addColumnEditor == nullptr) return SevProgram;
  return EDITING->addColumnEditor(*EIP, editor, field, freeOnShutdown);
}

uint8_t BrowseList::EditInPlace(uint8_t request) {
  if (!PrepareInPlaceEditor() || EDITING->editRow == nullptr) return RespCancelled;
  inPlaceEdit_ = true;
  uint8_t response = EDITING->editRow(*EIP, request);
  inPlaceEdit_ = false;
  return response;
}

}  // namespace kit
