// PIDetail: the inventory lines of a physical stock count, one record per
// line, kept by the keyed-file driver as "PIDETAIL" in the data folder.
//
// The record is 107 bytes in the field order below; fields are reached by
// number (PID::SKU) through the file's record buffer.  Six keys, each of
// one ascending, case-insensitive component; only the sort number is
// unique.
#pragma once

#include "runtime/storage/file_decl.h"

// Field and key numbers of PIDetail, named as the file declares them.
namespace PID {

enum Field : int {
  SORTNUMBER = 1,   // LONG            "User Sort"
  OLDONHAND = 2,    // DECIMAL(7,2)    "Old On Hand"
  NEWONHAND = 3,    // DECIMAL(7,2)    "New On Hand"
  OLDDATE = 4,      // LONG
  NEWDATE = 5,      // LONG
  PARTNUMBER = 6,   // STRING(16)      "Part Number"
  SKU = 7,          // STRING(16)      "SKU"
  DESCRIPTION = 8,  // STRING(30)      "Description"
  COST = 9,         // DECIMAL(13,3)
  VENDOR = 10,      // STRING(8)       "Vendor"
  DEPARTMENT = 11,  // SHORT           "Department"
  USERDEF = 12,     // STRING(3)       "USERDEF"
  PRICE = 13,       // DECIMAL(7,2)
  SCANNED = 14,     // STRING(1)       "Scan In"
};

enum Key : int {
  PISORTKEY = 1,
  PISKUKEY = 2,
  PIVENDNUMKEY = 3,
  PIPARTKEY = 4,
  PIUSERKEY = 5,
  PIDEPTKEY = 6,
};

inline constexpr int kRecordSize = 107;

}  // namespace PID

namespace app {

// The one declaration of the file; every thread gets its own instance and
// record buffer from it.
rt::FileDecl& PIDetail();

// The description text each key is declared with (error messages show it
// as the key's name): "PID:PISORTKEY" and so on.
const char* PIDetailKeyDescription(int key);

}  // namespace app
