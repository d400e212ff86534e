// The per-thread PIDetail objects: lazy creation and set-up, keys, and a
// second thread with objects of its own.
#include "dictionary/pidetail_access.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "data/file_registry.h"
#include "dictionary/pidetail.h"
#include "errors/error_reporter.h"
#include "runtime/core/data_folder.h"
#include "runtime/storage/file.h"
#include "test_data_folder.h"

namespace app {
namespace {

using kit::SevBenign;
using kit::SevNotify;

// Only trailing blanks go, so "abc  " becomes "abc" and a text of blanks alone becomes empty;
// blanks in front stay.
std::string Clip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Gives each test a temporary data folder, a reporter that records instead of asking, and a
// dictionary opened on the test's thread. SetUp claims no file, because the tests of lazy set-up
// need to see the objects before their first claim.
class Dictionary : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = rud_test::MakeTestDataFolder("dict");
    ASSERT_FALSE(dir_.empty());
    kit::ErrorReporterHooks hooks;
    // The id is not among the hook's parameters, so it is read from the reporter during the call.
    // Both pushes happen under one lock, which keeps reported[i] and texts[i] about the same
    // error. Returning def answers with the default button.
    hooks.message = [this](std::string_view text, std::string_view, std::string_view, int, int def, int) {
      std::lock_guard<std::mutex> g(mu_);
      reported.push_back(reporter.CurrentErrorId());
      texts.emplace_back(text);
      return def;
    };
    hooks.halt = [](int, std::string_view) {};
    reporter.SetHooks(hooks);
    reporter.Setup(&status_);
    SetDictionaryErrorReporter(&reporter);
    OpenDictionary();
  }
  void TearDown() override {
    // The thread's files are ended before their folder is removed, and the pointer to reporter, a
    // member of this fixture, is cleared before the fixture is destroyed.
    CloseDictionary();
    rt::EndThreadFiles();
    SetDictionaryErrorReporter(nullptr);
    rud_test::RemoveTestDataFolder(dir_);
  }

  // Adds a line through PIDetailAccess, as every writer does.
  kit::Severity AddLine(int sort, const char* sku, const char* vendor = "V1") {
    // The severity is returned, not asserted, so that a test can also expect an add to be refused.
    // Clear comes first so that fields not set here keep nothing from the record before.
    kit::FileAccess& a = *PIDetailAccess();
    a.FILE->Clear();
    a.BufferField(PID::SORTNUMBER).SetText(std::to_string(sort));
    a.BufferField(PID::SKU).SetText(sku);
    a.BufferField(PID::VENDOR).SetText(vendor);
    a.BufferField(PID::DEPARTMENT).SetText("3");
    return a.AddRecord();
  }

  std::string dir_;
  kit::ThreadErrorStatus status_;
  kit::ErrorReporter reporter;
  std::mutex mu_;
  std::vector<int32_t> reported;
  std::vector<std::string> texts;
};

TEST_F(Dictionary, AThreadThatNeverClaimsTheFileNeverOpensIt) {
  PIDetailFileAccess* a = PIDetailAccess();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(PIDetailRelations(), nullptr);
  EXPECT_EQ(PIDetailRelations()->ME, a);
  EXPECT_EQ(a->INITIALIZED, 0);
  EXPECT_EQ(a->LAZYOPEN, 1);
  EXPECT_EQ(a->FILENAMEVALUE, "PIDetail");
  EXPECT_EQ(a->BUFFER.length, static_cast<size_t>(PID::kRecordSize));
  EXPECT_EQ(kit::ThreadFileRegistry().FindFileAccess(&PIDetail().Instance()), a);
  EXPECT_EQ(kit::ThreadFileRegistry().FindRelationLinks(&PIDetail().Instance()), PIDetailRelations());
  CloseDictionary();
  EXPECT_EQ(PIDetailAccess(), nullptr);
  EXPECT_EQ(PIDetailRelations(), nullptr);
  EXPECT_EQ(kit::ThreadFileRegistry().FindFileAccess(&PIDetail().Instance()), nullptr);
  // Looked for only after the close, so this covers making the objects as well as disposing of
  // them.
  EXPECT_FALSE(rt::FileExists("PIDETAIL.sqlite"));
  CloseDictionary();  // a second close does nothing
  OpenDictionary();
}

TEST_F(Dictionary, TheFirstClaimSetsUpOnceAndCreatesAMissingFile) {
  PIDetailFileAccess* a = PIDetailAccess();
  EXPECT_EQ(a->ClaimFile(kit::UseCheckOnly), SevBenign);
  EXPECT_EQ(a->INITIALIZED, 1);
  EXPECT_TRUE(rt::FileExists("PIDETAIL.sqlite"));
  ASSERT_EQ(a->KEYS->size(), 6u);
  const char* names[] = {"PID:PISORTKEY", "PID:PISKUKEY", "PID:PIVENDNUMKEY",
                         "PID:PIPARTKEY", "PID:PIUSERKEY", "PID:PIDEPTKEY"};
  for (int k = 0; k < 6; ++k) {
    // Key numbers count from 1 and KEYS from 0: KEYS[0] holds key 1, PID:PISORTKEY.
    EXPECT_EQ((*a->KEYS)[k].KEY, k + 1);
    EXPECT_EQ((*a->KEYS)[k].DESCRIPTION, names[k]);
    EXPECT_EQ((*a->KEYS)[k].AUTOINC, 0);
  }
  EXPECT_EQ(a->PRIMARYKEY, 1);
  EXPECT_EQ(a->KeyOrderText(PID::PISKUKEY), "UPPER(PID:SKU)");
  EXPECT_EQ(a->KeyOrderText(PID::PIDEPTKEY), "PID:DEPARTMENT");
  EXPECT_EQ(a->LOCKRECOVER, 10);
  EXPECT_EQ(a->CREATE, 1);
  a->OpenFile();
  EXPECT_EQ(a->ReadNext(), SevNotify);  // empty
  EXPECT_EQ(a->ClaimFile(kit::UseBorrow), SevBenign);
  EXPECT_EQ(a->KEYS->size(), 6u);  // not declared again
  // Reading past the end returned SevNotify above, yet it must not reach the message hook.
  EXPECT_TRUE(reported.empty());
}

TEST_F(Dictionary, OnlyTheSortNumberIsUnique) {
  PIDetailAccess()->OpenFile();
  ASSERT_EQ(AddLine(1, "SKU-1"), SevBenign);
  EXPECT_EQ(AddLine(2, "SKU-1"), SevBenign);  // same SKU, vendor, department
  EXPECT_EQ(AddLine(1, "SKU-2"), SevNotify);
  ASSERT_EQ(reported, std::vector<int32_t>{15});
  EXPECT_NE(texts[0].find("for the key: PID:PISORTKEY"), std::string::npos) << texts[0];
}

TEST_F(Dictionary, TextKeysSortWithoutRegardToCase) {
  PIDetailFileAccess& a = *PIDetailAccess();
  a.OpenFile();
  int sort = 1;
  // Sort numbers 1 to 4 go to abe, ABD, abc, Abc. Order by plain character codes would give ABD,
  // Abc, abc, abe. With case ignored, abc and Abc tie and are expected as they were added, 3
  // before 4. The vendor gets the same text, so one expected list serves both keys.
  for (const char* sku : {"abe", "ABD", "abc", "Abc"}) ASSERT_EQ(AddLine(sort++, sku, sku), SevBenign);
  for (int key : {int(PID::PISKUKEY), int(PID::PIVENDNUMKEY)}) {
    a.FILE->Set(key);
    std::vector<std::string> order;
    while (a.ReadNext() == SevBenign) order.push_back(Clip(a.BufferField(PID::SKU).Text()));
    EXPECT_EQ(order, (std::vector<std::string>{"abc", "Abc", "ABD", "abe"})) << key;
  }
}

TEST_F(Dictionary, UpdatesGoThroughTheRelationsInATransaction) {
  PIDetailFileAccess& a = *PIDetailAccess();
  a.OpenFile();
  ASSERT_EQ(AddLine(5, "S5"), SevBenign);
  a.BufferField(PID::SORTNUMBER).SetText("5");
  ASSERT_EQ(a.GetByKey(PID::PISORTKEY), SevBenign);
  // Called between the read and the edit, while the buffer still holds the line as stored.
  PIDetailRelations()->RememberLinks();
  a.BufferField(PID::NEWONHAND).SetText("12.5");
  EXPECT_EQ(PIDetailRelations()->UpdateWithChildren(false), SevBenign);
  // The update leaves the open count at the one from OpenFile above.
  EXPECT_EQ(a.OpenCount(), 1);
  // Spoils the buffer so that 12.5 can only come from the file; the sort number in it is still 5,
  // so the same line is fetched.
  a.BufferField(PID::NEWONHAND).SetText("0");
  ASSERT_EQ(a.GetByKey(PID::PISORTKEY), SevBenign);
  EXPECT_EQ(a.BufferField(PID::NEWONHAND).Text(), "12.5");
}

TEST_F(Dictionary, AnotherThreadHasItsOwnObjectsAndDisposesOnlyThose) {
  PIDetailFileAccess* mine = PIDetailAccess();
  // Claimed before the other thread starts, so the checks at the end can show that its
  // CloseDictionary left this thread's set-up alone.
  mine->ClaimFile(kit::UseCheckOnly);
  PIDetailFileAccess* theirs = nullptr;
  std::thread([&] {
    OpenDictionary();
    theirs = PIDetailAccess();
    EXPECT_NE(theirs->FILE, mine->FILE);
    theirs->OpenFile();
    EXPECT_EQ(theirs->ReadNext(), SevNotify);
    CloseDictionary();
    EXPECT_EQ(PIDetailAccess(), nullptr);
    rt::EndThreadFiles();
  }).join();
  // The join has finished the write to theirs. Its object was disposed of on that thread, so the
  // pointer may only be compared, not followed.
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(PIDetailAccess(), mine);
  EXPECT_EQ(mine->INITIALIZED, 1);
  mine->OpenFile();
  EXPECT_EQ(mine->ReadNext(), SevNotify);
}

}  // namespace
}  // namespace app
