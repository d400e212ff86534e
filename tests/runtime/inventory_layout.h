// The inventory record as the runtime's own tests build it: 14 fields back
// to back in 107 bytes.  (The runtime sits below the dictionary, so its
// tests cannot use the program's declaration of the file.)
#pragma once

#include "runtime/data/record_layout.h"

namespace rt::test {

inline RecordLayout InventoryLayout() {
  RecordLayout l;
  l.AddLong("PID:SORTNUMBER");
  l.AddDecimal("PID:OLDONHAND", 7, 2);
  l.AddDecimal("PID:NEWONHAND", 7, 2);
  l.AddLong("PID:OLDDATE");
  l.AddLong("PID:NEWDATE");
  l.AddString("PID:PARTNUMBER", 16);
  l.AddString("PID:SKU", 16);
  l.AddString("PID:DESCRIPTION", 30);
  l.AddDecimal("PID:COST", 13, 3);
  l.AddString("PID:VENDOR", 8);
  l.AddShort("PID:DEPARTMENT");
  l.AddString("PID:USERDEF", 3);
  l.AddDecimal("PID:PRICE", 7, 2);
  l.AddString("PID:SCANNED", 1);
  return l;
}

}  // namespace rt::test
