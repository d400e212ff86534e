// "Scan Count": the window a counter with a bar-code scanner works in.  A
// scanner types the code into "&Code:" and presses Enter; each scan goes
// through a ScanCounter, shows in the list of scans (newest first), and
// leaves the Code entry empty and focused for the next.  Its place is kept
// in the settings section "ScanCount".
#pragma once

#include "runtime/data/record_layout.h"
#include "runtime/ui/window_def.h"

namespace rt {
class Queue;
}

namespace app {

enum ScanControl : int {
  kScanCodePrompt = 1,
  kScanCode = 2,          // ?CODE
  kScanQuantityPrompt = 3,
  kScanQuantity = 4,      // ?QUANTITY
  kScanAdd = 5,           // ?ADD, the check box "&Add to count"
  kScanList = 6,          // ?SCANS
  kScanTotals = 7,        // ?TOTALS
  kScanUndo = 8,
  kScanSaveUnknown = 9,
  kScanClose = 10,
};

// Fields of a row of the list of scans, in column order.
enum ScanRowField : int {
  kScanRowTime = 1,
  kScanRowSku,
  kScanRowDescription,
  kScanRowQuantity,
  kScanRowResult,  // New On Hand after the scan, or why it did not count
};

extern const char* const kScanCaption;
extern const char* const kScanSection;

rt::RecordLayout ScanRowLayout();

// The Code, Quantity and Add entries are bound to fields of `entries`, a
// buffer of ScanEntryLayout().
rt::RecordLayout ScanEntryLayout();
rt::WindowDef ScanWindowDefinition(rt::Queue* rows, std::byte* entries);

// The procedure "ScanCount": runs the window to its end on this thread.
void ScanCount();

}  // namespace app
