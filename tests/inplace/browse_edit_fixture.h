// A stock-count list edited in place, on real PIDetail files: a browse
// list in the part-number order over the lines of a temporary data
// folder, with its in-place editor, in a window of the headless presenter
// on a runtime thread of its own.  The test's own thread is a second
// station with a dictionary of its own, so it can change a line while the
// list edits it.
//
// Columns (column n shows queue field n): SKU (not editable), part number
// (the default entry editor), new quantity (the quantity editor), scan
// mark (not editable).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browse/browse_list.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "errors/error_reporter.h"
#include "errors/error_status.h"
#include "inplace/browse_in_place_editor.h"
#include "inplace/cell_editor.h"
#include "runtime/core/data_folder.h"
#include "runtime/data/queue.h"
#include "runtime/storage/file.h"
#include "runtime/storage/view.h"
#include "runtime/ui/ui_test_support.h"
#include "window/requests.h"
#include "window/window_controller.h"
#include "test_data_folder.h"

namespace inplace_test {

inline constexpr int kLineList = 1;
inline constexpr int kChange = 2;
inline constexpr int kInsert = 3;
inline constexpr int kDelete = 4;
inline constexpr int kAside = 5;  // a button that is none of the list's

enum LineColumn : int { ColLineSku = 1, ColLinePart = 2, ColLineQty = 3, ColLineScan = 4 };

inline rt::RecordLayout LineRowLayout() {
  rt::RecordLayout l;
  l.AddString("Q:SKU", 16);
  l.AddString("Q:PARTNUMBER", 16);
  l.AddDecimal("Q:NEWONHAND", 7, 2);
  l.AddString("Q:SCANNED", 1);
  l.AddByte("Q:MARK");
  l.AddString("Q:VIEWPOSITION", 1024);
  return l;
}

inline std::string Clipped(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Program code that a test runs on the window's thread, in whichever loop
// runs there: the window's own or a row edit's.
class Probes {
 public:
  static constexpr int kEvent = 0x7002;
  void Push(std::function<void()> fn) {
    std::lock_guard<std::mutex> g(mu_);
    fns_.push_back(std::move(fn));
  }
  // Runs the next probe when the current event is one; true then.
  bool RunIfProbe() {
    if (rt::CurrentEvent() != kEvent) return false;
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> g(mu_);
      if (fns_.empty()) return true;
      fn = std::move(fns_.front());
      fns_.pop_front();
    }
    fn();
    return true;
  }

 private:
  std::mutex mu_;
  std::deque<std::function<void()>> fns_;
};

// The list's editor, which also runs probes while a row is in edit.
class ProbedEditor : public kit::BrowseInPlaceEditor {
 public:
  explicit ProbedEditor(Probes& probes) : probes_(probes) {}
  kit::Severity HandleEvent() override {
    if (probes_.RunIfProbe()) return kit::SevNotify;
    return BrowseInPlaceEditor::HandleEvent();
  }

 private:
  Probes& probes_;
};

// What a test switches on before the list is set up.
struct LineListOptions {
  bool giveEditor = true;   // the procedure hands the list its editor
  kit::RowDeleteAction deleteAction = kit::RowDeleteAction::AtOnce;
  uint8_t arrowAction = 0;
  uint8_t enterAction = 0;
  uint8_t focusLossAction = 0;
  int visible = 0;          // rows the list shows; 0: as many as fit
};

// The objects of one list window, made and shut down on its thread.
struct LineList {
  LineList(kit::ErrorReporter* reporter, const LineListOptions& o, Probes& probes)
      : queue(LineRowLayout()), editor(probes) {
    app::OpenDictionary();
    links = app::PIDetailRelations();
    links->OpenAll(false);
    rt::File& file = *app::PIDetailAccess()->FILE;
    view = std::make_unique<rt::View>(file);
    window.Setup();
    window.MYWINDOW = rt::Target();
    window.ERRORS = reporter;
    window.VCRREQUEST = &nav;
    rt::SetFrom(kLineList, &queue);
    list.Setup(kLineList, queue.What(6), &window, links, &queue, view.get());
    list.DefineSortOrder(nullptr, PID::PIPARTKEY);
    list.SelectSortOrder(1);
    list.BindColumn(file.Field(PID::SKU), queue.What(1));
    list.BindColumn(file.Field(PID::PARTNUMBER), queue.What(2));
    list.BindColumn(file.Field(PID::NEWONHAND), queue.What(3));
    list.BindColumn(file.Field(PID::SCANNED), queue.What(4));
    kit::AttachInPlaceEditor(list, o.giveEditor ? &editor : nullptr);
    columnEditors.push_back(list.SetColumnEditor(&quantity, ColLineQty, 0));
    for (int n : {ColLineSku, ColLineScan}) columnEditors.push_back(list.SetColumnEditor(nullptr, n, 0));
    list.DELETEACTION = o.deleteAction;
    list.ARROWACTION = o.arrowAction;
    list.ENTERACTION = o.enterAction;
    list.FOCUSLOSSACTION = o.focusLossAction;
    list.CHANGECONTROL = kChange;
    list.INSERTCONTROL = kInsert;
    list.DELETECONTROL = kDelete;
    list.RegisterKeys();
    window.Refresh(0);
  }
  ~LineList() {
    rt::SetFrom(kLineList, nullptr);
    list.Shutdown();
    window.Shutdown();
    view.reset();
    links->CloseAll(false);
    app::CloseDictionary();
  }
  // What the window's controller does with each event.
  void Dispatch() {
    list.WINDOWCOMPONENT.HandleEvent();
    if (list.WINDOWCOMPONENT.NeedsRefresh()) window.Refresh(0);
  }
  rt::AnyRef Record(int field) { return app::PIDetailAccess()->BufferField(field); }

  rt::Queue queue;
  kit::RelationLinks* links = nullptr;
  std::unique_ptr<rt::View> view;
  int32_t nav = 0;
  kit::WindowController window;
  kit::BrowseList list;
  ProbedEditor editor;
  kit::EntryCellEditor quantity;
  std::vector<kit::Severity> columnEditors;
};

class LineListTest : public rt_ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    dir_ = rud_test::MakeTestDataFolder("bipe");
    ASSERT_FALSE(dir_.empty());
    kit::ErrorReporterHooks hooks;
    hooks.message = [this](std::string_view, std::string_view, std::string_view, int, int def, int) {
      std::lock_guard<std::mutex> g(mu_);
      const int id = reporter_.CurrentErrorId();
      reported_.push_back(id);
      auto a = answers_.find(id);
      return a != answers_.end() ? a->second : def;
    };
    hooks.halt = [](int, std::string_view) {};
    reporter_.SetHooks(hooks);
    reporter_.Setup(&status_);
    app::SetDictionaryErrorReporter(&reporter_);
    app::OpenDictionary();  // the second station's
  }
  void TearDown() override {
    // Closing the window ends an edit still running and the list with it.
    CloseAll();
    EXPECT_EQ(lines_, nullptr) << "the window's objects must end on its thread";
    UiTest::TearDown();
    app::CloseDictionary();
    rt::EndThreadFiles();
    app::SetDictionaryErrorReporter(nullptr);
    rud_test::RemoveTestDataFolder(dir_);
  }

  // Lines 1..n: SKU "S0i", part number "P0i", new quantity i.
  void AddLines(int n) {
    for (int i = 1; i <= n; ++i) {
      kit::FileAccess& a = *app::PIDetailAccess();
      a.FILE->Clear();
      a.BufferField(PID::SORTNUMBER).SetText(std::to_string(i));
      a.BufferField(PID::SKU).SetText("S0" + std::to_string(i));
      a.BufferField(PID::PARTNUMBER).SetText("P0" + std::to_string(i));
      a.BufferField(PID::NEWONHAND).SetText(std::to_string(i));
      ASSERT_EQ(a.AddRecord(), kit::SevBenign);
    }
  }

  // Opens the list window over n lines with row `row` highlighted.
  void Open(int n, int row = 1, LineListOptions options = {}) {
    AddLines(n);
    const int height = options.visible > 0 ? 12 + 10 * options.visible : 120;
    rt::WindowDef def = rt::WindowDef::Window("Lines", {0, 0, 260, 180});
    def.Add(rt::ControlDef::List(kLineList, "?LIST", {4, 4, 240, height},
                                 "50L~SKU~@s16@60L~Part~@s16@40R~New~@n-_9.2@20C~Scan~@s1@"))
        .Immediate();
    def.Add(rt::ControlDef::Button(kChange, "?CHANGE", "&Change", {4, 150, 40, 14}));
    def.Add(rt::ControlDef::Button(kInsert, "?INSERT", "&Insert", {50, 150, 40, 14}));
    def.Add(rt::ControlDef::Button(kDelete, "?DELETE", "&Delete", {96, 150, 40, 14}));
    def.Add(rt::ControlDef::Button(kAside, "?ASIDE", "&Aside", {142, 150, 40, 14}));
    window_ = Run(
        def,
        [this] {
          if (probes_.RunIfProbe()) return 1;
          if (lines_) lines_->Dispatch();
          if (lines_ && (rt::CurrentEvent() == rt::EventCloseWindow || rt::CurrentEvent() == rt::EventCloseDown)) {
            lines_.reset();
          }
          return 0;
        },
        [this, options, row] {
          lines_ = std::make_unique<LineList>(&reporter_, options, probes_);
          lines_->list.ILC->SelectRow(row);
          lines_->list.CURRENTCHOICE = row;
        });
    ASSERT_NE(window_, 0);
  }

  // Runs f on the window's thread, also while a row is in edit.
  template <class F>
  auto On(F f) {
    decltype(f()) out{};
    probes_.Push([&] { out = f(); });
    EXPECT_TRUE(rt::Post(Probes::kEvent, 0, 0, window_));
    Settle();
    return out;
  }

  // The user's part.
  void Click(int control) {
    ASSERT_TRUE(screen_->Click(window_, control)) << screen_->LastRefusal();
    Settle();
  }
  void ClickCell(int row, int column) {
    ASSERT_TRUE(screen_->ClickCell(window_, kLineList, row, column)) << screen_->LastRefusal();
    Settle();
  }
  void DoubleClickCell(int row, int column) {
    ASSERT_TRUE(screen_->DoubleClickCell(window_, kLineList, row, column)) << screen_->LastRefusal();
    Settle();
  }
  // The control placed over a column; 0 none.
  int PlacedOver(int column) {
    return std::atoi(rt::GetPropOf(window_, kLineList, rt::PropColumnEditControl, column).c_str());
  }
  int EditorColumn() {
    for (int c = ColLineSku; c <= ColLineScan; ++c) {
      if (PlacedOver(c) != 0) return c;
    }
    return 0;
  }
  void Type(const std::string& text) {
    const int c = PlacedOver(EditorColumn());
    ASSERT_NE(c, 0) << "no row in edit";
    ASSERT_TRUE(screen_->TypeText(window_, c, text)) << screen_->LastRefusal();
    Settle();
  }
  void Press(int key) {
    const int c = PlacedOver(EditorColumn());
    ASSERT_NE(c, 0) << "no row in edit";
    ASSERT_TRUE(screen_->PressKey(window_, key, c)) << screen_->LastRefusal();
    Settle();
  }

  // What the list shows: cell (row, column) as the screen has it.
  std::string Cell(int row, int column) {
    auto cells = screen_->ListCells(window_, kLineList);
    if (row < 1 || row > static_cast<int>(cells.size())) return "<no row>";
    std::string t = cells[row - 1][column - 1];
    const size_t b = t.find_first_not_of(' ');
    return b == std::string::npos ? "" : Clipped(t.substr(b));
  }
  int Focused() {
    for (const auto& c : screen_->Controls(window_)) {
      if (c.focused) return c.number;
    }
    return 0;
  }
  int Highlighted() { return screen_->ListHighlightedRow(window_, kLineList); }
  long Rows() { return static_cast<long>(screen_->ListCells(window_, kLineList).size()); }

  // The stored line with that sort number, as the second station reads it
  // now: "part qty scan", or "<none>".
  std::string Stored(int sort) {
    kit::FileAccess& a = *app::PIDetailAccess();
    a.BufferField(PID::SORTNUMBER).SetText(std::to_string(sort));
    if (a.TryGetByKey(PID::PISORTKEY) != kit::SevBenign) return "<none>";
    return Clipped(a.BufferField(PID::PARTNUMBER).Text()) + " " + a.BufferField(PID::NEWONHAND).Text() + " " +
           Clipped(a.BufferField(PID::SCANNED).Text());
  }
  // The second station changes a line's quantity.
  void ChangeElsewhere(int sort, const std::string& qty) {
    kit::FileAccess& a = *app::PIDetailAccess();
    a.BufferField(PID::SORTNUMBER).SetText(std::to_string(sort));
    ASSERT_EQ(a.TryGetByKey(PID::PISORTKEY), kit::SevBenign);
    a.BufferField(PID::NEWONHAND).SetText(qty);
    ASSERT_EQ(a.ChangeRecord(), kit::SevBenign);
  }
  std::vector<int> Reported() {
    std::lock_guard<std::mutex> g(mu_);
    return reported_;
  }
  void Answer(int error, int button) {
    std::lock_guard<std::mutex> g(mu_);
    answers_[error] = button;
  }

  std::string dir_;
  kit::ThreadErrorStatus status_;
  kit::ErrorReporter reporter_;
  std::mutex mu_;
  std::vector<int> reported_;
  std::map<int, int> answers_;
  Probes probes_;
  std::unique_ptr<LineList> lines_;
  int window_ = 0;
};

}  // namespace inplace_test
