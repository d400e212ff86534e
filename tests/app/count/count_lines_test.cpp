// "Count Lines" and its form in the running program, through the headless
// presenter: adding found items one after another, correcting and deleting
// lines, leaving the form with and without changes, and two stations (two
// lists, each on its own thread with its own file instance) at work on the
// same count.  What the file holds afterwards is read back when the frame
// has closed.
#include "app/count/count_lines.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/count/count_line_form.h"
#include "app/count/scan_count.h"
#include "app/list_window.h"
#include "app/main_frame.h"
#include "app/procedures.h"
#include "app/startup.h"
#include "data/file_access_module.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/idle.h"
#include "runtime/core/system.h"
#include "runtime/storage/file.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/headless/headless_presenter.h"
#include "runtime/ui/modal.h"
#include "runtime/ui/windows.h"
#include "window/requests.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A line as the file holds it: "sort|SKU|description|old|new|new date|scan".
using Lines = std::vector<std::string>;

struct Seed {
  int sort;
  const char* sku;
  const char* description;
  const char* oldOnHand;
};
constexpr Seed kSeed[] = {
    {10, "S-001", "Item one", "5.25"},
    {20, "S-002", "Item two", "10.50"},
    {30, "S-003", "Item three", "15.75"},
    {40, "S-004", "Item four", "20.00"},
};

const char* const kAdding = "Adding a Count Line";
const char* const kChanging = "Changing a Count Line";

class CountLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("rud-count-lines-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    rt::SetDataFolder(dir_.string());
    RegisterProcedure(kCountLinesProcedure, CountLines);
    RegisterProcedure("ScanCount", ScanCount);
    screen_ = rt::HeadlessPresenter::Install();
  }
  void TearDown() override {
    rt::SetPresenter(nullptr);
    rt::SetDataFolder("");
    fs::remove_all(dir_);
  }

  // Runs the program over the seed lines with the frame open; drive gets
  // the frame.  Afterwards lines_ holds the file in sort order.
  void Run(const std::function<void(int frame)>& drive) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ProgramParts parts;
    parts.mainProcedure = [this] {
      kit::FileAccess& access = *PIDetailAccess();
      rt::File& pid = PIDetail().Instance();
      for (const Seed& s : kSeed) {
        pid.Clear();
        pid.Field(PID::SORTNUMBER).SetText(std::to_string(s.sort));
        pid.Field(PID::SKU).SetText(s.sku);
        pid.Field(PID::DESCRIPTION).SetText(s.description);
        pid.Field(PID::OLDONHAND).SetText(s.oldOnHand);
        EXPECT_EQ(access.TryAddRecord(), kit::SevBenign);
      }
      Main();
      lines_ = ReadLines();
    };
    parts.fileModule = kit::FileAccessModule();
    parts.openDictionary = OpenDictionary;
    parts.closeDictionary = CloseDictionary;
    parts.errorHooks.message = [](std::string_view text, std::string_view caption, std::string_view icon,
                                  int buttons, int def, int style) {
      return rt::Message(text, caption, icon, buttons, def, style);
    };
    parts.host.run = [&] {
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
      int frame = screen_->FindWindow("RUD Erez");
      ASSERT_NE(frame, 0);
      drive(frame);
      // A failed step may leave a question or a menu open over a list;
      // the frame can close only once nothing waits for an answer.
      for (int i = 0; i < 10 && (screen_->Message() || screen_->Popup()); ++i) {
        if (screen_->Popup()) screen_->DismissPopup();
        if (auto box = screen_->Message()) screen_->AnswerMessage(box->defaultButton);
        rt::WaitUntilIdle(2s);
      }
      if (int f = screen_->FindWindow("RUD Erez")) screen_->CloseWindow(f);
    };
    parts.host.quit = [] {};
    EXPECT_EQ(RunProgram(std::move(parts)), 0);
  }

  static Lines ReadLines() {
    kit::FileAccess& access = *PIDetailAccess();
    rt::File& pid = PIDetail().Instance();
    Lines out;
    access.ClaimFile(kit::UseBorrow);
    pid.Clear();
    pid.Set(PID::PISORTKEY);
    while (access.TryReadNext() == kit::SevBenign) {
      auto t = [&](int f) {
        std::string s = pid.Field(f).Text();
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
      };
      out.push_back(t(PID::SORTNUMBER) + "|" + t(PID::SKU) + "|" + t(PID::DESCRIPTION) + "|" +
                    pid.Field(PID::OLDONHAND).Number().ToFixed(2) + "|" +
                    pid.Field(PID::NEWONHAND).Number().ToFixed(2) + "|" + t(PID::NEWDATE) + "|" +
                    t(PID::SCANNED));
    }
    return out;
  }
  static Lines SeedLines() {
    Lines out;
    for (const Seed& s : kSeed) {
      out.push_back(std::to_string(s.sort) + "|" + s.sku + "|" + s.description + "|" + s.oldOnHand + "|0.00|0|");
    }
    return out;
  }

  void Settle() { ASSERT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport(); }

  // Opens one more "Count Lines" from the frame's Count menu.
  int OpenList(int frame) {
    int before = static_cast<int>(screen_->Windows().size());
    EXPECT_TRUE(screen_->ChooseMenu(frame, {"Count", "Count Lines"})) << screen_->LastRefusal();
    Settle();
    auto all = screen_->Windows();
    return static_cast<int>(all.size()) > before ? all.back().id : 0;
  }
  // The form opened by the last action of `list`, 0 when none is open.
  int FormOf(int list) {
    for (const auto& w : screen_->Windows()) {
      if (w.id != list && screen_->Window(w.id)->thread == screen_->Window(list)->thread) return w.id;
    }
    return 0;
  }
  std::string Caption(int window) { return window ? screen_->Window(window)->caption : ""; }
  std::string Text(int window, int control) {
    auto c = screen_->Control(window, control);
    if (!c) return "(no control " + std::to_string(control) + ")";
    std::string s = c->text;
    s.erase(s.find_last_not_of(' ') + 1);
    return s.substr(s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  }
  bool Focused(int window, int control) {
    auto c = screen_->Control(window, control);
    return c && c->focused;
  }
  void Type(int window, int control, const std::string& text) {
    ASSERT_TRUE(screen_->TypeText(window, control, text)) << screen_->LastRefusal();
    Settle();
  }
  void Press(int window, int control) {
    ASSERT_TRUE(screen_->Click(window, control)) << screen_->LastRefusal();
    Settle();
  }
  void PressKey(int window, int key, int control) {
    ASSERT_TRUE(screen_->PressKey(window, key, control)) << screen_->LastRefusal();
    Settle();
  }
  void ClickRow(int list, int row) {
    ASSERT_TRUE(screen_->ClickCell(list, kBrowseList, row)) << screen_->LastRefusal();
    Settle();
  }
  // The caption of the open message box ("" none), answered with label.
  std::string Answer(const std::string& label) {
    auto box = screen_->Message();
    if (!box) return "";
    EXPECT_TRUE(screen_->AnswerMessage(label)) << screen_->LastRefusal();
    Settle();
    return box->caption + ": " + box->text;
  }
  // SKU of each row the list shows, and the highlighted one.
  std::vector<std::string> Skus(int list) {
    std::vector<std::string> out;
    for (const auto& row : screen_->ListCells(list, kBrowseList)) out.push_back(row.empty() ? "" : row[0]);
    return out;
  }
  std::string Highlighted(int list) {
    int row = screen_->ListHighlightedRow(list, kBrowseList);
    auto skus = Skus(list);
    return row >= 1 && row <= static_cast<int>(skus.size()) ? skus[row - 1] : "";
  }

  fs::path dir_;
  std::shared_ptr<rt::HeadlessPresenter> screen_;
  Lines lines_;
};

TEST_F(CountLinesTest, FoundItemsGoInOneAfterAnotherNumberedMarkedAndDated) {
  std::string today = std::to_string(rt::Today());
  Run([&](int frame) {
    int list = OpenList(frame);
    ASSERT_EQ(Caption(list), kCountLinesCaption);
    ClickRow(list, 2);
    Press(list, kInsertButton);
    int form = FormOf(list);
    ASSERT_EQ(Caption(form), kAdding);
    EXPECT_TRUE(Focused(form, PID::SKU));
    EXPECT_EQ(Text(form, PID::SORTNUMBER), "41");
    EXPECT_EQ(Text(form, PID::SCANNED), "M");

    // A line without a SKU is not saved; the focus goes back to the SKU.
    Type(form, PID::DESCRIPTION, "Nameless");
    Press(form, kCountLineOk);
    EXPECT_EQ(Answer("OK"), "Field Required: SKU must not be blank.");
    EXPECT_TRUE(Focused(form, PID::SKU));

    Type(form, PID::SKU, "F-100");
    Type(form, PID::DESCRIPTION, "Found on shelf 3");
    Type(form, PID::NEWONHAND, "7");
    PressKey(form, rt::KeyEnter, PID::NEWONHAND);  // Enter presses "&OK"
    // The form stays open with the next line, ready for its SKU.
    ASSERT_EQ(FormOf(list), form);
    EXPECT_EQ(Text(form, PID::SORTNUMBER), "42");
    EXPECT_EQ(Text(form, PID::SKU), "");
    EXPECT_EQ(Text(form, PID::NEWONHAND), "0.00");
    EXPECT_TRUE(Focused(form, PID::SKU));

    Type(form, PID::SKU, "F-101");
    Type(form, PID::DESCRIPTION, "Found in the back");
    Type(form, PID::NEWONHAND, "2.5");
    Press(form, kCountLineOk);
    // Leaving the untouched next line asks nothing and keeps nothing of it.
    Press(form, kCountLineCancel);
    EXPECT_EQ(Answer("OK"), "");
    EXPECT_EQ(FormOf(list), 0);
    EXPECT_EQ(Skus(list), (std::vector<std::string>{"F-100", "F-101", "S-001", "S-002", "S-003", "S-004"}));
    EXPECT_EQ(Highlighted(list), "F-101");
  });
  Lines want = SeedLines();
  want.push_back("41|F-100|Found on shelf 3|0.00|7.00|" + today + "|M");
  want.push_back("42|F-101|Found in the back|0.00|2.50|" + today + "|M");
  EXPECT_EQ(lines_, want);
}

TEST_F(CountLinesTest, ACorrectionIsSavedAndTheLineKeepsOrTakesItsPlace) {
  Run([&](int frame) {
    int list = OpenList(frame);
    // Enter on a line changes it; a new description keeps its place.
    ClickRow(list, 2);
    PressKey(list, rt::KeyEnter, kBrowseList);
    int form = FormOf(list);
    ASSERT_EQ(Caption(form), kChanging);
    EXPECT_EQ(Text(form, PID::SKU), "S-002");
    Type(form, PID::DESCRIPTION, "Item two, boxed");
    // A quantity New On Hand cannot hold is refused by name and not saved;
    // the focus is back in the field with what was typed, to correct.
    for (const char* typed : {"1234567", "100000"}) {
      Type(form, PID::NEWONHAND, typed);
      Press(form, kCountLineOk);
      EXPECT_EQ(Answer("OK"), std::string("Value Refused: New On Hand cannot take ") + typed + ".");
      EXPECT_EQ(FormOf(list), form);
      EXPECT_TRUE(Focused(form, PID::NEWONHAND));
      EXPECT_EQ(Text(form, PID::NEWONHAND), typed);
    }
    Type(form, PID::NEWONHAND, "0");
    Press(form, kCountLineOk);
    EXPECT_EQ(FormOf(list), 0);
    EXPECT_EQ(screen_->ListCells(list, kBrowseList)[1][1], "Item two, boxed");
    EXPECT_EQ(Highlighted(list), "S-002");

    // A new SKU moves the line to where the key puts it, highlighted.
    ASSERT_TRUE(screen_->DoubleClickCell(list, kBrowseList, 1)) << screen_->LastRefusal();
    Settle();
    form = FormOf(list);
    ASSERT_EQ(Caption(form), kChanging);
    Type(form, PID::SKU, "S-009");
    Press(form, kCountLineOk);
    EXPECT_EQ(Skus(list), (std::vector<std::string>{"S-002", "S-003", "S-004", "S-009"}));
    EXPECT_EQ(Highlighted(list), "S-009");

    // Saving an unchanged line writes nothing and closes the form.
    Press(list, kChangeButton);
    form = FormOf(list);
    Press(form, kCountLineOk);
    EXPECT_EQ(FormOf(list), 0);
    EXPECT_EQ(Answer("OK"), "");
  });
  Lines want = SeedLines();
  want[0] = "10|S-009|Item one|5.25|0.00|0|";
  want[1] = "20|S-002|Item two, boxed|10.50|0.00|0|";
  EXPECT_EQ(lines_, want);
}

// Insert does not act on the highlighted row: one another station deleted
// meanwhile does not stop it.
TEST_F(CountLinesTest, InsertGoesOnOverAHighlightedRowAnotherStationDeleted) {
  Run([&](int frame) {
    int list = OpenList(frame);
    ClickRow(list, 3);
    std::thread station([] {
      rt::File& f = PIDetail().Instance();
      EXPECT_EQ(f.Open(), 0);
      f.Field(PID::SKU).SetText("S-003");
      EXPECT_EQ(f.Get(PID::PISKUKEY), 0);
      EXPECT_EQ(f.Delete(), 0);
      rt::EndThreadFiles();
    });
    station.join();
    Press(list, kInsertButton);
    EXPECT_EQ(Answer("OK"), "");
    EXPECT_EQ(Caption(FormOf(list)), kAdding);
    Press(FormOf(list), kCountLineCancel);
    EXPECT_EQ(Answer("OK"), "");
  });
  EXPECT_EQ(lines_.size(), 3u);
}

// A second line for a SKU already on the list is added only when the
// user says so: No puts the focus back in SKU.
TEST_F(CountLinesTest, AddingASkuAlreadyOnTheListAsksFirst) {
  std::string today = std::to_string(rt::Today());
  Run([&](int frame) {
    int list = OpenList(frame);
    Press(list, kInsertButton);
    int form = FormOf(list);
    Type(form, PID::SKU, "s-002");
    Press(form, kCountLineOk);
    EXPECT_EQ(Answer("No"), "Duplicate SKU: s-002 is already on the count list. Add another line for it?");
    EXPECT_EQ(FormOf(list), form);
    EXPECT_TRUE(Focused(form, PID::SKU));
    Type(form, PID::SKU, "S-003");
    Press(form, kCountLineOk);
    EXPECT_EQ(Answer("Yes"), "Duplicate SKU: S-003 is already on the count list. Add another line for it?");
    Type(form, PID::SKU, "N-1");
    Press(form, kCountLineOk);
    EXPECT_EQ(Answer("OK"), "") << "a new SKU asks nothing";
    Press(form, kCountLineCancel);
  });
  Lines want = SeedLines();
  want.push_back("41|S-003||0.00|0.00|" + today + "|M");
  want.push_back("42|N-1||0.00|0.00|" + today + "|M");
  EXPECT_EQ(lines_, want);
}

// A text field holds bytes: an entry takes no more than the field holds,
// cut after its last whole character, with a beep, so the file never holds
// half a character.
TEST_F(CountLinesTest, AnEntryTakesWholeCharactersUpToTheFieldsBytes) {
  const std::string typed = "M\xC3\xBCller Gr\xC3\xB6\xC3\x9F" "e \xC3\xB8 " + [] {
    std::string e;
    for (int i = 0; i < 15; ++i) e += "\xC3\xA9";
    return e;
  }();
  ASSERT_EQ(typed.size(), 49u);
  const std::string kept = typed.substr(0, 29);  // five of the fifteen: 29 bytes of the 30
  Run([&](int frame) {
    int list = OpenList(frame);
    Press(list, kInsertButton);
    int form = FormOf(list);
    Type(form, PID::SKU, "U-1");
    const long beeps = screen_->Beeps();
    Type(form, PID::DESCRIPTION, typed);
    EXPECT_GT(screen_->Beeps(), beeps);
    EXPECT_EQ(Text(form, PID::DESCRIPTION), kept);
    Press(form, kCountLineOk);
    Press(form, kCountLineCancel);
    EXPECT_EQ(Answer("OK"), "");
  });
  ASSERT_EQ(lines_.size(), 5u);
  EXPECT_EQ(lines_.back(), "41|U-1|" + kept + "|0.00|0.00|" + std::to_string(rt::Today()) + "|M");
}

// Another station's write transaction on the count lines, held until
// the object goes.
class HeldLock {
 public:
  explicit HeldLock(const fs::path& dir) {
    EXPECT_EQ(sqlite3_open((dir / "PIDETAIL.sqlite").c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~HeldLock() { Release(); }
  void Release() {
    if (db_ == nullptr) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

// A scan waiting behind another station's lock keeps its quiet to its own
// thread: a question in another window is asked and its answer kept, and
// the reporter every thread shares is left as it was.
TEST_F(CountLinesTest, AScanWaitingBehindALockSilencesNoOtherWindow) {
  Run([&](int frame) {
    int list = OpenList(frame);
    ASSERT_TRUE(screen_->ChooseMenu(frame, {"Count", "Scan Count"})) << screen_->LastRefusal();
    Settle();
    const int scan = screen_->FindWindow(kScanCaption);
    ASSERT_NE(scan, 0);
    ClickRow(list, 3);

    HeldLock lock(dir_);
    ASSERT_TRUE(screen_->TypeText(scan, kScanCode, "S-001"));
    ASSERT_TRUE(screen_->PressKey(scan, rt::KeyEnter, kScanCode));
    std::this_thread::sleep_for(300ms);  // the scan waits for the lock now
    EXPECT_FALSE(AppErrors().GetSilent());
    ASSERT_TRUE(screen_->Click(list, kDeleteButton));
    bool asked = false;
    for (int i = 0; i < 200 && !asked; ++i) {
      auto box = screen_->Message();
      asked = box && box->caption == "Confirm Delete";
      if (!asked) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(asked) << "the question is shown while the scan waits";
    EXPECT_FALSE(AppErrors().GetSilent());
    if (asked) {
      EXPECT_EQ(Answer("No"), "Confirm Delete: Are you sure you want to delete the highlighted record?");
    }
    lock.Release();
    Settle();
    while (screen_->Message()) Answer(screen_->Message()->defaultButton == rt::ButtonOk ? "OK" : "No");
    EXPECT_EQ(Skus(list), (std::vector<std::string>{"S-001", "S-002", "S-003", "S-004"}));
  });
  EXPECT_EQ(lines_.size(), 4u) << "No kept the line";
}

// Two Scan Count windows scanning at once, both behind a lock, leave the
// shared reporter's silent flag as they found it.
TEST_F(CountLinesTest, TwoScanningWindowsLeaveTheReporterAsItWas) {
  Run([&](int frame) {
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(screen_->ChooseMenu(frame, {"Count", "Scan Count"})) << screen_->LastRefusal();
      Settle();
    }
    std::vector<int> scans;
    for (const auto& w : screen_->Windows()) {
      if (w.caption == kScanCaption) scans.push_back(w.id);
    }
    ASSERT_EQ(scans.size(), 2u);
    for (int round = 0; round < 3; ++round) {
      HeldLock lock(dir_);
      for (int w : scans) {
        ASSERT_TRUE(screen_->TypeText(w, kScanCode, "S-002"));
        ASSERT_TRUE(screen_->PressKey(w, rt::KeyEnter, kScanCode));
      }
      std::this_thread::sleep_for(200ms);
      EXPECT_FALSE(AppErrors().GetSilent()) << "while the scans wait";
      lock.Release();
      Settle();
      while (screen_->Message()) Answer("OK");
      EXPECT_FALSE(AppErrors().GetSilent()) << "after round " << round;
    }
  });
}

TEST_F(CountLinesTest, DeleteAsksFirstAndOnYesTheNeighbourIsHighlighted) {
  struct Case {
    const char* how;
    const char* answer;
    std::vector<std::string> rows;
    const char* highlighted;
  };
  const Case cases[] = {
      {"button", "No", {"S-001", "S-002", "S-003", "S-004"}, "S-003"},
      {"Delete key", "Yes", {"S-001", "S-002", "S-004"}, "S-004"},
      {"popup menu", "Yes", {"S-001", "S-002", "S-004"}, "S-004"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Run([&](int frame) {
      int list = OpenList(frame);
      ClickRow(list, 3);
      if (std::string(c.how) == "button") {
        Press(list, kDeleteButton);
      } else if (std::string(c.how) == "Delete key") {
        PressKey(list, rt::KeyDelete, kBrowseList);
      } else {
        ASSERT_TRUE(screen_->RightClickCell(list, kBrowseList, 3));
        Settle();
        ASSERT_TRUE(screen_->Popup());
        ASSERT_TRUE(screen_->ChoosePopup("&Delete")) << screen_->LastRefusal();
        Settle();
      }
      // The question stands over the line it is about.
      EXPECT_EQ(Caption(FormOf(list)), "Deleting a Count Line");
      EXPECT_EQ(Text(FormOf(list), PID::SKU), "S-003");
      EXPECT_EQ(Answer(c.answer), "Confirm Delete: Are you sure you want to delete the highlighted record?");
      EXPECT_EQ(FormOf(list), 0);
      EXPECT_EQ(Skus(list), c.rows);
      EXPECT_EQ(Highlighted(list), c.highlighted);
    });
    Lines want = SeedLines();
    if (std::string(c.answer) == "Yes") want.erase(want.begin() + 2);
    EXPECT_EQ(lines_, want);
  }
}

TEST_F(CountLinesTest, LeavingAChangedFormAsksToSaveIt) {
  struct Case {
    const char* name;
    uint8_t request;
    bool change;
    const char* answer;  // to "Save Record"; nullptr: no question expected
    bool formStays;
    bool saved;
  };
  const Case cases[] = {
      {"unchanged change", kit::ReqChange, false, nullptr, false, false},
      {"unchanged insert", kit::ReqInsert, false, nullptr, false, false},
      {"change, No", kit::ReqChange, true, "No", false, false},
      {"change, Cancel", kit::ReqChange, true, "Cancel", true, false},
      {"change, Yes", kit::ReqChange, true, "Yes", false, true},
      {"insert, No", kit::ReqInsert, true, "No", false, false},
      {"insert, Yes", kit::ReqInsert, true, "Yes", true, true},  // the next line waits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run([&](int frame) {
      int list = OpenList(frame);
      ClickRow(list, 1);
      Press(list, c.request == kit::ReqInsert ? kInsertButton : kChangeButton);
      int form = FormOf(list);
      ASSERT_NE(form, 0);
      if (c.change) {
        // A found item's SKU is new to the list; a correction keeps its own.
        Type(form, PID::SKU, c.request == kit::ReqInsert ? "F-001" : "S-001");
        Type(form, PID::DESCRIPTION, "Edited");
      }
      Press(form, kCountLineCancel);
      std::string asked = Answer(c.answer ? c.answer : "OK");
      EXPECT_EQ(asked, c.answer ? "Save Record: Do you want to save the changes to this record?" : "");
      EXPECT_EQ(FormOf(list) != 0, c.formStays);
      if (c.formStays) {
        ASSERT_TRUE(screen_->CloseWindow(form));  // unchanged by now, or the line kept
        Settle();
        if (screen_->Message()) Answer("No");
      }
      EXPECT_EQ(FormOf(list), 0);
    });
    Lines want = SeedLines();
    if (c.saved && c.request == kit::ReqChange) want[0] = "10|S-001|Edited|5.25|0.00|0|";
    if (c.saved && c.request == kit::ReqInsert) {
      want.push_back("41|F-001|Edited|0.00|0.00|" + std::to_string(rt::Today()) + "|M");
    }
    EXPECT_EQ(lines_, want);
  }
}

TEST_F(CountLinesTest, ASaveOverAnotherStationsChangeIsRefusedAndShowsTheirLine) {
  Run([&](int frame) {
    int mine = OpenList(frame);
    int theirs = OpenList(frame);
    ASSERT_NE(screen_->Window(mine)->thread, screen_->Window(theirs)->thread);
    ClickRow(mine, 2);
    Press(mine, kChangeButton);
    int myForm = FormOf(mine);
    Type(myForm, PID::DESCRIPTION, "Mine");
    PressKey(myForm, rt::KeyTab, PID::DESCRIPTION);  // taken before the other station starts

    ClickRow(theirs, 2);
    Press(theirs, kChangeButton);
    int theirForm = FormOf(theirs);
    Type(theirForm, PID::DESCRIPTION, "Theirs");
    Type(theirForm, PID::NEWONHAND, "3");
    Press(theirForm, kCountLineOk);
    EXPECT_EQ(FormOf(theirs), 0);

    Press(myForm, kCountLineOk);
    EXPECT_EQ(Answer("OK"), "Record Was Not Updated: This record was changed by another station.");
    // The form stays, now showing the other station's line.
    ASSERT_EQ(FormOf(mine), myForm);
    EXPECT_EQ(Text(myForm, PID::DESCRIPTION), "Theirs");
    EXPECT_EQ(Text(myForm, PID::NEWONHAND), "3.00");
    ASSERT_TRUE(screen_->CloseWindow(myForm));
    Settle();
    Answer("No");
    EXPECT_EQ(FormOf(mine), 0);
  });
  Lines want = SeedLines();
  want[1] = "20|S-002|Theirs|10.50|3.00|0|";
  EXPECT_EQ(lines_, want);
}

// The count lines as another station reads them now, in sort order.
Lines LinesNow() {
  Lines out;
  std::thread station([&] {
    rt::File& f = PIDetail().Instance();
    EXPECT_EQ(f.Open(rt::OpenReadOnly | rt::DenyNone), 0);
    f.Clear();
    f.Set(PID::PISORTKEY);
    while (f.Next() == 0) {
      auto t = [&](int n) {
        std::string s = f.Field(n).Text();
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
      };
      out.push_back(t(PID::SORTNUMBER) + "|" + t(PID::SKU) + "|" + t(PID::DESCRIPTION) + "|" +
                    f.Field(PID::OLDONHAND).Number().ToFixed(2) + "|" + f.Field(PID::NEWONHAND).Number().ToFixed(2) +
                    "|" + t(PID::NEWDATE) + "|" + t(PID::SCANNED));
    }
    rt::EndThreadFiles();
  });
  station.join();
  return out;
}

TEST_F(CountLinesTest, ALineReachesTheFileOnlyWithOkAndTakesTheNextFreeNumber) {
  Run([&](int frame) {
    int first = OpenList(frame);
    int second = OpenList(frame);
    // Both forms are open before either saves: each shows the number it
    // expects, and the file holds nothing of either.
    Press(first, kInsertButton);
    Press(second, kInsertButton);
    int a = FormOf(first), b = FormOf(second);
    EXPECT_EQ(Text(a, PID::SORTNUMBER), "41");
    EXPECT_EQ(Text(b, PID::SORTNUMBER), "41");
    EXPECT_EQ(LinesNow(), SeedLines()) << "no half-made line while the forms are open";
    Type(b, PID::SKU, "B-1");
    Press(b, kCountLineOk);
    EXPECT_EQ(Answer("OK"), "");
    EXPECT_EQ(Text(b, PID::SORTNUMBER), "42") << "the next line expects the next number";
    // The first form's 41 was taken meanwhile: its line takes 42, and says so.
    Type(a, PID::SKU, "A-1");
    Press(a, kCountLineOk);
    EXPECT_EQ(Answer("OK"),
              "Adding a Count Line: Sort number 41 was taken by another station meanwhile; the line was added "
              "as number 42.");
    EXPECT_EQ(Text(a, PID::SORTNUMBER), "43");
    Press(a, kCountLineCancel);
    Press(b, kCountLineCancel);
    EXPECT_EQ(Answer("OK"), "");

    // Both press Insert in the same instant, again and again, and leave:
    // nothing reaches the file.
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(round);
      ASSERT_TRUE(screen_->Click(first, kInsertButton)) << screen_->LastRefusal();
      ASSERT_TRUE(screen_->Click(second, kInsertButton)) << screen_->LastRefusal();
      Settle();
      EXPECT_EQ(Answer("OK"), "");
      int x = FormOf(first), y = FormOf(second);
      ASSERT_NE(x, 0);
      ASSERT_NE(y, 0);
      EXPECT_EQ(Text(x, PID::SORTNUMBER), "43");
      EXPECT_EQ(LinesNow().size(), SeedLines().size() + 2);
      Press(x, kCountLineCancel);
      Press(y, kCountLineCancel);
      ASSERT_EQ(FormOf(first) + FormOf(second), 0);
    }
  });
  std::string today = std::to_string(rt::Today());
  Lines want = SeedLines();
  want.push_back("41|B-1||0.00|0.00|" + today + "|M");
  want.push_back("42|A-1||0.00|0.00|" + today + "|M");
  EXPECT_EQ(lines_, want);
}

}  // namespace
}  // namespace app
