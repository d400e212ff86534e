// The server going away under open files: the next operation reports the
// lost connection with the server's reason, a transaction open on it is
// reported as rolled back (nothing of it stays), and the operation after
// that connects again.  These tests stop the test server, so CTest runs
// them alone (RUN_SERIAL).
#include <cstdlib>

#include "storage_fixture.h"

namespace rt::test {
namespace {

class PgRestartTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!OnPostgres()) GTEST_SKIP() << "a test of the PostgreSQL driver";
    ctl_ = getenv("RUD_TEST_PG_CTL") ? getenv("RUD_TEST_PG_CTL") : "";
    ASSERT_FALSE(ctl_.empty()) << "run under tools/with-postgres, which sets RUD_TEST_PG_CTL";
  }
  void Restart() {
    ASSERT_EQ(std::system((ctl_ + " stop").c_str()), 0);
    ASSERT_EQ(std::system((ctl_ + " start").c_str()), 0);
  }
  std::string ctl_;
};

std::string Clip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST_F(PgRestartTest, AReadAfterARestartFailsClearlyThenWorksAgain) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  for (int i = 1; i <= 30; ++i) AddItem(f, i, "S" + std::to_string(i));
  f.Set(kSortKey);
  ASSERT_EQ(f.Next(), 0);
  std::string pos = f.Position(kSortKey);
  Restart();
  f.Reset(kSortKey, pos);
  EXPECT_EQ(f.Next(), ErrDriver);
  std::string text(FileErrorTextNow());
  EXPECT_NE(text.find("connection to the database server was lost"), std::string::npos) << text;
  EXPECT_NE(text.find("PIDetail"), std::string::npos) << text;
  // The next operation connects again and reads on where the list was.
  ASSERT_EQ(f.Reset(kSortKey, pos), 0) << FileErrorTextNow();
  ASSERT_EQ(f.Next(), 0) << FileErrorTextNow();
  EXPECT_EQ(f.Field(kSort).Text(), "1");
  ASSERT_EQ(f.Next(), 0) << FileErrorTextNow();
  EXPECT_EQ(f.Field(kSort).Text(), "2");
}

TEST_F(PgRestartTest, ATransactionCutByARestartIsReportedRolledBackAndLeavesNothing) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  AddItem(f, 1, "KEPT");
  ASSERT_EQ(Logout(1, {&f}), 0);
  AddItem(f, 2, "PENDING");
  f.Clear();
  f.Field(kSort).SetText("1");
  ASSERT_EQ(f.Get(kSortKey), 0);
  f.Field(kSku).SetText("CHANGED");
  ASSERT_EQ(f.Put(), 0);
  Restart();
  f.Clear();
  f.Field(kSort).SetText("3");
  int add = f.Add();  // the write that finds the connection gone
  std::string text(FileErrorTextNow());
  int commit = Commit();
  std::string commitText(FileErrorTextNow());
  EXPECT_EQ(add, ErrDriver);
  EXPECT_NE(text.find("the transaction was rolled back"), std::string::npos) << text;
  EXPECT_NE(commit, 0) << "a COMMIT after the cut must not report success";
  EXPECT_NE(commitText.find("rolled back"), std::string::npos) << commitText;
  f.Set(kSortKey);
  std::vector<std::string> skus;
  while (f.Next() == 0) skus.push_back(Clip(f.Field(kSku).Text()));
  EXPECT_EQ(skus, std::vector<std::string>{"KEPT"}) << FileErrorTextNow();
  // And a new transaction works.
  ASSERT_EQ(Logout(1, {&f}), 0) << FileErrorTextNow();
  AddItem(f, 5, "AFTER");
  ASSERT_EQ(Commit(), 0) << FileErrorTextNow();
}

}  // namespace
}  // namespace rt::test
