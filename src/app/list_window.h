// The window both inventory lists show, "Physical Inventory Listing", and
// the display queue its list rows come from.
//
// The list lies inside the sheet's area but on no tab, so it shows on all
// five; each tab holds only the go-to entry of its sort order.  Insert and
// Delete exist but stay hidden: these lists only change rows.
#pragma once

#include "runtime/data/any_ref.h"
#include "runtime/data/record_layout.h"
#include "runtime/ui/window_def.h"

namespace rt {
class Queue;
}

namespace app {

// Control numbers of the list window.
enum ListControl : int {
  kBrowseList = 1,        // ?BROWSE:1
  kCurrentTab = 2,        // ?CURRENTTAB
  kSkuTab = 3,
  kSkuPrompt = 4,
  kSkuEntry = 5,          // ?PID:SKU:5
  kVendorTab = 6,
  kVendorPrompt = 7,
  kVendorEntry = 8,
  kPartTab = 9,
  kPartPrompt = 10,
  kPartEntry = 11,
  kUserTab = 12,
  kUserPrompt = 13,
  kUserEntry = 14,
  kDepartmentTab = 15,
  kDepartmentPrompt = 16,
  kDepartmentEntry = 17,
  kInsertButton = 18,     // hidden
  kDeleteButton = 19,     // hidden
  kButtonGroup = 20,
  kChangeButton = 21,     // "&Edit Quantity"
  kCloseButton = 22,      // "&Close"
};

// Fields of a display queue row, in order; column n of the list shows
// field n.  The last two are the browse list's own.
enum RowField : int {
  kRowSku = 1,
  kRowDescription,
  kRowOldOnHand,
  kRowNewOnHand,
  kRowScanned,
  kRowPartNumber,
  kRowVendor,
  kRowDepartment,
  kRowSortNumber,
  kRowUserDef,
  kRowMark,
  kRowViewPosition,
};

inline constexpr int kQuantityColumn = 4;

extern const char* const kListCaption;
extern const char* const kListFormat;

// 1113 bytes: the projected PIDetail fields, MARK and VIEWPOSITION.
rt::RecordLayout ListRowLayout();

// The go-to entries are bound to the calling thread's PIDetail record
// buffer; the list shows rows.
// Blind (blind counting on): the Old On Hand column shows nothing.
rt::WindowDef ListWindowDefinition(rt::Queue* rows, bool blind = false);

}  // namespace app
