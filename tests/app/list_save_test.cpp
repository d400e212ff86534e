// Saving a quantity in the running program's list: the "M" mark goes with
// every save of a changed quantity, whatever way the row is left, and a
// save the disk cannot take is reported and shows nothing as saved.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "dictionary/pidetail.h"
#include "list_program.h"
#include "runtime/core/error_state.h"
#include "runtime/core/system.h"
#include "runtime/storage/file.h"
#include "runtime/ui/format/picture.h"

namespace app {
namespace {

struct Stored {
  std::string quantity;
  std::string scanned;
  std::string newDate;
};

// The record of `sku` as a station that opens the file afresh reads it.
Stored ReadStored(const std::string& sku) {
  Stored out;
  std::thread station([&] {
    rt::File& f = PIDetail().Instance();
    EXPECT_EQ(f.Open(rt::OpenReadOnly | rt::DenyNone), 0) << rt::FileErrorTextNow();
    f.Field(PID::SKU).SetText(sku);
    EXPECT_EQ(f.Get(PID::PISKUKEY), 0) << sku;
    out.quantity = f.Field(PID::NEWONHAND).Text();
    std::string s = f.Field(PID::SCANNED).Text();
    out.scanned = s == " " ? "" : s;
    out.newDate = f.Field(PID::NEWDATE).Text();
    rt::EndThreadFiles();
  });
  station.join();
  return out;
}

class ListSave : public ListProgram {
 protected:
  // Answers every message box that is up ("You Should See This").
  void AnswerMessages() {
    for (int i = 0; i < 5 && screen_->Message(); ++i) {
      screen_->AnswerMessage(rt::ButtonOk);
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
    }
  }
  // Starts a change of `row` and types `quantity` into its cell.
  void TypeQuantity(int list, int row, const std::string& quantity) {
    ASSERT_TRUE(screen_->ClickCell(list, kBrowseList, row)) << screen_->LastRefusal();
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    ASSERT_TRUE(screen_->Click(list, kChangeButton)) << screen_->LastRefusal();
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    int cell = screen_->Window(list)->focus;
    ASSERT_NE(cell, kBrowseList);
    ASSERT_TRUE(screen_->TypeText(list, cell, quantity)) << screen_->LastRefusal();
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
  }
  std::vector<std::string> Row(int list, int row) { return screen_->ListCells(list, kBrowseList).at(row - 1); }
  bool InEdit(int list) { return screen_->Window(list) && screen_->Window(list)->focus != kBrowseList; }
};

TEST_F(ListSave, EverySaveOfAChangedQuantityMarksItWhateverWayTheRowIsLeft) {
  struct Case {
    const char* way;
    std::function<void(int frame, int list)> leave;
  } cases[] = {
      {"Enter",
       [this](int, int list) {
         ASSERT_TRUE(screen_->PressKey(list, rt::KeyEnter, screen_->Window(list)->focus));
         ASSERT_TRUE(rt::WaitUntilIdle(10s));
         AnswerMessages();
       }},
      {"a click on another row", [this](int, int list) { screen_->ClickCell(list, kBrowseList, 5); }},
      {"a tab", [this](int, int list) { screen_->ChooseTab(list, kVendorTab); }},
      {"&Close", [this](int, int list) { screen_->Click(list, kCloseButton); }},
      {"the close box", [this](int, int list) { screen_->CloseWindow(list); }},
      {"Exit", [this](int frame, int) { screen_->ChooseMenu(frame, {"File", "Exit"}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    errors_.clear();
    FreshFolder();
    std::string sku;
    int status = RunWithFrame([&](int frame) {
      int list = Open(frame, "Standard EIP Browse");
      ASSERT_NE(list, 0);
      sku = Row(list, 2).at(0);
      TypeQuantity(list, 2, "15");
      c.leave(frame, list);
      ASSERT_TRUE(rt::WaitUntilIdle(10s)) << rt::BusyReport();
      AnswerMessages();
    }, /*lines=*/8);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors_, "");
    Stored s = ReadStored(sku);
    EXPECT_EQ(s.quantity, "15");
    EXPECT_EQ(s.scanned, "M");
    EXPECT_EQ(s.newDate, std::to_string(rt::Today())) << "a count dates the line";
  }
}

TEST_F(ListSave, AnUnchangedQuantityKeepsTheColumnsValueHoweverTheRowIsLeft) {
  // The third record in SKU order gets the scan mark "X".
  std::string sku, before;
  auto markThird = [&] {
    kit::FileAccess& a = *PIDetailAccess();
    a.FILE->Set(PID::PISKUKEY);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(a.ReadNext(), kit::SevBenign);
    a.BufferField(PID::SCANNED).SetText("X");
    sku = a.BufferField(PID::SKU).Text();
    before = a.BufferField(PID::NEWONHAND).Text();
    ASSERT_EQ(a.ChangeRecord(), kit::SevBenign);
  };
  int status = RunWithFrame([&](int frame) {
    int list = Open(frame, "Standard EIP Browse");
    ASSERT_NE(list, 0);
    ASSERT_EQ(Row(list, 3).at(kRowScanned - 1), "X");
    TypeQuantity(list, 3, before);
    screen_->ClickCell(list, kBrowseList, 6);
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    EXPECT_EQ(Row(list, 3).at(kRowScanned - 1), "X");
  }, /*lines=*/8, markThird);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadStored(sku).scanned, "X");
}

// A click into the go-to entry while a quantity is in edit saves the row
// and then reaches the entry: what the user types next goes there.
TEST_F(ListSave, AClickIntoTheGoToEntrySavesTheRowAndLeavesTheFocusThere) {
  std::string sku;
  int status = RunWithFrame([&](int frame) {
    int list = Open(frame, "Standard EIP Browse");
    ASSERT_NE(list, 0);
    sku = Row(list, 2).at(0);
    TypeQuantity(list, 2, "15");
    ASSERT_TRUE(screen_->Click(list, kSkuEntry)) << screen_->LastRefusal();
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    AnswerMessages();
    EXPECT_FALSE(InEdit(list) && screen_->Window(list)->focus != kSkuEntry);
    EXPECT_EQ(screen_->Window(list)->focus, kSkuEntry);
    EXPECT_EQ(Row(list, 2).at(kRowScanned - 1), "M");
    ASSERT_TRUE(screen_->TypeText(list, kSkuEntry, "SKU-9")) << screen_->LastRefusal();
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    EXPECT_EQ(screen_->Control(list, kSkuEntry)->text.substr(0, 5), "SKU-9");
  }, /*lines=*/8);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(errors_, "");
  EXPECT_EQ(ReadStored(sku).quantity, "15");
}

// New On Hand holds -99999.99 to 99999.99.  A quantity outside that is
// refused as unreadable text is: a beep, the row stays in edit, nothing
// is written.
TEST_F(ListSave, AQuantityTheFieldCannotHoldIsRefusedLikeUnreadableText) {
  for (const char* typed : {"12x", "100000", "999999.99", "123456789012", "-100000"}) {
    SCOPED_TRACE(typed);
    FreshFolder();
    std::string sku, before;
    int status = RunWithFrame([&](int frame) {
      int list = Open(frame, "Standard EIP Browse");
      ASSERT_NE(list, 0);
      sku = Row(list, 2).at(0);
      before = Row(list, 2).at(kRowNewOnHand - 1);
      TypeQuantity(list, 2, typed);
      const int beeps = screen_->Beeps();
      ASSERT_TRUE(screen_->PressKey(list, rt::KeyEnter, screen_->Window(list)->focus));
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
      EXPECT_GT(screen_->Beeps(), beeps);
      EXPECT_FALSE(screen_->Message()) << "nothing to announce";
      AnswerMessages();
      EXPECT_TRUE(InEdit(list));
      EXPECT_EQ(Row(list, 2).at(kRowNewOnHand - 1), before);
      ASSERT_TRUE(screen_->PressKey(list, rt::KeyEscape, screen_->Window(list)->focus));
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
    }, /*lines=*/8);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errors_, "");
    Stored s = ReadStored(sku);
    EXPECT_EQ(rt::Decimal::Parse(s.quantity), rt::Decimal::Parse(before)) << s.quantity << " vs " << before;
    EXPECT_EQ(s.scanned, "");
  }
}

// In the guarded list "&Edit Quantity" stays disabled for as long as the
// row is in edit, a refused quantity included.
TEST_F(ListSave, TheGuardedListKeepsEditQuantityDisabledWhileTheRowIsInEdit) {
  int status = RunWithFrame([&](int frame) {
    int list = Open(frame, "Saving the User From Himself");
    ASSERT_NE(list, 0);
    TypeQuantity(list, 2, "12x");
    EXPECT_FALSE(screen_->Control(list, kChangeButton)->enabled);
    ASSERT_TRUE(screen_->PressKey(list, rt::KeyEnter, screen_->Window(list)->focus));
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    AnswerMessages();
    ASSERT_TRUE(InEdit(list));
    EXPECT_FALSE(screen_->Control(list, kChangeButton)->enabled) << "refused: still in edit";
    ASSERT_TRUE(screen_->PressKey(list, rt::KeyEscape, screen_->Window(list)->focus));
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    EXPECT_FALSE(InEdit(list));
    EXPECT_TRUE(screen_->Control(list, kChangeButton)->enabled);
  }, /*lines=*/8);
  EXPECT_EQ(status, 0);
}

// Another station writes New On Hand of `sku`, as a scan there would.
void WriteElsewhere(const std::string& sku, const std::string& quantity) {
  std::thread station([&] {
    rt::File& f = PIDetail().Instance();
    EXPECT_EQ(f.Open(), 0) << rt::FileErrorTextNow();
    f.Field(PID::SKU).SetText(sku);
    EXPECT_EQ(f.Get(PID::PISKUKEY), 0) << sku;
    f.Field(PID::NEWONHAND).SetText(quantity);
    EXPECT_EQ(f.Put(), 0) << rt::FileErrorTextNow();
    rt::EndThreadFiles();
  });
  station.join();
}

// A save refused because another station changed the line leaves the row
// in edit showing the line as the file now holds it, selected: what the
// user typed before is not saved by the next Enter.
TEST_F(ListSave, ARowRefusedForAnotherStationsChangeShowsTheFilesValueToEditAgain) {
  std::string sku;
  int status = RunWithFrame([&](int frame) {
    int list = Open(frame, "Standard EIP Browse");
    ASSERT_NE(list, 0);
    sku = Row(list, 2).at(0);
    TypeQuantity(list, 2, "11");
    WriteElsewhere(sku, "22");
    const int cell = screen_->Window(list)->focus;
    const int selects = screen_->Window(list)->focusSelects;
    ASSERT_TRUE(screen_->PressKey(list, rt::KeyEnter, cell));
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    AnswerMessages();
    EXPECT_NE(errors_.find("changed by another station"), std::string::npos) << errors_;
    ASSERT_TRUE(InEdit(list));
    EXPECT_EQ(screen_->Window(list)->focus, cell);
    EXPECT_EQ(screen_->Control(list, cell)->text, "    22.00");
    EXPECT_GT(screen_->Window(list)->focusSelects, selects) << "the file's value is selected";
    EXPECT_EQ(ReadStored(sku).quantity, "22");

    errors_.clear();
    ASSERT_TRUE(screen_->PressKey(list, rt::KeyEnter, cell));
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    AnswerMessages();
    EXPECT_EQ(errors_, "");
    EXPECT_FALSE(InEdit(list));
    EXPECT_EQ(Row(list, 2).at(kRowNewOnHand - 1), "22.00");
  }, /*lines=*/8);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadStored(sku).quantity, "22");
}

// A typed quantity is one number in the station's way of writing it, or it
// is refused as letters are: never another number.
TEST_F(ListSave, ATypedQuantityIsReadStrictlyWithTheStationsDecimalSeparator) {
  struct Case {
    char decimal;
    const char* typed;
    const char* stored;  // nullptr: refused
  } cases[] = {
      {'.', "12,5", nullptr}, {'.', "1-2", nullptr}, {'.', "1 2", nullptr},
      {'.', "1,2,3", nullptr}, {'.', "--5", nullptr}, {'.', "5)", nullptr},
      {'.', "-", nullptr},     {'.', ".", nullptr},   {'.', "0.004", nullptr},
      {'.', "12.5", "12.5"},   {'.', "1,234.5", "1234.5"},
      {',', "12,5", "12.5"},   {',', "1.234,5", "1234.5"}, {',', "12.5", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " with '" + c.decimal + "'");
    rt::SetStationSeparators(rt::NumberSeparators{c.decimal, c.decimal == ',' ? '.' : ','});
    FreshFolder();
    errors_.clear();
    std::string sku, before;
    int status = RunWithFrame([&](int frame) {
      int list = Open(frame, "Standard EIP Browse");
      ASSERT_NE(list, 0);
      sku = Row(list, 2).at(0);
      before = Row(list, 2).at(kRowNewOnHand - 1);
      TypeQuantity(list, 2, c.typed);
      const int beeps = screen_->Beeps();
      ASSERT_TRUE(screen_->PressKey(list, rt::KeyEnter, screen_->Window(list)->focus));
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
      AnswerMessages();
      EXPECT_EQ(InEdit(list), c.stored == nullptr);
      EXPECT_EQ(screen_->Beeps() > beeps, c.stored == nullptr);
      if (InEdit(list)) {
        ASSERT_TRUE(screen_->PressKey(list, rt::KeyEscape, screen_->Window(list)->focus));
        ASSERT_TRUE(rt::WaitUntilIdle(10s));
      }
    }, /*lines=*/8);
    rt::SetStationSeparators(std::nullopt);
    EXPECT_EQ(status, 0);
    Stored s = ReadStored(sku);
    EXPECT_EQ(rt::Decimal::Parse(s.quantity), rt::Decimal::Parse(c.stored ? c.stored : before.c_str()))
        << s.quantity;
  }
}

// A save that another station's transaction keeps out (its lock outlasts
// the wait) leaves the row in edit with what was typed; Esc then shows the
// file's value, not the unsaved one.
TEST_F(ListSave, AnEditEndedAfterALockedOutSaveShowsWhatTheFileHolds) {
  std::string sku, before;
  int status = RunWithFrame([&](int frame) {
    int list = Open(frame, "Standard EIP Browse");
    ASSERT_NE(list, 0);
    sku = Row(list, 2).at(0);
    before = Row(list, 2).at(kRowNewOnHand - 1);
    TypeQuantity(list, 2, "77");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "PIDETAIL.sqlite").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(screen_->PressKey(list, rt::KeyEnter, screen_->Window(list)->focus));
    ASSERT_TRUE(rt::WaitUntilIdle(20s));
    AnswerMessages();
    EXPECT_NE(errors_, "");
    EXPECT_TRUE(InEdit(list));
    EXPECT_EQ(Row(list, 2).at(kRowNewOnHand - 1), "77.00") << "Enter would try again";
    ASSERT_TRUE(screen_->PressKey(list, rt::KeyEscape, screen_->Window(list)->focus));
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    AnswerMessages();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_FALSE(InEdit(list));
    EXPECT_EQ(Row(list, 2).at(kRowNewOnHand - 1), before);
  }, /*lines=*/8);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rt::Decimal::Parse(ReadStored(sku).quantity), rt::Decimal::Parse(before));
}

// A go-to entry accepted blank never moves the list, in any order, the
// numeric department's included.
TEST_F(ListSave, ABlankGoToNeverMovesTheList) {
  const std::pair<int, int> orders[] = {{kSkuTab, kSkuEntry},   {kVendorTab, kVendorEntry},
                                        {kPartTab, kPartEntry}, {kUserTab, kUserEntry},
                                        {kDepartmentTab, kDepartmentEntry}};
  int status = RunWithFrame([&](int frame) {
    int list = Open(frame, "Standard EIP Browse");
    ASSERT_NE(list, 0);
    for (const auto& [tab, entry] : orders) {
      SCOPED_TRACE(tab);
      ASSERT_TRUE(screen_->ChooseTab(list, tab));
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
      ASSERT_TRUE(screen_->PressKey(list, rt::KeyPgDn, kBrowseList));
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
      ASSERT_TRUE(screen_->PressKey(list, rt::KeyDown, kBrowseList));
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
      const int row = screen_->ListHighlightedRow(list, kBrowseList);
      const std::string sku = Row(list, row).at(0);
      ASSERT_TRUE(screen_->TypeText(list, entry, ""));
      ASSERT_TRUE(screen_->PressKey(list, rt::KeyTab, entry));
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
      EXPECT_EQ(Row(list, screen_->ListHighlightedRow(list, kBrowseList)).at(0), sku);
    }
  }, /*lines=*/60);
  EXPECT_EQ(status, 0);
}

// A data folder on a tmpfs of its own, a few hundred kilobytes large, that
// the test can fill to the last byte.
class FullDiskListSave : public ListSave {
 protected:
  void MountData() override {
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=512k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void UnmountData() override {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  // Writes a filler file until the file system has no byte left.
  void FillDisk() {
    std::ofstream out(dir_ / "filler", std::ios::binary);
    std::string block(4096, 'x');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
    out.close();
    std::ofstream tail(dir_ / "filler-tail", std::ios::binary);
    while (tail.put('x')) tail.flush();
  }
  void FreeDisk() {
    fs::remove(dir_ / "filler");
    fs::remove(dir_ / "filler-tail");
  }
  bool mounted_ = false;
};

TEST_F(FullDiskListSave, ASaveTheDiskCannotTakeIsReportedAndTheRowStaysInEditUnmarked) {
  std::string sku, before;
  int status = RunWithFrame([&](int frame) {
    int list = Open(frame, "Standard EIP Browse");
    ASSERT_NE(list, 0);
    sku = Row(list, 2).at(0);
    before = Row(list, 2).at(kRowNewOnHand - 1);
    FillDisk();
    TypeQuantity(list, 2, "15");
    ASSERT_TRUE(screen_->PressKey(list, rt::KeyEnter, screen_->Window(list)->focus));
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    AnswerMessages();
    EXPECT_NE(errors_.find("the disk is full"), std::string::npos) << errors_;
    EXPECT_TRUE(InEdit(list));
    EXPECT_EQ(Row(list, 2).at(kRowNewOnHand - 1), "15.00");
    EXPECT_EQ(Row(list, 2).at(kRowScanned - 1), "");
    EXPECT_EQ(ReadStored(sku).scanned, "");

    // With room again, the same row saves as the user left it.
    FreeDisk();
    errors_.clear();
    ASSERT_TRUE(screen_->PressKey(list, rt::KeyEnter, screen_->Window(list)->focus));
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    AnswerMessages();
    EXPECT_EQ(errors_, "");
    EXPECT_FALSE(InEdit(list));
    EXPECT_EQ(Row(list, 2).at(kRowScanned - 1), "M");
  }, /*lines=*/20);
  EXPECT_EQ(status, 0);
  Stored s = ReadStored(sku);
  EXPECT_EQ(s.quantity, "15");
  EXPECT_EQ(s.scanned, "M");
  EXPECT_NE(before, "15.00");
}

// After a save the disk refused, Enter tries again with what the user
// typed; once the edit ends without a save, the row shows the file's value.
TEST_F(FullDiskListSave, AnEditEndedAfterAFailedSaveShowsWhatTheFileHolds) {
  struct Case {
    const char* list;
    const char* way;
    std::function<void(int list)> leave;
  } cases[] = {
      {"Standard EIP Browse", "Esc", [this](int list) { screen_->PressKey(list, rt::KeyEscape, screen_->Window(list)->focus); }},
      {"Saving the User From Himself", "Esc", [this](int list) { screen_->PressKey(list, rt::KeyEscape, screen_->Window(list)->focus); }},
      {"Standard EIP Browse", "another row, disk still full", [this](int list) { screen_->ClickCell(list, kBrowseList, 5); }},
      {"Saving the User From Himself", "another row, disk still full", [this](int list) { screen_->ClickCell(list, kBrowseList, 5); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + ", " + c.way);
    FreeDisk();
    FreshFolder();
    errors_.clear();
    std::string sku, before;
    int status = RunWithFrame([&](int frame) {
      int list = Open(frame, c.list);
      ASSERT_NE(list, 0);
      sku = Row(list, 2).at(0);
      before = Row(list, 2).at(kRowNewOnHand - 1);
      FillDisk();
      TypeQuantity(list, 2, "77");
      ASSERT_TRUE(screen_->PressKey(list, rt::KeyEnter, screen_->Window(list)->focus));
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
      AnswerMessages();
      EXPECT_NE(errors_, "");
      ASSERT_TRUE(InEdit(list));
      EXPECT_EQ(Row(list, 2).at(kRowNewOnHand - 1), "77.00") << "Enter would try again";
      c.leave(list);
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
      AnswerMessages();
      if (InEdit(list)) {
        ASSERT_TRUE(screen_->PressKey(list, rt::KeyEscape, screen_->Window(list)->focus));
        ASSERT_TRUE(rt::WaitUntilIdle(10s));
        AnswerMessages();
      }
      EXPECT_FALSE(InEdit(list));
      EXPECT_EQ(Row(list, 2).at(kRowNewOnHand - 1), before);
      EXPECT_EQ(Row(list, 2).at(kRowScanned - 1), "");
    }, /*lines=*/20);
    EXPECT_EQ(status, 0);
    FreeDisk();
    EXPECT_EQ(rt::Decimal::Parse(ReadStored(sku).quantity), rt::Decimal::Parse(before));
  }
}

}  // namespace
}  // namespace app
