// The count history: every change of a line written through
// PIDetailRelations gets one entry in the same transaction, a failure at
// any step leaves neither, and a crash between the two files' commits is
// repaired.
#include "dictionary/count_history_access.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "data/transaction.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "errors/error_reporter.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/system.h"
#include "runtime/storage/file.h"
#include "test_data_folder.h"

namespace app {
namespace {

using kit::SevBenign;

// Makes the next matching operations of one file fail.
class Injector : public rt::FileCallback {
 public:
  explicit Injector(rt::File& f) : file_(f) { f.RegisterCallback(this); }
  ~Injector() override { file_.UnregisterCallback(this); }
  void Fail(int op, int times) { fail_[op] += times; }
  bool BeforeDriverCall(int op, const rt::DriverParams&, std::string& code, std::string& text) override {
    if (fail_[op] == 0) return true;
    --fail_[op];
    code = "5";
    text = "injected";
    return false;
  }
  bool AfterDriverCall(int, const rt::DriverParams&, std::string&, std::string&) override { return true; }

 private:
  rt::File& file_;
  std::map<int, int> fail_;
};

class CountHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = rud_test::MakeTestDataFolder("hist");
    ASSERT_FALSE(dir_.empty());
    kit::ErrorReporterHooks hooks;
    hooks.message = [this](std::string_view text, std::string_view, std::string_view, int, int def, int) {
      texts.emplace_back(text);
      return def;
    };
    hooks.halt = [](int, std::string_view) {};
    reporter.SetHooks(hooks);
    reporter.Setup(&status_);
    SetDictionaryErrorReporter(&reporter);
    OpenDictionary();
    ASSERT_EQ(PIDetailRelations()->OpenAll(false), SevBenign);
    for (int n = 1; n <= 3; ++n) AddLine(n, ("SKU" + std::to_string(n)).c_str(), "5");
  }
  void TearDown() override {
    PIDetailRelations()->CloseAll(false);
    CloseDictionary();
    rt::EndThreadFiles();
    SetDictionaryErrorReporter(nullptr);
    rud_test::RemoveTestDataFolder(dir_);
  }

  void AddLine(int sort, const char* sku, const char* onHand) {
    rt::File& f = *PIDetailAccess()->FILE;
    f.Clear();
    f.Field(PID::SORTNUMBER).SetText(std::to_string(sort));
    f.Field(PID::SKU).SetText(sku);
    f.Field(PID::DESCRIPTION).SetText("Wrong descrption");
    f.Field(PID::NEWONHAND).SetText(onHand);
    ASSERT_EQ(f.Add(), 0);
  }

  // Reads line `sort` with a watch, as a list or form does before an edit.
  rt::File& Read(int sort) {
    rt::File& f = *PIDetailAccess()->FILE;
    f.Clear();
    f.Field(PID::SORTNUMBER).SetText(std::to_string(sort));
    f.Watch();
    EXPECT_EQ(f.Get(PID::PISORTKEY), 0);
    PIDetailRelations()->RememberLinks();
    return f;
  }

  kit::Severity SetOnHand(int sort, const char* value) {
    rt::File& f = Read(sort);
    f.Field(PID::NEWONHAND).SetText(value);
    return PIDetailRelations()->UpdateWithChildren(false);
  }

  std::string StoredOnHand(int sort) {
    rt::File& f = *PIDetailAccess()->FILE;
    f.Clear();
    f.Field(PID::SORTNUMBER).SetText(std::to_string(sort));
    EXPECT_EQ(f.Get(PID::PISORTKEY), 0);
    return f.Field(PID::NEWONHAND).Text();
  }

  std::vector<HistoryEntry> Entries() {
    std::vector<HistoryEntry> out;
    rt::File& h = *CountHistoryAccess()->FILE;
    h.Set(HIS::SEQUENCEKEY);
    while (h.Next() == 0) out.push_back(GetHistoryEntry(h));
    return out;
  }

  std::string dir_;
  kit::ThreadErrorStatus status_;
  kit::ErrorReporter reporter;
  std::vector<std::string> texts;
};

TEST_F(CountHistoryTest, EachChangeHasOneEntryWithWhoWhatAndTheValuesBeforeAndAfter) {
  ASSERT_EQ(SetOnHand(1, "7"), SevBenign);
  {
    HistoryScope scope(kHistoryScan, "web: Aisle 7 phone", "anna", "scan-42");
    ASSERT_EQ(SetOnHand(2, "9.5"), SevBenign);
  }
  {
    rt::File& f = Read(3);
    f.Field(PID::DESCRIPTION).SetText("Washer 8mm");
    HistoryScope scope(kHistoryChange);
    ASSERT_EQ(PIDetailRelations()->UpdateWithChildren(true), SevBenign);
  }
  Read(1);
  ASSERT_EQ(PIDetailRelations()->DeleteWithChildren(false), SevBenign);

  std::vector<HistoryEntry> e = Entries();
  ASSERT_EQ(e.size(), 4u);
  for (size_t i = 0; i < e.size(); ++i) EXPECT_EQ(e[i].sequence, static_cast<int32_t>(i + 1));
  EXPECT_EQ(e[0].action, "Edit");
  EXPECT_EQ(e[0].sortNumber, 1);
  EXPECT_EQ(e[0].sku, "SKU1");
  EXPECT_EQ(e[0].oldOnHand.ToString(), "5");
  EXPECT_EQ(e[0].newOnHand.ToString(), "7");
  EXPECT_EQ(e[0].station, rt::HostName());
  EXPECT_EQ(e[0].user, rt::LoginName());
  EXPECT_FALSE(e[0].user.empty());
  ASSERT_EQ(e[0].time.size(), 24u);
  EXPECT_EQ(e[0].time.back(), 'Z');

  EXPECT_EQ(e[1].action, "Scan");
  EXPECT_EQ(e[1].station, "web: Aisle 7 phone");
  EXPECT_EQ(e[1].user, "anna");
  EXPECT_EQ(e[1].newOnHand.ToString(), "9.5");

  EXPECT_EQ(e[2].action, "Change");
  EXPECT_EQ(e[2].change, "Description: Wrong descrption -> Washer 8mm");
  EXPECT_EQ(e[2].oldOnHand.ToString(), e[2].newOnHand.ToString());

  EXPECT_EQ(e[3].action, "Delete");
  EXPECT_EQ(e[3].oldOnHand.ToString(), "7");

  HistoryEntry found;
  ASSERT_TRUE(FindHistoryByRequest("scan-42", &found));
  EXPECT_EQ(found.sequence, 2);
  EXPECT_FALSE(FindHistoryByRequest("scan-43", nullptr));
}

// A failure at any step of the write leaves the line as it was and no
// entry; the next save after it works and gets its entry.
TEST_F(CountHistoryTest, AFailureAtAnyStepLeavesNeitherLineNorEntry) {
  struct Case {
    const char* name;
    bool history;  // inject into the history's file, else PIDetail's
    int op;
    int times = 1;
  };
  const Case cases[] = {
      {"history LOGOUT", true, rt::OpLogout},  {"history ADD", true, rt::OpAdd, 3},  // numbering tries three times
      {"history COMMIT", true, rt::OpCommit},  {"line LOGOUT", false, rt::OpLogout},
      {"line PUT", false, rt::OpPut},          {"line COMMIT", false, rt::OpCommit},
  };
  // The first save of a process runs the repair, which would take the
  // first injected failure for itself.
  int value = 10;
  ASSERT_EQ(SetOnHand(1, std::to_string(value).c_str()), SevBenign);
  size_t entries = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = StoredOnHand(1);
    {
      Injector inject(c.history ? *CountHistoryAccess()->FILE : *PIDetailAccess()->FILE);
      inject.Fail(c.op, c.times);
      EXPECT_NE(SetOnHand(1, std::to_string(++value).c_str()), SevBenign);
    }
    EXPECT_FALSE(kit::TransactionStarted());
    EXPECT_EQ(StoredOnHand(1), before);
    EXPECT_EQ(Entries().size(), entries);
    ASSERT_EQ(SetOnHand(1, std::to_string(++value).c_str()), SevBenign);
    ++entries;
    ASSERT_EQ(Entries().size(), entries);
    EXPECT_EQ(Entries().back().newOnHand.ToString(), std::to_string(value));
    EXPECT_EQ(StoredOnHand(1), std::to_string(value));
  }
}

// What a crash between the history's commit and the line's leaves: an
// entry whose change is not in the line.  The repair takes it back, and
// keeps every entry whose change is there.
TEST_F(CountHistoryTest, RepairTakesBackAnEntryWhoseChangeNeverReachedTheLine) {
  ASSERT_EQ(SetOnHand(1, "7"), SevBenign);
  ASSERT_EQ(SetOnHand(2, "8"), SevBenign);
  // The orphan: as the crashed station wrote it, from the line as it is.
  rt::File& pid = Read(2);
  HistoryEntry orphan;
  orphan.action = kHistoryScan;
  orphan.sortNumber = 2;
  orphan.sku = "SKU2";
  orphan.oldOnHand = pid.Field(PID::NEWONHAND).Number();
  orphan.lineBefore = LineChecksum(pid.Record(), pid.RecordSize());
  pid.Field(PID::NEWONHAND).SetText("9");
  orphan.newOnHand = pid.Field(PID::NEWONHAND).Number();
  orphan.lineAfter = LineChecksum(pid.Record(), pid.RecordSize());
  ASSERT_EQ(EnrolCountHistory(), SevBenign);
  ASSERT_EQ(kit::BeginTransaction(2), 0);
  ASSERT_EQ(WriteHistoryEntry(orphan), SevBenign);
  ASSERT_EQ(kit::CommitTransaction(), 0);
  ASSERT_EQ(Entries().size(), 3u);

  EXPECT_EQ(RepairCountHistory(), 1);
  std::vector<HistoryEntry> e = Entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1].newOnHand.ToString(), "8");
  EXPECT_EQ(RepairCountHistory(), 0);

  // Another station changed the line after the crash: the orphan is not
  // the line's last entry, and still goes.
  ASSERT_EQ(EnrolCountHistory(), SevBenign);
  ASSERT_EQ(kit::BeginTransaction(2), 0);
  orphan.sequence = 0;
  ASSERT_EQ(WriteHistoryEntry(orphan), SevBenign);
  ASSERT_EQ(kit::CommitTransaction(), 0);
  ASSERT_EQ(SetOnHand(2, "11"), SevBenign);
  EXPECT_EQ(RepairCountHistory(), 1);
  e = Entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e.back().newOnHand.ToString(), "11");
  EXPECT_EQ(e.back().oldOnHand.ToString(), "8");
}

TEST_F(CountHistoryTest, TextsAreCutAtACharacterAndChangesListEveryOtherField) {
  rt::File& f = Read(1);
  std::string before(reinterpret_cast<const char*>(f.Record()), f.RecordSize());
  f.Field(PID::VENDOR).SetText("ZED");
  f.Field(PID::NEWONHAND).SetText("99");
  f.Field(PID::NEWDATE).SetNumber(rt::Decimal::FromInt(rt::DateFromYmd(2027, 1, 4)));
  EXPECT_EQ(DescribeLineChange(reinterpret_cast<const std::byte*>(before.data()), f.Record()),
            "New Date: (none) -> 2027-01-04; Vendor: (blank) -> ZED");

  rt::File& h = *CountHistoryAccess()->FILE;
  HistoryEntry e;
  e.station = std::string(39, 'x') + "\xc3\xa9";  // 41 bytes, the last character two
  PutHistoryEntry(h, e);
  EXPECT_EQ(GetHistoryEntry(h).station, std::string(39, 'x'));
}

}  // namespace
}  // namespace app
