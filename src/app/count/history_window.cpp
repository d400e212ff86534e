/*
 * Runs a read-only browse of the count history and keeps the one piece of state the count lists
 * share with it, the highlighted SKU. HistoryRun owns the row queue, window, view, list and SKU
 * bytes of one run; HistoryController opens the files, defines the two orders and binds the
 * columns. The selected tab decides which order the list uses, and the run's SKU bytes limit the
 * second one. Those same bytes are edited by the go-to entry and filled from the highlight, so a
 * new SKU shows once ReapplySort has run.
 */
#include "app/count/history_window.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "app/procedure_window.h"
#include "app/thread_state.h"
#include "browse/browse_list.h"
#include "dictionary/count_history_access.h"
#include "runtime/data/any_ref.h"
#include "runtime/data/queue.h"
#include "runtime/storage/file.h"
#include "runtime/storage/view.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/windows.h"
#include "window/window_controller.h"

namespace app {

const char* const kCountHistoryCaption = "Count History";

namespace {

// Field numbers of the display queue, counted from 1; HistoryRowLayout must add its fields in this
// order.
enum HistoryRow : int {
  kRowTime = 1,
  kRowStation,
  kRowUser,
  kRowAction,
  kRowSku,
  kRowOld,
  kRowNew,
  kRowChange,
  kRowMark,
  kRowViewPosition,
};

// Drives both the view's projection and the list's column binding, so a column added here is read
// from the file as well as shown.
constexpr struct {
  int record;
  int row;
} kColumns[] = {
    {HIS::TIME, kRowTime},      {HIS::STATION, kRowStation}, {HIS::USER, kRowUser},
    {HIS::ACTION, kRowAction},  {HIS::SKU, kRowSku},         {HIS::OLDONHAND, kRowOld},
    {HIS::NEWONHAND, kRowNew},  {HIS::CHANGE, kRowChange},
};

// One column for each row field from kRowTime to kRowChange, in that order; the mark and the view
// position come after them and have no column.
constexpr const char* kHistoryFormat =
    "96L(2)|M~Time~@s24@60L(2)|M~Station~@s40@44L(2)|M~User~@s32@40L(2)|M~Action~@s12@"
    "56L(2)|M~SKU~@s16@40R(2)|M~Old~L(2)@n-_9.2@40R(2)|M~New~L(2)@n-_9.2@160L(2)|M~Change~@s160@";

// The orders, as the browse list numbers them.
constexpr uint8_t kAllEntries = 1;
// These follow the order of the DefineSortOrder calls in Setup: swapping those calls would swap
// what the tabs show.
constexpr uint8_t kLineEntries = 2;

struct Highlight {
  std::mutex mu;
  std::string sku;
};

// Made on first use and never freed, so a thread still running while the program ends does not
// find it destroyed.
Highlight& SharedHighlight() {
  static Highlight* h = new Highlight;
  return *h;
}

std::string Trimmed(std::string s) {
  // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

uint8_t OrderOfTab() {
  // The property comes as text; "This Line" is the second tab added to the sheet, and any other
  // answer counts as "All".
  return rt::GetProp(kHistorySheet, rt::PropSelected) == "2" ? kLineEntries : kAllEntries;
}

class HistoryBrowse : public kit::BrowseList {
 public:
  explicit HistoryBrowse(const rt::AnyRef& sku) : sku_(sku) {}

  // Nothing to edit: the popup only moves around.
  void RegisterKeys() override {
    EDITVIAPOPUP = 0;
    BrowseList::RegisterKeys();
  }

  // Other entries than those shown start from the newest: going on from
  // the highlighted entry would mean nothing in another SKU's entries.
  void ReapplySort(uint8_t force) override {
    const uint8_t order = OrderOfTab();
    const std::string sku = order == kLineEntries ? Trimmed(sku_.Text()) : "";
    SelectSort(order, force);
    // With the same tab and SKU the list keeps its page and highlight. A new SKU under the same
    // tab does not change the order, which is why the SKU is compared too.
    if (order == shownOrder_ && sku == shownSku_) return;
    shownOrder_ = order;
    shownSku_ = sku;
    ResetView();
    LoadPage(kit::LoadFromPosition);
    RefreshDisplay();
    PostSelectionChange();
  }

 private:
  rt::AnyRef sku_;
  uint8_t shownOrder_ = kAllEntries;
  std::string shownSku_;
};

// Everything one run owns; destroyed in reverse, the list before the
// window definition and queue it shows.
struct HistoryRun {
  // Members are built in the order they are declared, so `sku` already exists when SkuRef is
  // called for the window and the list.
  HistoryRun()
      : rows(HistoryRowLayout()),
        window(HistoryWindowDefinition(&rows, SkuRef())),
        view(CountHistory().Instance()),
        list(SkuRef()) {
    for (const auto& c : kColumns) view.Project(c.record);
  }
  rt::AnyRef SkuRef() {
    // Describes the local bytes with the type and size of the file's own SKU field, so the range
    // limit compares like with like.
    rt::FieldDesc d = *CountHistory().Layout().Field(HIS::SKU);
    return rt::AnyRef(sku.data(), d);
  }

  std::array<std::byte, 16> sku{};  // the SKU "&This Line" shows
  rt::Queue rows;
  rt::WindowDef window;
  rt::View view;
  HistoryBrowse list;
};

class HistoryController : public ProcedureWindow {
 public:
  explicit HistoryController(HistoryRun& run) : ProcedureWindow(kCountHistoryProcedure, kNoFiles), run_(run) {}

  kit::Severity Setup() override {
    kit::Severity r = ProcedureWindow::Setup();
    if (r != kit::SevBenign) return r;
    FIRSTFIELD = kHistoryList;
    AddResponseButton(kHistoryCloseButton, kit::RespCancelled);
    run_.SkuRef().SetText(HighlightedLine());
    CountHistoryRelations()->OpenAll(false);
    // Shutdown closes the files only when this is set, so a Setup that stopped earlier does not
    // close what it never opened.
    opened_ = true;

    HistoryBrowse& list = run_.list;
    list.Setup(kHistoryList, run_.rows.What(kRowViewPosition), this, CountHistoryRelations(), &run_.rows,
               &run_.view);
    OpenAtSavedPlace(run_.window);
    rt::File& h = CountHistory().Instance();
    // Newest first: the sequence key read backwards.
    list.DefineSortOrder(nullptr, HIS::SEQUENCEKEY);
    list.DefineOrder("-HIS:SEQUENCE");
    // One SKU's entries, newest first.
    list.DefineSortOrder(nullptr, HIS::SKUKEY);
    list.DefineOrder("UPPER(HIS:SKU),-HIS:SEQUENCE");
    // The limit and its range pair come after the second order is defined so that they apply to
    // that one; the first stays unlimited.
    list.SetLimitType(kit::LimitFixed);
    list.AddRangePair(h.Field(HIS::SKU), run_.SkuRef());
    for (const auto& c : kColumns) list.BindColumn(h.Field(c.record), run_.rows.What(c.row));
    RegisterKeys();
    return kit::SevBenign;
  }

  kit::Severity Shutdown() override {
    kit::Severity r = ProcedureWindow::Shutdown();
    if (opened_ && CountHistoryRelations()) CountHistoryRelations()->CloseAll(false);
    opened_ = false;
    return r;
  }

  kit::Severity HandleAccepted() override {
    if (rt::Accepted() == kHistorySkuEntry) {
      ShowLine();
      return kit::SevNotify;
    }
    return WindowController::HandleAccepted();
  }

  kit::Severity HandleNewSelection() override {
    // "This Line" follows the count lists' highlight each time it is chosen.
    if (rt::Field() == kHistorySheet && OrderOfTab() == kLineEntries) {
      const std::string sku = HighlightedLine();
      // With no line highlighted yet, the SKU already in the entry stays.
      if (!sku.empty()) {
        run_.SkuRef().SetText(sku);
        rt::Display(kHistorySkuEntry);
      }
    }
    return WindowController::HandleNewSelection();
  }

 private:
  // The steps depend on each other: the typed text must reach the SKU bytes, and the second tab
  // must be selected, before ReapplySort reads both. Otherwise it would list the old SKU or all
  // entries.
  void ShowLine() {
    rt::Update(kHistorySkuEntry);
    if (OrderOfTab() != kLineEntries) rt::SetProp(kHistorySheet, rt::PropSelected, 2L);
    run_.list.ReapplySort(1);
    rt::Select(kHistoryList);
  }

  HistoryRun& run_;
  bool opened_ = false;
};

}  // namespace

rt::RecordLayout HistoryRowLayout() {
  rt::RecordLayout r;
  r.AddString("HIS:TIME", HIS::kTimeSize);
  r.AddString("HIS:STATION", HIS::kStationSize);
  r.AddString("HIS:USER", HIS::kUserSize);
  r.AddString("HIS:ACTION", HIS::kActionSize);
  r.AddString("HIS:SKU", 16);
  r.AddDecimal("HIS:OLDONHAND", 7, 2);
  r.AddDecimal("HIS:NEWONHAND", 7, 2);
  r.AddString("HIS:CHANGE", HIS::kChangeSize);
  r.AddByte("MARK");
  r.AddString("VIEWPOSITION", 1024);
  return r;
}

rt::WindowDef HistoryWindowDefinition(rt::Queue* rows, rt::AnyRef sku) {
  using rt::ControlDef;
  using rt::kDefault;
  rt::WindowDef w = rt::WindowDef::Window(kCountHistoryCaption, {kDefault, kDefault, 480, 236});
  w.font = {"Arial", 8, 400};
  w.mdiChild = true;
  w.resizable = true;
  w.Add(ControlDef::List(kHistoryList, "?HistoryList", {8, 22, 464, 186}, kHistoryFormat))
      .Rows(rows)
      .Immediate()
      .VScroll()
      .Msg("Who changed which line, when, newest first");
  w.Add(ControlDef::Sheet(kHistorySheet, "?HistorySheet", {4, 4, 472, 208}));
  w.Add(ControlDef::Tab(kHistoryAllTab, "?AllTab", "&All", kHistorySheet));
  w.Add(ControlDef::Tab(kHistoryLineTab, "?ThisLineTab", "&This Line", kHistorySheet));
  w.Add(ControlDef::Prompt(kHistorySkuPrompt, "?GoToSku:Prompt", "&Go To (SKU):", {330, 6, kDefault, kDefault}))
      .Parent(kHistoryLineTab);
  w.Add(ControlDef::Entry(kHistorySkuEntry, "?GoToSku", "@s16", {384, 6, 84, 10}, sku)).Parent(kHistoryLineTab);
  w.Add(ControlDef::Button(kHistoryCloseButton, "?Close", "&Close", {420, 216, 52, 14}));
  return w;
}

void NoteHighlightedLine(const std::string& sku) {
  Highlight& h = SharedHighlight();
  std::lock_guard<std::mutex> lock(h.mu);
  // Stored without trailing blanks, so a blank SKU reads back as empty, which HandleNewSelection
  // tests for.
  h.sku = Trimmed(sku);
}

std::string HighlightedLine() {
  Highlight& h = SharedHighlight();
  std::lock_guard<std::mutex> lock(h.mu);
  return h.sku;
}

void CountHistoryWindow() {
  auto run = std::make_unique<HistoryRun>();
  auto controller = std::make_unique<HistoryController>(*run);
  ThreadResponse() = controller->Execute();
  // The controller refers to the run, so it is destroyed first.
  controller.reset();
  run.reset();
}

}  // namespace app
