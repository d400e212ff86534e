#include "app/inventory_list.h"

#include <array>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>

#include "app/count/count_settings.h"
#include "app/count/history_window.h"
#include "app/list_window.h"
#include "app/procedure_window.h"
#include "app/quantity_editor.h"
#include "app/startup.h"
#include "app/thread_state.h"
#include "browse/browse_list.h"
#include "browse/list_locator.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "inplace/browse_in_place_editor.h"
#include "inplace/cell_editor.h"
#include "inplace/edit_actions.h"
#include "runtime/core/per_thread.h"
#include "runtime/data/queue.h"
#include "runtime/storage/file.h"
#include "runtime/storage/view.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"
#include "window/requests.h"
#include "window/toolbar_router.h"
#include "window/window_controller.h"

namespace app {
namespace {

// Each list procedure prepares its view once per thread; the view closes
// when the thread ends (before the thread's file instance goes).
struct ThreadViews {
  std::map<std::string, std::unique_ptr<rt::View>, std::less<>> byProcedure;
};
rt::PerThread<ThreadViews> threadViews;

}  // namespace

rt::View& InventoryView(const char* procedure) {
  std::unique_ptr<rt::View>& view = threadViews->byProcedure[procedure];
  if (!view) {
    view = std::make_unique<rt::View>(PIDetail().Instance());
    for (int field : {PID::SKU, PID::DESCRIPTION, PID::OLDONHAND, PID::NEWONHAND, PID::SCANNED,
                      PID::PARTNUMBER, PID::VENDOR, PID::DEPARTMENT, PID::SORTNUMBER, PID::USERDEF}) {
      view->Project(field);
    }
  }
  return *view;
}

namespace {

// The sort orders in the order they are defined; SelectSort numbers them
// so.  The tab that chooses each is in ReapplySort.
struct SortDef {
  int key;
  int entry;
  int field;
};
constexpr SortDef kSorts[] = {
    {PID::PIVENDNUMKEY, kVendorEntry, PID::VENDOR},
    {PID::PIPARTKEY, kPartEntry, PID::PARTNUMBER},
    {PID::PIUSERKEY, kUserEntry, PID::USERDEF},
    {PID::PIDEPTKEY, kDepartmentEntry, PID::DEPARTMENT},
    {PID::PISKUKEY, kSkuEntry, PID::SKU},
};
static_assert(std::size(kSorts) == kInventorySortCount);
constexpr int kSortCount = kInventorySortCount;

// Record field and row field of each column, in column order.
constexpr struct {
  int record;
  int row;
} kColumns[] = {
    {PID::SKU, kRowSku},
    {PID::DESCRIPTION, kRowDescription},
    {PID::OLDONHAND, kRowOldOnHand},
    {PID::NEWONHAND, kRowNewOnHand},
    {PID::SCANNED, kRowScanned},
    {PID::PARTNUMBER, kRowPartNumber},
    {PID::VENDOR, kRowVendor},
    {PID::DEPARTMENT, kRowDepartment},
    {PID::SORTNUMBER, kRowSortNumber},
    {PID::USERDEF, kRowUserDef},
};

class InventoryBrowse : public InventoryBrowseList {
 public:
  InventoryBrowse() { USEPOPUP = 1; }

  // The popup menu offers moving around only: the list edits in place.
  void RegisterKeys() override {
    EDITVIAPOPUP = 0;
    BrowseList::RegisterKeys();
  }
};

// Everything one run of a list owns; destroyed in reverse, so the
// in-place editor goes first, the locators before the list, and the list
// before the quantity editor it lists, the window definition and the
// queue it shows.
struct ListRun {
  explicit ListRun(const ListKind& k)
      : kind(k),
        blind(count::BlindCounting()),
        rows(ListRowLayout()),
        window(ListWindowDefinition(&rows, blind)),
        view(InventoryView(k.name)) {}

  const ListKind& kind;
  bool blind;  // as the count settings were when the list opened
  rt::Queue rows;
  rt::WindowDef window;
  rt::View& view;
  kit::ToolbarRouter toolbar;
  std::unique_ptr<kit::CellEditor> quantityEditor;
  InventoryBrowse list;
  kit::IncrementalListLocator locators[kSortCount];
  InventoryRowEditor editor;
};

// Columns that are shown but never edited.  Part Number (6) is not among
// them, so it gets the in-place editor's plain entry.
constexpr int kReadOnlyColumns[] = {1, 9, 3, 2, 5, 7, 8, 10};

class ListController : public ProcedureWindow {
 public:
  explicit ListController(ListRun& run) : ProcedureWindow(run.kind.name, kClaimFiles), run_(run) {}

  kit::Severity Setup() override {
    kit::Severity r = ProcedureWindow::Setup();
    if (r != kit::SevBenign) return r;
    FIRSTFIELD = kBrowseList;
    AttachToolbar(run_.toolbar);
    AddResponseButton(kCloseButton, kit::RespCancelled);

    InventoryBrowse& list = run_.list;
    list.Setup(kBrowseList, run_.rows.What(kRowViewPosition), this, PIDetailRelations(), &run_.rows,
               &run_.view);
    kit::AttachInPlaceEditor(list, &run_.editor);
    list.SetColumnEditor(run_.quantityEditor.get(), kQuantityColumn, 0);
    for (int column : kReadOnlyColumns) list.SetColumnEditor(nullptr, column, 0);
    // Up and Down save the row and go on with the next one in the same column.
    list.ARROWACTION = kit::ActionFlagNextRow | kit::ActionFlagSameColumn;
    list.DELETEACTION = kit::RowDeleteAction::AtOnce;
    if (REQUEST != kit::ReqView) list.CHANGECONTROL = kChangeButton;

    OpenAtSavedPlace(run_.window);
    if (run_.kind.barOnlyWhenFocused) rt::SetProp(kBrowseList, rt::PropBarAlways, 0L);
    list.Q = &run_.rows;
    DefineInventorySorts(list, run_.locators);
    BindInventoryColumns(list, run_.rows, run_.blind);
    RegisterKeys();
    return kit::SevBenign;
  }

 private:
  ListRun& run_;
};

}  // namespace

void DefineInventorySorts(kit::BrowseList& list, kit::IncrementalListLocator* locators) {
  rt::File& pid = PIDetail().Instance();
  for (int n = 0; n < kSortCount; ++n) {
    list.DefineSortOrder(nullptr, kSorts[n].key);
    list.AttachLocator(&locators[n]);
    locators[n].Setup(kSorts[n].entry, pid.Field(kSorts[n].field), 1, &list);
  }
}

namespace {

// What a blind list's Old On Hand column is bound to: a field of the same
// type that nothing writes, one per thread.
rt::AnyRef OldOnHandStandIn() {
  thread_local std::array<std::byte, 8> zero{};
  zero.fill(std::byte{0});
  return rt::AnyRef(zero.data(), *PIDetail().Layout().Field(PID::OLDONHAND));
}

}  // namespace

void BindInventoryColumns(kit::BrowseList& list, rt::Queue& rows, bool blind) {
  rt::File& pid = PIDetail().Instance();
  for (const auto& c : kColumns) {
    rt::AnyRef record = blind && c.record == PID::OLDONHAND ? OldOnHandStandIn() : pid.Field(c.record);
    list.BindColumn(record, rows.What(c.row));
  }
}

// Tab 1 (SKU) is the last order defined; tabs 2 to 5 are orders 1 to 4.
void InventoryBrowseList::ReapplySort(uint8_t force) {
  int tab = std::atoi(rt::GetProp(kCurrentTab, rt::PropSelected).c_str());
  SelectSort(tab >= 2 && tab <= 5 ? static_cast<uint8_t>(tab - 1) : uint8_t{5}, force);
}

void InventoryBrowseList::LoadPage(uint8_t mode) {
  BrowseList::LoadPage(mode);
  NoteHighlight();
}

void InventoryBrowseList::HandleNewSelection() {
  BrowseList::HandleNewSelection();
  NoteHighlight();
}

void InventoryBrowseList::NoteHighlight() {
  if (Q == nullptr || LISTQUEUE == nullptr || CURRENTCHOICE < 1) return;
  if (LISTQUEUE->ReadAt(CURRENTCHOICE) == 0) NoteHighlightedLine(Q->What(kRowSku).Text());
}

void RunInventoryList(const ListKind& kind) {
  auto run = std::make_unique<ListRun>(kind);
  if (kind.quantityEditor) run->quantityEditor = kind.quantityEditor(run->rows);
  auto controller = std::make_unique<ListController>(*run);
  ThreadResponse() = controller->Execute();
  controller.reset();
  run.reset();
}

}  // namespace app
