// The list control's alert slots that the browse list, its locators and
// its in-place editor register keys in.  Each key has a slot of its own, so
// that registering one never displaces another, and the in-place editor
// takes the double click away during an edit and gives it back by slot.
#pragma once

namespace kit {

enum ListAlertSlot : int {
  SlotShiftEnter = 248,   // View, with EDITVIAPOPUP
  SlotMouseRight = 249,   // the popup menu
  SlotBackspace = 250,    // each locator
  SlotSpace = 251,        // each locator
  SlotDoubleClick = 252,  // Change, or the start of an in-place edit
  SlotCtrlEnter = 253,    // Change, with EDITVIAPOPUP
  SlotDelete = 254,       // Delete, with EDITVIAPOPUP
  SlotInsert = 255,       // Insert, with EDITVIAPOPUP
};

}  // namespace kit
