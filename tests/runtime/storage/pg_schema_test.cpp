// The server's tables against the declaration: a missing or changed key is
// 46 and BUILD repairs it, other columns are 47, as on SQLite; a file name
// is a quoted identifier, never SQL.
#include "runtime/storage/driver.h"
#include "storage_fixture.h"

namespace rt::test {
namespace {

class PgSchemaTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    // A skip or failure raised in the base SetUp only leaves that function, so it must be checked
    // again here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    if (!OnPostgres()) GTEST_SKIP() << "a test of the PostgreSQL driver";
  }
  // The connection string carries the test's own search_path, so an unqualified "PIDETAIL" in the
  // SQL means this test's table.
  std::string Exec(const std::string& sql) { return ServerExec(server_.conninfo(), sql); }
};

TEST_F(PgSchemaTest, AKeyMissingOrChangedAnswers46AndBuildRepairsIt) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  AddItem(f, 1, "B");
  AddItem(f, 2, "a");
  f.Close();
  // The second damage keeps the index's name and changes only its definition, so finding the name
  // is not enough to pass. Its DROP INDEX also succeeds only because BUILD in the first round made
  // the index again under that name.
  for (const char* damage : {"DROP INDEX \"PIDETAIL_key2\"",
                             "DROP INDEX \"PIDETAIL_key2\"; CREATE INDEX \"PIDETAIL_key2\" ON \"PIDETAIL\" (f7)"}) {
    SCOPED_TRACE(damage);
    ASSERT_EQ(Exec(damage), "");
    EXPECT_EQ(f.Open(), ErrInvalidKeyFile);
    EXPECT_NE(FileErrorTextNow().find("PID:PISKUKEY"), std::string::npos) << FileErrorTextNow();
    FileCheck check;
    ASSERT_EQ(CheckFile(*d, &check), 0) << FileErrorTextNow();
    EXPECT_TRUE(check.keysDamaged);
    EXPECT_FALSE(check.recordsDamaged);
    EXPECT_EQ(check.records, 2);
    ASSERT_EQ(f.Build(), 0) << FileErrorTextNow();
    ASSERT_EQ(f.Open(), 0) << FileErrorTextNow();
    f.Set(kSkuKey);
    ASSERT_EQ(f.Next(), 0);
    // The rebuilt key must ignore case: "a" comes before "B", while plain byte order would put "B"
    // (0x42) before "a" (0x61).
    EXPECT_EQ(f.Field(kSku).Text().substr(0, 1), "a");
    f.Close();
  }
}

TEST_F(PgSchemaTest, OtherColumnsAnswer47AndAUniqueKeyOverDuplicatesCannotBeBuilt) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  AddItem(f, 1, "A");
  AddItem(f, 2, "B");
  f.Close();
  ASSERT_EQ(Exec("ALTER TABLE \"PIDETAIL\" ADD COLUMN extra text"), "");
  EXPECT_EQ(f.Open(), 47);
  EXPECT_NE(FileErrorTextNow().find("do not match the declaration"), std::string::npos) << FileErrorTextNow();
  // Dropping the extra column takes away the cause of the 47. The unique index has to go before
  // the UPDATE, which gives both rows the value 1 and would otherwise be refused.
  ASSERT_EQ(Exec("ALTER TABLE \"PIDETAIL\" DROP COLUMN extra; DROP INDEX \"PIDETAIL_key1\"; "
                 "UPDATE \"PIDETAIL\" SET f1 = 1"),
            "");
  EXPECT_EQ(f.Build(), ErrDuplicateKey);
  EXPECT_NE(FileErrorTextNow().find("allows no duplicates"), std::string::npos) << FileErrorTextNow();
  EXPECT_EQ(f.Open(), ErrInvalidKeyFile) << "a failed BUILD leaves the table as it was";
}

TEST_F(PgSchemaTest, AFileNameIsAnIdentifierNeverSql) {
  ASSERT_EQ(Exec("CREATE TABLE victim(x int)"), "");
  // Placed between quotes unescaped, the name's own quote would end the identifier and the DROP
  // TABLE would run as a statement.
  auto d = InventoryDecl("x\"; DROP TABLE victim; --");
  File& f = Ready(*d);
  AddItem(f, 1, "A");
  f.Set(kSortKey);
  ASSERT_EQ(f.Next(), 0);
  // An empty answer means only that the query ran, which it cannot do once victim is gone; the
  // count itself is not looked at.
  EXPECT_EQ(Exec("SELECT count(*) FROM victim"), "");
}

}  // namespace
}  // namespace rt::test
