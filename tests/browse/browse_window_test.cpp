// A browse list in a real window of the headless presenter, on its own
// runtime thread: the scroll bar and its thumb, the posted new selection,
// the dragged thumb, and the locator's entry and keystrokes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "browse/browse_list.h"
#include "browse/list_locator.h"
#include "browse_page_fixture.h"
#include "data/file_access.h"
#include "data/relation_links.h"
#include "errors/error_reporter.h"
#include "runtime/core/data_folder.h"
#include "runtime/data/queue.h"
#include "runtime/storage/view.h"
#include "runtime/ui/ui_test_support.h"
#include "popup/popup_menu.h"
#include "window/requests.h"
#include "window/window_controller.h"
#include "test_data_folder.h"

namespace kit::test {
namespace {

using rt_ui_test::UiTest;

// Runs a browse list inside a real window of the headless screen and checks what a user would see
// after keys, clicks and scroll bar moves. Open writes the parts on the test's thread, then starts
// the window, whose own thread builds a Rig with the objects the list needs and passes events to
// Rig::Dispatch. A test acts through screen_, lets Settle finish before it looks at the result,
// and reaches into the Rig through Call or On, which run on the window's thread. The Rig must also
// end on that thread, either on a close event or in TearDown.
constexpr int kList = 1;
constexpr int kNameEntry = 2;
constexpr int kOk = 3;
constexpr int kBackEntry = 4;
constexpr int kInsert = 5;
constexpr int kChange = 6;
constexpr int kDelete = 7;
constexpr int kSelect = 8;

// What a test switches on before the list is set up.
struct RigOptions {
  // Tests name these in designated initialisers, which must keep the order of declaration here.
  bool selecting = false;
  bool editViaPopup = false;
  bool buttons = false;
  bool usePopup = false;
};

// Everything a list window owns, made and shut down on the window's thread.
struct Rig {
  Rig(const rt::FileDecl& decl, ErrorReporter* reporter, RigOptions options = {})
      : file(decl.Instance()), view(file), queue(PartRowLayout()) {
    access.FILE = &file;
    access.ERRORS = reporter;
    access.Prepare();
    access.Setup(&file, reporter);
    for (int k = 1; k <= decl.KeyCount(); ++k) access.DeclareKey(k, decl.Key(k)->label);
    links.Setup(&access, false);
    window.REQUEST = options.selecting ? ReqSelect : ReqNone;
    window.Setup();
    window.MYWINDOW = rt::Target();
    // The id 77 belongs to none of the parts the tests add, so finding it in the buffer at close
    // shows that the list put the old record back.
    file.Field(kPartId).SetText("77");  // the caller's record
    rt::SetFrom(kList, &queue);
    browse.Setup(kList, queue.What(4), &window, &links, &queue, &view);
    browse.DefineSortOrder(nullptr, kPartNameKey);
    // AttachLocator and DefineOrder act on the order defined just before them, so each must follow
    // its own DefineSortOrder. SelectSortOrder(1) then makes the forward names the active order.
    browse.AttachLocator(&nameLocator);
    nameLocator.Setup(kNameEntry, file.Field(kPartName), 1, &browse);
    browse.DefineSortOrder(nullptr, kPartNameKey);  // the names backwards
    // Same key as the first order, but sorted by this expression, so 40 parts run from N040 down
    // to N001.
    browse.DefineOrder("-UPPER(PRT:NAME)");
    browse.AttachLocator(&backLocator);
    backLocator.Setup(kBackEntry, file.Field(kPartName), 1, &browse);
    browse.SelectSortOrder(1);
    browse.BindColumn(file.Field(kPartId), queue.What(1));
    browse.BindColumn(file.Field(kPartName), queue.What(2));
    if (options.buttons) {
      browse.INSERTCONTROL = kInsert;
      browse.CHANGECONTROL = kChange;
      browse.DELETECONTROL = kDelete;
      browse.SELECTCONTROL = kSelect;
    }
    browse.EDITVIAPOPUP = options.editViaPopup ? 1 : 0;
    browse.EnablePopup(options.usePopup ? 1 : 0);
    browse.RegisterKeys();
    window.Refresh(0);
  }
  // After the queue is unhooked, the objects shut down in the reverse of the order they were set
  // up, because the list uses the window and the relation links, and the links use the file
  // access.
  ~Rig() {
    rt::SetFrom(kList, nullptr);  // the list must not show a queue that is gone
    browse.Shutdown();
    window.Shutdown();
    links.Shutdown();
    access.Shutdown();
  }
  // What the window controller does with each event.
  void Dispatch() {
    // The list handles the event first, as that may change what it must show; only then is it
    // asked whether the window needs a refresh.
    browse.WINDOWCOMPONENT.HandleEvent();
    if (browse.WINDOWCOMPONENT.NeedsRefresh()) window.Refresh(0);
  }

  // This is the window thread's instance of the file. It must stay declared before view, which is
  // constructed from it, since members are initialised in declaration order.
  rt::File& file;
  FileAccess access;
  RelationLinks links;
  rt::View view;
  rt::Queue queue;
  WindowController window;
  BrowseList browse;
  IncrementalListLocator nameLocator;
  IncrementalListLocator backLocator;
};

class BrowseWindowTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    dir_ = rud_test::MakeTestDataFolder("browse");
    ASSERT_FALSE(dir_.empty());
    ErrorReporterHooks hooks;
    // Takes the place of a message box: it notes the error's id and returns the default answer, so
    // no test waits for a person. It can run on the window's thread, hence the lock.
    hooks.message = [this](std::string_view, std::string_view, std::string_view, int, int def, int) {
      std::lock_guard<std::mutex> g(mu_);
      reported_.push_back(reporter_.CurrentErrorId());
      return def;
    };
    hooks.halt = [](int, std::string_view) {};
    reporter_.SetHooks(hooks);
    reporter_.Setup(&status_);
    decl_ = PartDecl();
  }
  void TearDown() override {
    // A window still open here holds a live Rig, which is ended through Call on the window's
    // thread. When the window closed during the test, its event handler has done this already.
    if (rig_ && window_ && screen_->Window(window_)) Call(window_, [this] { rig_.reset(); });
    ASSERT_EQ(rig_, nullptr) << "the window's objects must end on its thread";
    UiTest::TearDown();
    rt::EndThreadFiles();
    rud_test::RemoveTestDataFolder(dir_);
  }

  // The records are written through this thread's instance, and the file is closed before the
  // window opens. Clear comes before each record, so group and number stay blank and nothing is
  // carried over from the one before.
  void AddParts(int n) {
    rt::File& f = decl_->Instance();
    ASSERT_EQ(f.Create(), 0);
    ASSERT_EQ(f.Open(), 0);
    for (int i = 1; i <= n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "N%03d", i);
      f.Clear();
      f.Field(kPartId).SetText(std::to_string(i));
      f.Field(kPartName).SetText(name);
      ASSERT_EQ(f.Add(), 0);
    }
    f.Close();
  }

  // Opens the list window over n parts.
  void Open(int n, RigOptions options = {}) {
    AddParts(n);
    rt::WindowDef def = rt::WindowDef::Window("Parts", {0, 0, 220, 160});
    def.Add(rt::ControlDef::List(kList, "?LIST", {4, 4, 200, 100}, "30R~Id~@n5@80L~Name~@s20@"))
        .Immediate()
        .VScroll();
    def.Add(rt::ControlDef::Entry(kNameEntry, "?NAME", "@s20", {4, 110, 80, 12}));
    def.Add(rt::ControlDef::Button(kOk, "?OK", "&OK", {100, 110, 40, 14}));
    def.Add(rt::ControlDef::Entry(kBackEntry, "?BACK", "@s20", {4, 126, 80, 12}));
    def.Add(rt::ControlDef::Button(kInsert, "?INSERT", "&Insert", {100, 126, 30, 14}));
    def.Add(rt::ControlDef::Button(kChange, "?CHANGE", "&Change", {132, 126, 30, 14}));
    def.Add(rt::ControlDef::Button(kDelete, "?DELETE", "&Delete", {164, 126, 30, 14}));
    def.Add(rt::ControlDef::Button(kSelect, "?SELECT", "&Select", {100, 142, 30, 14}));
    // Run takes the window, a handler for its events, and a step that builds the Rig on the
    // window's thread. The options are captured by value, so that step has its own copy.
    window_ = Run(
        def,
        [this] {
          if (rt::CurrentEvent() == rt::EventNewSelection) ++selections_;
          if (rt::CurrentEvent() == rt::EventAccepted) accepted_.push_back(rt::Accepted());
          if (rig_) rig_->Dispatch();
          // Read after Dispatch, because handling the close decides which record is left in the
          // buffer, and before the reset below, after which the Rig is gone.
          if (rig_ && rt::CurrentEvent() == rt::EventCloseWindow) {
            response_ = rig_->window.RESPONSE;
            idAtClose_ = rig_->file.Field(kPartId).Number().ToInt();
          }
          // The window's objects end with it, on its thread.
          if (rig_ && (rt::CurrentEvent() == rt::EventCloseWindow || rt::CurrentEvent() == rt::EventCloseDown)) {
            rig_.reset();
          }
          return 0;
        },
        [this, options] { rig_ = std::make_unique<Rig>(*decl_, &reporter_, options); });
    ASSERT_NE(window_, 0);
  }

  // Reads something of the list on its thread.
  template <class F>
  auto On(F f) {
    // The result is made here and filled in on the window's thread, so f must return a value of a
    // type that can be default constructed.
    decltype(f()) out{};
    Call(window_, [&] { out = f(); });
    return out;
  }
  std::string Prop(int control, int prop) {
    return On([&] { return rt::GetProp(control, prop); });
  }
  std::string FirstCell() { return Cell(1); }
  // Rows count from 1 and the name is the second column, index 1. A row past the last one gives an
  // empty string.
  std::string Cell(int row) {
    auto cells = screen_->ListCells(window_, kList);
    return row <= static_cast<int>(cells.size()) ? cells[row - 1][1] : "";
  }
  std::string HighlightedName() {
    return Cell(screen_->ListHighlightedRow(window_, kList));
  }
  // The page size depends on the list's height, so tests work out expected names from it instead
  // of fixing a row count.
  long Items() { return On([&] { return static_cast<long>(rig_->browse.LASTITEMS); }); }

  std::string dir_;
  std::unique_ptr<rt::FileDecl> decl_;
  ThreadErrorStatus status_;
  ErrorReporter reporter_;
  std::mutex mu_;
  std::vector<int32_t> reported_;
  std::unique_ptr<Rig> rig_;
  int window_ = 0;
  std::atomic<int> selections_{0};
  std::vector<int> accepted_;  // written on the window's thread, read after Settle
  int response_ = -1;
  long idAtClose_ = -1;
};

TEST_F(BrowseWindowTest, TheThumbSitsAtTheEndsAfterScrollsThatReachThem) {
  Open(40);
  const long items = Items();
  ASSERT_GT(items, 3);
  ASSERT_LT(items, 40);
  EXPECT_EQ(screen_->ListCells(window_, kList).size(), static_cast<size_t>(items));
  EXPECT_EQ(Prop(kList, rt::PropVScroll), "1");
  EXPECT_EQ(Prop(kList, rt::PropVScrollPos), "0");  // a new list at its first line
  EXPECT_EQ(FirstCell(), "N001");

  ASSERT_TRUE(screen_->PressKey(window_, rt::KeyPgUp, kList));
  Settle();
  EXPECT_EQ(Prop(kList, rt::PropVScrollPos), "0");
  EXPECT_EQ(HighlightedName(), "N001");

  ASSERT_TRUE(screen_->PressKey(window_, rt::KeyCtrlEnd, kList));
  Settle();
  char last[32];
  // The last page starts at part 40 - items + 1: with 10 rows that is N031.
  std::snprintf(last, sizeof last, "N%03ld", 41 - items);
  EXPECT_EQ(FirstCell(), last);
  EXPECT_EQ(HighlightedName(), "N040");
  EXPECT_EQ(Prop(kList, rt::PropVScrollPos), "100");  // a jump to an end puts the thumb there
  ASSERT_TRUE(screen_->PressKey(window_, rt::KeyDown, kList));
  Settle();
  EXPECT_EQ(HighlightedName(), "N040");
  EXPECT_EQ(Prop(kList, rt::PropVScrollPos), "100");

  // Every scroll ends with a new-selection event; the record buffer
  // follows the highlight.
  int before = selections_;
  ASSERT_TRUE(screen_->PressKey(window_, rt::KeyUp, kList));
  Settle();
  EXPECT_GT(selections_, before);
  EXPECT_EQ(On([&] { return Clip(rig_->file.Field(kPartName).Text()); }), "N039");
  // N039 is at neither end of the order, so the thumb goes to the middle although the page has not
  // scrolled.
  EXPECT_EQ(Prop(kList, rt::PropVScrollPos), "50");
  ASSERT_TRUE(screen_->PressKey(window_, rt::KeyCtrlHome, kList));
  Settle();
  EXPECT_EQ(HighlightedName(), "N001");
  EXPECT_EQ(Prop(kList, rt::PropVScrollPos), "0");
  EXPECT_TRUE(reported_.empty());
}

// The thumb a person sees (the headless screen's) after a jump, a locate or
// another order: at an end only while the page is there with the highlight
// on that end's row, in the middle wherever else a locate put it.
TEST_F(BrowseWindowTest, TheThumbFollowsTheSearchNotTheScrollBeforeIt) {
  Open(40);
  // Reads the thumb from the screen's own state, not from the property. -1 stands for a missing
  // window, list or scroll bar, so it cannot match an expected position.
  auto thumb = [&] {
    auto w = screen_->Window(window_);
    const rt::ControlState* c = w ? w->Control(kList) : nullptr;
    return c != nullptr && c->list && c->list->vscroll ? c->list->vscrollPos : -1;
  };
  EXPECT_EQ(thumb(), 0);  // a new list at its first line
  auto key = [&](int k) { return screen_->PressKey(window_, k, kList); };
  auto locate = [&](const char* name) {
    return screen_->TypeText(window_, kNameEntry, name) && screen_->PressKey(window_, rt::KeyTab, kNameEntry);
  };
  auto order = [&](uint8_t n) {
    Call(window_, [&] { rig_->browse.SelectSort(n, 0); });
    return true;
  };
  // Settles after each character, so that the next one extends a search the list has already
  // carried out.
  auto typedOnList = [&](const std::string& text) {
    for (char c : text) {
      if (!screen_->PressKey(window_, c, kList)) return false;
      Settle();
    }
    return true;
  };
  struct Step {
    const char* what;
    std::function<bool()> act;
    const char* highlighted;
    int thumb;
  };
  // The steps run in sequence and each starts where the one before ended. After Ctrl+Home N001 is
  // highlighted at thumb 0; backwards it is the last name, so the thumb goes to 100, and forwards
  // again to 0. In the final step Ctrl+End highlights N040, which the backward order puts first,
  // giving 0.
  const Step steps[] = {
      {"Ctrl+End", [&] { return key(rt::KeyCtrlEnd); }, "N040", 100},
      {"go to n012 after Ctrl+End", [&] { return locate("n012"); }, "N012", 50},
      {"Ctrl+Home", [&] { return key(rt::KeyCtrlHome); }, "N001", 0},
      {"go to n020 after Ctrl+Home", [&] { return locate("n020"); }, "N020", 50},
      {"go to n040: the last row", [&] { return locate("n040"); }, "N040", 100},
      {"go to n039: a row short of the end", [&] { return locate("n039"); }, "N039", 50},
      {"Ctrl+End again", [&] { return key(rt::KeyCtrlEnd); }, "N040", 100},
      {"N03 typed on the list", [&] { return typedOnList("N03"); }, "N030", 50},
      {"Ctrl+Home again", [&] { return key(rt::KeyCtrlHome); }, "N001", 0},
      {"names backwards: N001 is last", [&] { return order(2); }, "N001", 100},
      {"names forwards: N001 is first", [&] { return order(1); }, "N001", 0},
      {"Ctrl+End, then names backwards", [&] { return key(rt::KeyCtrlEnd) && (Settle(), order(2)); }, "N040", 0},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(step.act()) << step.what << ": " << screen_->LastRefusal();
    Settle();
    EXPECT_EQ(HighlightedName(), step.highlighted) << step.what;
    EXPECT_EQ(thumb(), step.thumb) << step.what;
  }
  EXPECT_TRUE(reported_.empty());
}

TEST_F(BrowseWindowTest, RowsThatAllFitShowNoScrollBar) {
  Open(3);
  EXPECT_EQ(screen_->ListCells(window_, kList).size(), 3u);
  // The control was defined with a scroll bar; the list takes it away when no record lies outside
  // the page, and a press on it is then refused.
  EXPECT_EQ(Prop(kList, rt::PropVScroll), "");
  EXPECT_FALSE(screen_->PressScrollBar(window_, kList, rt::ScrollPart::LineDown));
}

TEST_F(BrowseWindowTest, ADraggedThumbPagesTowardsItsSide) {
  Open(40);
  const long items = Items();
  // The position is taken as a direction, not a place in the file: 70 lies past the middle and
  // pages down once, so with 10 rows the page starts at N011, not near N028. 30 pages back up
  // once, and 100 jumps to the end.
  ASSERT_TRUE(screen_->DragThumb(window_, kList, 70));
  Settle();
  char name[32];
  std::snprintf(name, sizeof name, "N%03ld", items + 1);
  EXPECT_EQ(FirstCell(), name);
  ASSERT_TRUE(screen_->DragThumb(window_, kList, 30));
  Settle();
  EXPECT_EQ(FirstCell(), "N001");
  ASSERT_TRUE(screen_->DragThumb(window_, kList, 100));
  Settle();
  EXPECT_EQ(HighlightedName(), "N040");
}

TEST_F(BrowseWindowTest, AnAcceptedLocatorEntryPositionsTheListInEitherDirection) {
  Open(40);
  ASSERT_TRUE(screen_->TypeText(window_, kNameEntry, "n012"));
  ASSERT_TRUE(screen_->PressKey(window_, rt::KeyTab, kNameEntry));
  Settle();
  EXPECT_EQ(HighlightedName(), "N012");
  EXPECT_EQ(On([] { return rt::Focus(); }), kList);  // focus moved to the list
  EXPECT_EQ(On([&] { return Clip(rig_->file.Field(kPartName).Text()); }), "N012");

  // A blank entry does not move the list.
  ASSERT_TRUE(screen_->PressKey(window_, rt::KeyDown, kList));
  Settle();
  std::string first = FirstCell();
  // One Down from N012 gave N013; the blank entry must leave both that highlight and the first row
  // as they are.
  ASSERT_TRUE(screen_->TypeText(window_, kNameEntry, ""));
  ASSERT_TRUE(screen_->PressKey(window_, rt::KeyTab, kNameEntry));
  Settle();
  EXPECT_EQ(FirstCell(), first);
  EXPECT_EQ(HighlightedName(), "N013");

  // In the descending order the search value ends with character 254, so
  // the list lands on the name itself rather than the one below it.
  std::string search;
  Call(window_, [&] {
    rig_->browse.SelectSort(2, 0);
    rig_->backLocator.SetTypedText("n020");
    rig_->backLocator.UpdateSearchValue();
    search = rig_->file.Field(kPartName).Text().substr(0, 5);
  });
  EXPECT_EQ(search, "N020\xFE");  // upper-cased: the locator ignores case
  ASSERT_TRUE(screen_->TypeText(window_, kBackEntry, "N020"));
  ASSERT_TRUE(screen_->PressKey(window_, rt::KeyTab, kBackEntry));
  Settle();
  EXPECT_EQ(HighlightedName(), "N020");
  EXPECT_EQ(Cell(screen_->ListHighlightedRow(window_, kList) + 1), "N019");

}

TEST_F(BrowseWindowTest, KeysTypedOnTheListSearchIncrementally) {
  Open(40);
  Call(window_, [] { rt::Select(kList); });
  for (char c : std::string("n03")) {
    // Letter keys are sent by their upper-case code: n is 110, and 110 - 32 = 78 is the code of N.
    // Digits pass unchanged.
    ASSERT_TRUE(screen_->PressKey(window_, c >= 'a' ? c - 32 : c, kList)) << screen_->LastRefusal();
    Settle();
  }
  EXPECT_EQ(On([&] { return rig_->nameLocator.GetTypedText(); }).size(), 3u);
  EXPECT_EQ(HighlightedName(), "N030");
  ASSERT_TRUE(screen_->PressKey(window_, rt::KeyBackspace, kList));
  Settle();
  EXPECT_EQ(HighlightedName(), "N001");  // "N0": the first name from it
  // A function key has no character: left to other handlers.
  EXPECT_EQ(On([&] {
              return rig_->nameLocator.GetTypedText();
            }).size(),
            2u);
  ASSERT_TRUE(screen_->PressKey(window_, rt::KeyDown, kList));
  Settle();
  EXPECT_EQ(On([&] { return rig_->nameLocator.GetTypedText(); }), "");  // a scroll clears it
  EXPECT_EQ(Clip(screen_->Control(window_, kNameEntry)->text), "");
}

TEST_F(BrowseWindowTest, AnEmptyListDisablesTheLocatorEntry) {
  Open(0);
  EXPECT_EQ(Prop(kNameEntry, rt::PropDisable), "1");
  EXPECT_TRUE(screen_->ListCells(window_, kList).empty());
  // The record is added through the Rig's own file, so this must run on the window's thread. The
  // list is not told of the new record, hence the forced refresh.
  Call(window_, [&] {
    rt::File& f = rig_->file;
    f.Clear();
    f.Field(kPartId).SetText("1");
    f.Field(kPartName).SetText("N001");
    f.Add();
    rig_->window.Refresh(1);
  });
  EXPECT_EQ(Prop(kNameEntry, rt::PropDisable), "");
  EXPECT_EQ(FirstCell(), "N001");
}

TEST_F(BrowseWindowTest, KeysAndPopupItemsFollowTheButtonsOnlyWhenEditingViaThePopup) {
  Open(5, {.buttons = true});
  EXPECT_EQ(Prop(kList, rt::PropAlert), "");
  EXPECT_EQ(On([] { return rt::GetProp(kList, rt::PropAlert, 252); }), "5");    // double click
  EXPECT_EQ(On([] { return rt::GetProp(kList, rt::PropAlert, 249); }), "130");  // right button
  EXPECT_EQ(On([] { return rt::GetProp(kList, rt::PropAlert, 250); }), "8");    // the locators'
  EXPECT_EQ(On([] { return rt::GetProp(kList, rt::PropAlert, 253); }), "");
  EXPECT_EQ(On([&] { return static_cast<int>(rig_->browse.POPUP->ItemCount(false)); }), 0);
}

TEST_F(BrowseWindowTest, EditingViaThePopupAddsItsItemsAndKeys) {
  Open(5, {.editViaPopup = true, .buttons = true, .usePopup = true});
  EXPECT_EQ(On([] { return rt::GetProp(kList, rt::PropAlert, 253); }), std::to_string(rt::KeyCtrlEnter));
  EXPECT_EQ(On([] { return rt::GetProp(kList, rt::PropAlert, 254); }), std::to_string(rt::KeyDelete));
  EXPECT_EQ(On([] { return rt::GetProp(kList, rt::PropAlert, 255); }), std::to_string(rt::KeyInsert));
  // A right click highlights its row and opens the popup menu.
  ASSERT_TRUE(screen_->RightClickCell(window_, kList, 3, 1));
  Settle();
  ASSERT_TRUE(screen_->Popup().has_value());
  // Select is not offered, though its button is named, as the window was not opened for selecting.
  EXPECT_EQ(screen_->Popup()->items, (std::vector<std::string>{"Insert", "Change", "Delete"}));
  ASSERT_TRUE(screen_->ChoosePopup("Delete"));
  Settle();
  EXPECT_EQ(HighlightedName(), "N003");
  EXPECT_EQ(accepted_, (std::vector<int>{kDelete}));  // choosing the item presses the button
  // Keys on the list press the buttons they stand for.
  ASSERT_TRUE(screen_->PressKey(window_, rt::KeyInsert, kList));
  Settle();
  EXPECT_EQ(accepted_.back(), kInsert);
}

TEST_F(BrowseWindowTest, TheButtonsThatActOnARowFollowTheRows) {
  Open(0, {.buttons = true});
  EXPECT_FALSE(screen_->Control(window_, kChange)->enabled);
  EXPECT_FALSE(screen_->Control(window_, kDelete)->enabled);
  EXPECT_TRUE(screen_->Control(window_, kInsert)->enabled);  // left alone
  Call(window_, [&] {
    rig_->file.Clear();
    // The name stays blank: the buttons depend on there being a row, not on what it holds.
    rig_->file.Field(kPartId).SetText("1");
    rig_->file.Add();
    rig_->window.Refresh(1);
  });
  EXPECT_TRUE(screen_->Control(window_, kChange)->enabled);
  EXPECT_TRUE(screen_->Control(window_, kDelete)->enabled);
}

TEST_F(BrowseWindowTest, ADoubleClickSelectsTheRowForTheCaller) {
  Open(5, {.selecting = true, .buttons = true});
  EXPECT_EQ(On([&] { return static_cast<int>(rig_->browse.SELECTING); }), 1);
  EXPECT_EQ(FirstCell(), "N001");
  EXPECT_TRUE(screen_->Control(window_, kSelect)->enabled);
  ASSERT_TRUE(screen_->DoubleClickCell(window_, kList, 3, 2));
  Settle();
  // The window has closed and the Rig with it, so the results below come from what the event
  // handler saved.
  EXPECT_EQ(screen_->Window(window_), nullptr);  // closed
  EXPECT_EQ(response_, RespCompleted);
  // After a selection the chosen part 3, not the caller's 77, is left in the record buffer.
  EXPECT_EQ(idAtClose_, 3);
}

TEST_F(BrowseWindowTest, ClosingASelectionWindowPutsTheCallersRecordBack) {
  Open(5, {.selecting = true, .buttons = true});
  // The click puts part 4 into the record buffer first, so that 77 at close must come from a
  // restore and not from an untouched buffer.
  ASSERT_TRUE(screen_->ClickCell(window_, kList, 4, 1));
  Settle();
  ASSERT_TRUE(screen_->CloseWindow(window_));
  Settle();
  EXPECT_NE(response_, RespCompleted);
  EXPECT_EQ(idAtClose_, 77);
}

}  // namespace
}  // namespace kit::test
