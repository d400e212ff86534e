/*
 * Builds the declaration of the stock count file on first use, from a record layout and two
 * parallel key tables, and hands out that same object afterwards.
 */
#include "dictionary/pidetail.h"

namespace app {
namespace {

// The order of these calls must match the numbers in PID::Field, which the key table uses. The
// sizes add up to kRecordSize: 20 bytes of longs and short-price decimals up to NEWDATE, 62 of
// strings, then 7 + 8 + 2 + 3 + 4 + 1 = 107.
rt::RecordLayout PIDetailLayout() {
  rt::RecordLayout r;
  r.AddLong("PID:SORTNUMBER");
  r.AddDecimal("PID:OLDONHAND", 7, 2);
  r.AddDecimal("PID:NEWONHAND", 7, 2);
  r.AddLong("PID:OLDDATE");
  r.AddLong("PID:NEWDATE");
  r.AddString("PID:PARTNUMBER", 16);
  r.AddString("PID:SKU", 16);
  r.AddString("PID:DESCRIPTION", 30);
  r.AddDecimal("PID:COST", 13, 3);
  r.AddString("PID:VENDOR", 8);
  r.AddShort("PID:DEPARTMENT");
  r.AddString("PID:USERDEF", 3);
  r.AddDecimal("PID:PRICE", 7, 2);
  r.AddString("PID:SCANNED", 1);
  return r;
}

constexpr const char* kKeyLabels[] = {"PID:PISORTKEY",  "PID:PISKUKEY", "PID:PIVENDNUMKEY",
                                      "PID:PIPARTKEY",  "PID:PIUSERKEY", "PID:PIDEPTKEY"};
constexpr int kKeyFields[] = {PID::SORTNUMBER, PID::SKU,     PID::VENDOR,
                              PID::PARTNUMBER, PID::USERDEF, PID::DEPARTMENT};

}  // namespace

rt::FileDecl& PIDetail() {
  static rt::FileDecl* file = [] {
    auto* f = new rt::FileDecl("PIDetail", "PID", "PIDETAIL", PIDetailLayout());
    for (int k = 0; k < 6; ++k) {
      rt::KeyDecl key;
      key.label = kKeyLabels[k];
      key.components = {{kKeyFields[k], true}};
      key.noCase = true;
      key.duplicates = k != 0;
      key.primary = k == 0;
      f->AddKey(key);
    }
    f->SetThreaded(true);
    return f;
  }();
  return *file;
}

// Keys count from 1 but the table from 0, so key 2 reads entry 1, "PID:PISKUKEY".
const char* PIDetailKeyDescription(int key) {
  return key >= 1 && key <= 6 ? kKeyLabels[key - 1] : "";
}

}  // namespace app
