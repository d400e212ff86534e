#include "app/count/count_lines.h"

#include <memory>
#include <vector>

#include "app/count/count_line_form.h"
#include "app/count/count_settings.h"
#include "app/inventory_list.h"
#include "app/list_window.h"
#include "app/procedure_window.h"
#include "app/startup.h"
#include "app/thread_state.h"
#include "browse/browse_list.h"
#include "browse/list_locator.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "runtime/data/queue.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"
#include "settings/runtime_window.h"
#include "window/requests.h"
#include "window/toolbar_router.h"
#include "window/window_controller.h"

namespace app {

const char* const kCountLinesCaption = "Count Lines";

namespace {

// The list's update procedure, as the browse list numbers it.
constexpr int32_t kCountLineForm = 1;
// An alert slot the browse list leaves free: Enter changes the line.
constexpr int kEnterAlertSlot = 247;

class CountLinesBrowse : public InventoryBrowseList {
 public:
  CountLinesBrowse() { USEPOPUP = 1; }

  // The popup menu offers the record actions, and Enter on a line changes
  // it as Ctrl+Enter and a double click do.
  void RegisterKeys() override {
    EDITVIAPOPUP = 1;
    BrowseList::RegisterKeys();
    rt::SetProp(static_cast<int>(ILC->Control()), rt::PropAlert, static_cast<long>(rt::KeyEnter), kEnterAlertSlot);
  }

  uint8_t HandleKey() override {
    if (rt::KeyCode() != rt::KeyEnter) return BrowseList::HandleKey();
    if (RowCount() == 0 || !CHANGECONTROL || rt::GetProp(CHANGECONTROL, rt::PropDisable) == "1") return 0;
    rt::Post(rt::EventAccepted, CHANGECONTROL);
    CopyRowToRecord();
    RefreshDisplay();
    PostSelectionChange();
    return 1;
  }
};

// Everything one run owns; destroyed in reverse, the locators before the
// list and the list before the window definition and queue it shows.
struct CountLinesRun {
  CountLinesRun()
      : blind(count::BlindCounting()),
        rows(ListRowLayout()),
        window(CountLinesWindowDefinition(&rows, blind)),
        view(InventoryView(kCountLinesProcedure)) {}

  bool blind;  // as the count settings were when the list opened
  rt::Queue rows;
  rt::WindowDef window;
  rt::View& view;
  kit::ToolbarRouter toolbar;
  CountLinesBrowse list;
  kit::IncrementalListLocator locators[kInventorySortCount];
};

// New lines of this thread take the next free sort number as they are
// added.  The access
// object is this thread's alone, so the inventory lists on other threads
// keep the file's plain keys.
void NumberNewLines(kit::FileAccess& access, bool on) {
  if (!access.KEYS) return;
  for (kit::KeyEntry& key : *access.KEYS) {
    if (key.KEY == PID::PISORTKEY) key.AUTOINC = on ? 1 : 0;
  }
  access.HASAUTOINC = on ? 1 : 0;
  access.AUTOINCDONE = 0;
  // A line reaches the file only when the user confirms it: until then the
  // form shows the number it expects, and others see no half-made line.
  access.SetNumberWhenAdded(on);
}

class CountLinesController : public ProcedureWindow {
 public:
  explicit CountLinesController(CountLinesRun& run)
      : ProcedureWindow(kCountLinesProcedure, kClaimFiles), run_(run) {}

  kit::Severity Setup() override {
    kit::Severity r = ProcedureWindow::Setup();
    if (r != kit::SevBenign) return r;
    FIRSTFIELD = kBrowseList;
    AttachToolbar(run_.toolbar);
    AddResponseButton(kCloseButton, kit::RespCancelled);
    NumberNewLines(*PIDetailAccess(), true);

    CountLinesBrowse& list = run_.list;
    list.Q = &run_.rows;
    list.Setup(kBrowseList, run_.rows.What(kRowViewPosition), this, PIDetailRelations(), &run_.rows, &run_.view);
    list.ASKPROCEDURE = kCountLineForm;
    list.INSERTCONTROL = kInsertButton;
    list.CHANGECONTROL = kChangeButton;
    list.DELETECONTROL = kDeleteButton;

    OpenAtSavedPlace(run_.window);
    DefineInventorySorts(list, run_.locators);
    BindInventoryColumns(list, run_.rows, run_.blind);
    RegisterKeys();
    return kit::SevBenign;
  }

  // The other lists of this program keep the file's plain keys.
  void BeforeReleasingFiles() override { NumberNewLines(*PIDetailAccess(), false); }

  uint8_t CallProcedure(int32_t number, uint8_t request) override {
    if (number != kCountLineForm) return WindowController::CallProcedure(number, request);
    ThreadRequest() = request;
    uint8_t response = RunCountLineForm();
    // The form is a window of this thread: the list is the target again.
    rt::SetTarget(MYWINDOW);
    return response;
  }

 private:
  CountLinesRun& run_;
};

}  // namespace

// The inventory list's window with its record buttons shown, in the order
// Tab visits them, inside one group along the bottom edge.
rt::WindowDef CountLinesWindowDefinition(rt::Queue* rows, bool blind) {
  using rt::ControlDef;
  rt::WindowDef w = ListWindowDefinition(rows, blind);
  w.caption = kCountLinesCaption;
  std::vector<ControlDef> kept;
  for (ControlDef& c : w.controls) {
    if (c.number < kInsertButton || c.number > kCloseButton) kept.push_back(std::move(c));
  }
  w.controls = std::move(kept);
  w.Add(ControlDef::Group(kButtonGroup, "?GROUP6", "", {149, 195, 197, 39}));
  w.Add(ControlDef::Button(kInsertButton, "?INSERT:2", "&Insert", {153, 208, 45, 14})).Parent(kButtonGroup);
  w.Add(ControlDef::Button(kChangeButton, "?CHANGE:2", "C&hange", {200, 208, 45, 14})).Parent(kButtonGroup);
  w.Add(ControlDef::Button(kDeleteButton, "?DELETE:2", "De&lete", {247, 208, 45, 14})).Parent(kButtonGroup);
  w.Add(ControlDef::Button(kCloseButton, "?CANCEL", "&Close", {297, 208, 45, 14})).Parent(kButtonGroup);
  return w;
}


void CountLines() {
  auto run = std::make_unique<CountLinesRun>();
  auto controller = std::make_unique<CountLinesController>(*run);
  ThreadResponse() = controller->Execute();
  controller.reset();
  run.reset();
}

}  // namespace app
