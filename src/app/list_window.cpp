/*
 * Builds the physical inventory list window as a definition, together with the row layout of the
 * display queue behind its list. The column format, the row layout and the RowField numbers have
 * to agree in order, because columns and fields are paired by position. The go-to entries take
 * their storage from the calling thread's PIDetail record, so a definition belongs to the thread
 * that builds it.
 */
#include "app/list_window.h"

#include "dictionary/pidetail.h"
#include "runtime/storage/file.h"

namespace app {

const char* const kListCaption = "Physical Inventory Listing";

// The number that opens each column is its width. The first five and USERDEF add up to
// 68+120+49+52+31+12 = 332, the width of the list control below. The other four are 0 wide: they
// take no room but keep the later column numbers in step with the row's fields.
const char* const kListFormat =
    "68L(2)|FM~SKU~@s16@120L(2)|FM~Description~@s30@49R(4)|FM~Old On Hand~L(2)@n-_9.2@"
    "52R(9)|FM~New On Hand~L(2)@n-_9.2@31C|FM~Scan In~L(2)@s1@0L(2)~Part Number~@s16@"
    "0L(2)~Vendor~@s8@0L(12)~Department~L(2)@n_3@0L(12)~User Sort~L(2)@s3@"
    "12L(12)~USERDEF~L(2)@s3@";

// The order must stay that of RowField. MARK and VIEWPOSITION come last because kListFormat has no
// column for them.
rt::RecordLayout ListRowLayout() {
  rt::RecordLayout r;
  r.AddString("PID:SKU", 16);
  r.AddString("PID:DESCRIPTION", 30);
  r.AddDecimal("PID:OLDONHAND", 7, 2);
  r.AddDecimal("PID:NEWONHAND", 7, 2);
  r.AddString("PID:SCANNED", 1);
  r.AddString("PID:PARTNUMBER", 16);
  r.AddString("PID:VENDOR", 8);
  r.AddShort("PID:DEPARTMENT");
  r.AddLong("PID:SORTNUMBER");
  r.AddString("PID:USERDEF", 3);
  r.AddByte("MARK");
  r.AddString("VIEWPOSITION", 1024);
  return r;
}

rt::WindowDef ListWindowDefinition(rt::Queue* rows, bool blind) {
  using rt::ControlDef;
  using rt::kDefault;
  rt::File& pid = PIDetail().Instance();
  rt::WindowDef w = rt::WindowDef::Window(kListCaption, {kDefault, kDefault, 349, 235});
  w.font = {"Arial", 9, 700};
  w.mdiChild = true;
  std::string format = kListFormat;
  if (blind) {
    // Its rows hold no value there (BindInventoryColumns), and a zero
    // shows blank.
    const std::string old = "~Old On Hand~L(2)@n-_9.2@";
    // The heading is part of the search text because New On Hand uses the same picture and must
    // stay as it is. The text has to match kListFormat exactly: if it were not found, replace
    // would get npos and throw std::out_of_range.
    format.replace(format.find(old), old.size(), "~Old On Hand~L(2)@n-_9.2b@");
  }
  w.Add(ControlDef::List(kBrowseList, "?BROWSE:1", {8, 20, 332, 170}, format))
      .Rows(rows)
      .Immediate()
      .VScroll()
      .Msg("Browsing Records");
  w.Add(ControlDef::Sheet(kCurrentTab, "?CURRENTTAB", {2, 4, 344, 192}));

  // Holds only the tab's number; the prompt is tab + 1 and the entry tab + 2, as ListControl
  // numbers them. kVendorTab is 6, so its prompt is 7 and its entry 8. Renumbering must keep these
  // triples together.
  struct GoTo {
    int tab;
    const char* tabUse;
    const char* tabText;
    const char* promptUse;
    const char* promptText;
    int promptX;
    const char* entryUse;
    const char* picture;
    int entryX;
    int field;
  };
  const GoTo goTos[] = {
      {kSkuTab, "?TAB1", "&SKU", "?PID:SKU:PROMPT", "&Go To (SKU):", 201, "?PID:SKU:5", "@s16", 244,
       PID::SKU},
      {kVendorTab, "?TAB2", "&Vendor", "?PID:VENDOR:PROMPT", "&Go To (Vendor):", 201, "?PID:VENDOR",
       "@s8", 254, PID::VENDOR},
      {kPartTab, "?TAB3", "Part &Number", "?PID:PARTNUMBER:PROMPT", "&Go To (Part Number):", 201,
       "?PID:PARTNUMBER", "@s16", 271, PID::PARTNUMBER},
      {kUserTab, "?TAB4", "&User Defined", "?PID:USERSORT:PROMPT", "&Go To (User Def.):", 202,
       "?PID:USERDEF", "@s3", 262, PID::USERDEF},
      {kDepartmentTab, "?TAB5", "&Department", "?PID:DEPARTMENT:PROMPT", "&Go To (Dep't):", 201,
       "?PID:DEPARTMENT", "@n6b", 248, PID::DEPARTMENT},
  };
  for (const GoTo& g : goTos) {
    w.Add(ControlDef::Tab(g.tab, g.tabUse, g.tabText, kCurrentTab));
    w.Add(ControlDef::Prompt(g.tab + 1, g.promptUse, g.promptText, {g.promptX, 5, kDefault, kDefault}))
        .Parent(g.tab);
    w.Add(ControlDef::Entry(g.tab + 2, g.entryUse, g.picture, {g.entryX, 5, kDefault, 10},
                            pid.Field(g.field)))
        .Parent(g.tab);
  }

  w.Add(ControlDef::Button(kInsertButton, "?INSERT:2", "&Insert", {127, 88, 45, 14})).Hidden();
  w.Add(ControlDef::Button(kDeleteButton, "?DELETE:2", "&Delete", {225, 88, 45, 14})).Hidden();
  w.Add(ControlDef::Group(kButtonGroup, "?GROUP6", "", {245, 195, 101, 39}));
  w.Add(ControlDef::Button(kChangeButton, "?CHANGE:2", "&Edit Quantity", {249, 208, 47, 14}))
      .Parent(kButtonGroup);
  w.Add(ControlDef::Button(kCloseButton, "?CANCEL", "&Close", {297, 208, 45, 14}))
      .Parent(kButtonGroup);
  return w;
}

}  // namespace app
