// Every statement a cursor runs seeks in an index: EXPLAIN QUERY PLAN says
// SEARCH, never a SCAN or a sort.
#include <sqlite3.h>

#include "runtime/storage/sqlite/sqlite_file.h"
#include "plan_support.h"
#include "storage_fixture.h"

namespace rt::test {
namespace {

void ExpectSeeks(const FileDecl& decl, const std::string& path, const std::vector<OrderPart>& order,
                 const std::string& filter = "") {
  File& f = decl.Instance();
  int code = 0;
  CursorSpec wanted = TranslatedSpec(decl, order, filter);
  auto cursor = f.driverFile()->OpenCursor(wanted, &code);
  ASSERT_TRUE(cursor);
  auto statements = sql::CursorStatements(*cursor);
  ASSERT_FALSE(statements.empty());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  for (const auto& sql : statements) {
    std::string plan = SqlitePlan(db, sql);
    if (getenv("RUD_SHOW_PLANS")) printf("%s\n%s\n", sql.c_str(), plan.c_str());
    EXPECT_NE(plan.find("SEARCH"), std::string::npos) << sql << "\n" << plan;
    EXPECT_EQ(plan.find("SCAN"), std::string::npos) << sql << "\n" << plan;
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << sql << "\n" << plan;
  }
  sqlite3_close(db);
}

using SqlitePlanTest = StorageTest;

TEST_F(SqlitePlanTest, EveryKeyOrderAndFileOrderSeeks) {
  auto inv = InventoryDecl();
  Ready(*inv);
  ExpectSeeks(*inv, Path("PIDETAIL.sqlite"), {});
  for (int k = 1; k <= inv->KeyCount(); ++k) {
    SCOPED_TRACE(inv->Key(k)->label);
    ExpectSeeks(*inv, Path("PIDETAIL.sqlite"), KeyOrderOf(*inv, k));
  }
  auto mixed = MixedDecl();
  Ready(*mixed);
  for (int k = 1; k <= mixed->KeyCount(); ++k) {
    SCOPED_TRACE(mixed->Key(k)->label);
    ExpectSeeks(*mixed, Path("MIXED.sqlite"), KeyOrderOf(*mixed, k));
  }
}

// A view filter on other fields must not steer the plan away from the
// order's index (which would sort every matching row for each page).
TEST_F(SqlitePlanTest, FilteredViewOrdersStillSeekTheirIndex) {
  auto inv = InventoryDecl();
  Ready(*inv);
  const char* filter = "PID:VENDOR = 'ACME' AND PID:DEPARTMENT >= 3 OR UPPER(PID:PARTNUMBER) = 'X'";
  for (int k = 1; k <= inv->KeyCount(); ++k) {
    SCOPED_TRACE(inv->Key(k)->label);
    ExpectSeeks(*inv, Path("PIDETAIL.sqlite"), KeyOrderOf(*inv, k), filter);
  }
}

// Reading on from a row walks its value's duplicates in one statement
// until a walk steps over a long run of them; the cursor then seeks each
// level instead, and reads the same rows.
TEST_F(SqlitePlanTest, LongRunsOfEqualValuesAreSeekedPast) {
  auto inv = InventoryDecl();
  File& f = Ready(*inv);
  ASSERT_EQ(Logout(1, {&f}), 0);
  for (int i = 1; i <= 3000; ++i) AddItem(f, i, "S" + std::to_string(i), i <= 2990 ? 7 : 8);
  ASSERT_EQ(Commit(), 0);
  int code = 0;
  CursorSpec wanted{KeyOrderOf(*inv, kDeptKey), "", {}, nullptr, false, {}};
  auto cursor = f.driverFile()->OpenCursor(wanted, &code);
  ASSERT_TRUE(cursor);
  RecordImage img = f.Image();
  auto sortNumber = [&] { return std::stoi(f.Field(kSort).Text()); };
  // A short run: still one statement.
  ASSERT_EQ(cursor->SetStart(), 0);
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(cursor->Next(img), 0);
  std::string third = cursor->Position();
  ASSERT_EQ(cursor->Reset(third), 0);
  ASSERT_EQ(cursor->Next(img), 0);
  ASSERT_EQ(cursor->Next(img), 0);
  EXPECT_EQ(sortNumber(), 4);
  EXPECT_FALSE(sql::CursorReadsByLevels(*cursor));
  // Near the end of the long run, both ways.
  auto other = f.driverFile()->OpenCursor(wanted, &code);
  ASSERT_EQ(other->SetStart(), 0);
  for (int i = 1; i <= 2988; ++i) ASSERT_EQ(other->Next(img), 0);
  std::string late = other->Position();
  ASSERT_EQ(cursor->Reset(late), 0);
  std::vector<int> forward, backward;
  while (forward.size() < 5 && cursor->Next(img) == 0) forward.push_back(sortNumber());
  EXPECT_EQ(forward, (std::vector<int>{2988, 2989, 2990, 2991, 2992}));
  EXPECT_TRUE(sql::CursorReadsByLevels(*cursor));
  ASSERT_EQ(cursor->Reset(late), 0);
  while (backward.size() < 3 && cursor->Previous(img) == 0) backward.push_back(sortNumber());
  EXPECT_EQ(backward, (std::vector<int>{2988, 2987, 2986}));
}

// A long walk one way reads ahead in batches that grow to their limit, so
// it takes few read transactions (each batch is one statement on its own);
// turning back starts small again.
int CountReads(unsigned, void* count, void*, void*) {
  ++*static_cast<int*>(count);
  return 0;
}

TEST_F(SqlitePlanTest, ALongWalkTakesFewReadTransactions) {
  auto inv = InventoryDecl();
  File& f = Ready(*inv);
  ASSERT_EQ(Logout(1, {&f}), 0);
  for (int i = 1; i <= 2000; ++i) AddItem(f, i, "S" + std::to_string(i));
  ASSERT_EQ(Commit(), 0);
  int code = 0;
  CursorSpec wanted{KeyOrderOf(*inv, kSortKey), "", {}, nullptr, false, {}};
  auto cursor = f.driverFile()->OpenCursor(wanted, &code);
  ASSERT_TRUE(cursor);
  auto* file = dynamic_cast<sql::SqliteFile*>(f.driverFile());
  ASSERT_TRUE(file);
  int reads = 0;
  sqlite3_trace_v2(file->db(), SQLITE_TRACE_STMT, CountReads, &reads);
  RecordImage img = f.Image();
  ASSERT_EQ(cursor->SetStart(), 0);
  int rows = 0;
  while (cursor->Next(img) == 0) ++rows;
  EXPECT_EQ(rows, 2000);
  // 8 + 16 + 32, then 64 a batch: 34 reads (the last finds the end).
  EXPECT_LE(reads, 40);
  EXPECT_GE(reads, 2000 / 64);
  // Back from the end: a few small batches first, and the same growth.
  reads = 0;
  for (int i = 0; i < 8 + 16; ++i) ASSERT_EQ(cursor->Previous(img), 0);
  EXPECT_EQ(reads, 2);
  sqlite3_trace_v2(file->db(), 0, nullptr, nullptr);
}

}  // namespace
}  // namespace rt::test
