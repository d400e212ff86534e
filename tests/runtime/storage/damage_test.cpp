// A damaged file: damaged keys (a rebuild repairs them) and damaged records
// (only a backup brings them back) are told apart when a read fails, by a
// check of the file, and by a rebuild; a read set to skip damage goes on
// past records it cannot read and counts them.
#include "runtime/storage/view.h"
#include "spoil_page.h"
#include "storage_fixture.h"

namespace rt::test {
namespace {

class DamageTest : public StorageTest {
 protected:
  static constexpr int kRows = 3000;

  void SetUp() override {
    StorageTest::SetUp();
    decl_ = InventoryDecl();
    File& f = Ready(*decl_);
    for (int i = 1; i <= kRows; ++i) {
      AddItem(f, i, "SKU" + std::to_string((i * 7919) % 10007), i % 9, "V" + std::to_string((i * 31) % 997));
    }
    ASSERT_EQ(f.Close(), 0);
  }

  void Spoil(const std::string& tree, int nth = 3) {
    ASSERT_TRUE(SpoilLeafPage(Path("PIDETAIL.sqlite"), tree, nth));
  }

  // Reads the whole file in key order; the code that ended the read.
  int ReadAll(int key, int* rows) {
    File& f = decl_->Instance();
    *rows = 0;
    int code = f.Set(key);
    while (code == 0 && (code = f.Next()) == 0) ++*rows;
    return code;
  }

  std::unique_ptr<FileDecl> decl_;
};

TEST_F(DamageTest, DamagedKeysAreRebuilt) {
  Spoil("key3");
  File& f = decl_->Instance();
  ASSERT_EQ(f.Open(), 0) << FileErrorTextNow();
  int rows = 0;
  EXPECT_EQ(ReadAll(kVendKey, &rows), ErrInvalidKeyFile);
  EXPECT_NE(FileErrorTextNow().find("keys are damaged"), std::string::npos) << FileErrorTextNow();
  EXPECT_NE(FileErrorTextNow().find("rebuild"), std::string::npos) << FileErrorTextNow();
  EXPECT_EQ(ReadAll(kSortKey, &rows), ErrNoMoreRecords) << FileErrorTextNow();
  EXPECT_EQ(rows, kRows);
  f.Close();

  FileCheck check;
  ASSERT_EQ(CheckFile(*decl_, &check), 0) << FileErrorTextNow();
  EXPECT_TRUE(check.keysDamaged);
  EXPECT_FALSE(check.recordsDamaged);
  EXPECT_EQ(check.records, kRows);
  EXPECT_FALSE(check.problems.empty());

  ASSERT_EQ(f.Build(), 0) << FileErrorTextNow();
  ASSERT_EQ(CheckFile(*decl_, &check), 0);
  EXPECT_FALSE(check.keysDamaged);
  EXPECT_FALSE(check.recordsDamaged);
  EXPECT_TRUE(check.problems.empty());
  ASSERT_EQ(f.Open(), 0);
  EXPECT_EQ(ReadAll(kVendKey, &rows), ErrNoMoreRecords) << FileErrorTextNow();
  EXPECT_EQ(rows, kRows);
}

// Restarting next to rows whose key entries are on the damaged page: the
// read fails as it seeks, before it has a row, and is still told apart.
TEST_F(DamageTest, ASeekIntoDamagedKeysIsToldApart) {
  std::vector<std::string> positions;
  {
    File& f = decl_->Instance();
    ASSERT_EQ(f.Open(), 0);
    View v(f);
    ASSERT_EQ(v.SetOrder("UPPER(PID:VENDOR)"), 0);
    ASSERT_EQ(v.Open(), 0);
    v.Set();
    for (int i = 0; v.Next() == 0; ++i) {
      if (i % 25 == 0) positions.push_back(v.Position());
    }
    v.Close();
    ASSERT_EQ(f.Close(), 0);
  }
  Spoil("key3");
  File& f = decl_->Instance();
  ASSERT_EQ(f.Open(), 0) << FileErrorTextNow();
  View v(f);
  ASSERT_EQ(v.SetOrder("UPPER(PID:VENDOR)"), 0);
  ASSERT_EQ(v.Open(), 0);
  int damaged = 0;
  for (const auto& p : positions) {
    if (v.Reset(p) != 0) continue;
    int code = v.Next();
    if (code == 0) continue;
    ++damaged;
    EXPECT_EQ(code, ErrInvalidKeyFile) << FileErrorTextNow();
  }
  EXPECT_GT(damaged, 0);
}

TEST_F(DamageTest, DamagedRecordsAskForABackupNotARebuild) {
  Spoil("records");
  File& f = decl_->Instance();
  ASSERT_EQ(f.Open(), 0) << FileErrorTextNow();
  int rows = 0;
  // In a unique order and in one that allows duplicates (whose reads
  // walk the current value's duplicates).
  for (int key : {kSortKey, kSkuKey}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(ReadAll(key, &rows), ErrDriver);
    EXPECT_NE(FileErrorTextNow().find("records are damaged"), std::string::npos) << FileErrorTextNow();
    EXPECT_NE(FileErrorTextNow().find("backup"), std::string::npos) << FileErrorTextNow();
    EXPECT_LT(rows, kRows);
  }
  f.Close();

  FileCheck check;
  ASSERT_EQ(CheckFile(*decl_, &check), 0) << FileErrorTextNow();
  EXPECT_TRUE(check.recordsDamaged);
  EXPECT_FALSE(check.keysDamaged);

  EXPECT_NE(f.Build(), 0);
  EXPECT_NE(FileErrorTextNow().find("backup"), std::string::npos) << FileErrorTextNow();
}

// What export does: read past the records that cannot be read, in key
// order (the key's index still names them), and say how many there were.
TEST_F(DamageTest, AReadSetToSkipDamageGoesOnAndCountsWhatItSkipped) {
  Spoil("records");
  Spoil("records", 7);
  File& f = decl_->Instance();
  ASSERT_EQ(f.Open(), 0) << FileErrorTextNow();
  ASSERT_EQ(f.Send("SKIPDAMAGED=on"), 0);
  for (int key : {kSortKey, kSkuKey}) {
    SCOPED_TRACE(key);
    ASSERT_EQ(f.Send("SKIPDAMAGED=on"), 0);
    int rows = 0;
    EXPECT_EQ(ReadAll(key, &rows), ErrNoMoreRecords) << FileErrorTextNow();
    std::string skipped;
    ASSERT_EQ(f.Send("SKIPPED", &skipped), 0);
    EXPECT_GT(std::stoi(skipped), 0);
    EXPECT_EQ(rows + std::stoi(skipped), kRows);
    // Backwards too, and through a view.
    ASSERT_EQ(f.Send("SKIPDAMAGED=on"), 0);
    View v(f);
    ASSERT_EQ(v.SetOrder(key == kSortKey ? "PID:SORTNUMBER" : "UPPER(PID:SKU)"), 0);
    ASSERT_EQ(v.Open(), 0);
    v.Set();
    int back = 0;
    while (v.Previous() == 0) ++back;
    EXPECT_EQ(ErrorCodeNow(), ErrNoMoreRecords) << FileErrorTextNow();
    EXPECT_EQ(back, rows);
  }
  ASSERT_EQ(f.Send("SKIPDAMAGED=off"), 0);
  int rows = 0;
  EXPECT_EQ(ReadAll(kSortKey, &rows), ErrDriver) << "without it a damaged record ends the read";
}

}  // namespace
}  // namespace rt::test
