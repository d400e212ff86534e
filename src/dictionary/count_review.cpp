/*
 * Declares the two review files and turns a review state into its text. Each declaration is built
 * by the first call that asks for it and kept in a function-local static, so later calls, from
 * whatever thread, get the same object. Fields are added in the order of the CNS and REV enums,
 * whose numbers the key components use.
 */
#include "dictionary/count_review.h"

namespace app {

const char* ReviewStateName(ReviewState state) {
  switch (state) {
    case ReviewState::NotCounted: return "Not Counted";
    case ReviewState::Counted: return "Counted";
    case ReviewState::Recount: return "Recount";
    case ReviewState::Recounted: return "Recounted";
    case ReviewState::Accepted: return "Accepted";
  }
  // A value outside the enum, such as 7 cast from a stored byte, matches no case and gives an
  // empty text, never null.
  return "";
}

rt::FileDecl& CountSettingsFile() {
  static rt::FileDecl* file = [] {
    rt::RecordLayout r;
    r.AddLong("CNS:ID");
    r.AddByte("CNS:QUANTITYSET");
    r.AddDecimal("CNS:QUANTITY", 9, 2);
    r.AddByte("CNS:PERCENTSET");
    r.AddDecimal("CNS:PERCENT", 7, 2);
    r.AddByte("CNS:VALUESET");
    r.AddDecimal("CNS:VALUE", 13, 2);
    r.AddByte("CNS:BLIND");
    auto* f = new rt::FileDecl("CountSettings", "CNS", "COUNTSETTINGS", std::move(r));
    rt::KeyDecl key;
    key.label = "CNS:IDKEY";
    key.components = {{CNS::ID, true}};
    key.primary = true;
    f->AddKey(key);
    f->SetThreaded(true);
    return f;
  }();
  return *file;
}

rt::FileDecl& ReviewStatusFile() {
  static rt::FileDecl* file = [] {
    rt::RecordLayout r;
    r.AddLong("REV:SORTNUMBER");
    r.AddByte("REV:STATUS");
    auto* f = new rt::FileDecl("ReviewStatus", "REV", "REVIEWSTATUS", std::move(r));
    rt::KeyDecl bySort;
    bySort.label = "REV:SORTKEY";
    bySort.components = {{REV::SORTNUMBER, true}};
    bySort.primary = true;
    f->AddKey(bySort);
    rt::KeyDecl byStatus;
    byStatus.label = "REV:STATUSKEY";
    // Many lines share a status, so the sort number orders them within it: (2, 5) comes before (2,
    // 9), and both before (3, 1).
    byStatus.components = {{REV::STATUS, true}, {REV::SORTNUMBER, true}};
    f->AddKey(byStatus);
    f->SetThreaded(true);
    return f;
  }();
  return *file;
}

}  // namespace app
