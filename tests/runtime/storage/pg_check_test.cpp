// A check of a file on the server reads every record and checks each value
// against its field, as the check of a file on SQLite reads every record:
// a value another program wrote that its field cannot keep is found and
// named, wherever it lies among the batches.
#include "storage_fixture.h"

namespace rt::test {
namespace {

class PgCheckTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!OnPostgres()) GTEST_SKIP() << "a test of the PostgreSQL driver";
  }
  std::string Sql(const std::string& sql) { return ServerExec(server_.conninfo(), sql); }
};

constexpr int kRows = 25000;  // beyond two of the check's batches

TEST_F(PgCheckTest, EveryRecordIsReadAndAValueItsFieldCannotKeepIsNamed) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  AddItem(f, 1, "WRITTEN-HERE", 7, "ACME");  // row 1, every field as the program stores it
  f.Close();
  ASSERT_EQ(Sql("INSERT INTO \"PIDETAIL\" (id, ver, f1, f7, f11, f3) SELECT g, 1, g, 'S' || g, g % 50, g * 100 "
                "FROM generate_series(2, " + std::to_string(kRows + 1) + ") g"),
            "");
  FileCheck c;
  ASSERT_EQ(CheckFile(*d, &c), 0) << FileErrorTextNow();
  EXPECT_EQ(c.records, kRows + 1);
  EXPECT_FALSE(c.recordsDamaged);
  EXPECT_FALSE(c.keysDamaged);
  EXPECT_TRUE(c.problems.empty()) << c.problems.front();

  // Trailing blanks are no harm: the field keeps the text.  A SKU longer
  // than its 16 bytes, or a department beyond a SHORT, is not kept.
  ASSERT_EQ(Sql("UPDATE \"PIDETAIL\" SET f7 = 'BLANKS   ' WHERE id = 3; "
                "UPDATE \"PIDETAIL\" SET f7 = repeat('L', 17) WHERE id = 12345; "
                "UPDATE \"PIDETAIL\" SET f11 = 70000 WHERE id = 24999"),
            "");
  c = FileCheck{};
  ASSERT_EQ(CheckFile(*d, &c), 0) << FileErrorTextNow();
  EXPECT_EQ(c.records, kRows + 1);
  EXPECT_TRUE(c.recordsDamaged);
  ASSERT_EQ(c.problems.size(), 2u);
  EXPECT_NE(c.problems[0].find("record 12345: PID:SKU holds \"LLLLLLLLLLLLLLLLL\""), std::string::npos)
      << c.problems[0];
  EXPECT_NE(c.problems[1].find("record 24999: PID:DEPARTMENT holds 70000"), std::string::npos) << c.problems[1];
}

}  // namespace
}  // namespace rt::test
