// Saving a quantity in the running program's list: the "M" mark goes with
// every save of a changed quantity, whatever way the row is left, and a
// save the disk cannot take is reported and shows nothing as saved.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "dictionary/pidetail.h"
#include "list_program.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"
#include "runtime/ui/format/picture.h"

namespace app {
namespace {

struct Stored {
  std::string quantity;
  std::string scanned;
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

}  // namespace
}  // namespace app
