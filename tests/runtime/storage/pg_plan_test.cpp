// On the server too, every statement a cursor runs seeks in an index, on a
// table large enough that the planner has a choice: EXPLAIN shows the bound
// as an index condition and never a sequential scan; an unbounded read (the
// first page) walks the index in order, with no sort.  (The planner may sort
// the few rows of a small group of equal values; that is its choice.)
#include "runtime/storage/postgres/pg_file.h"
#include "plan_support.h"
#include "storage_fixture.h"

namespace rt::test {
namespace {

// The plan with the values of a row in the middle of the file bound, as a
// browse reading on from that row binds them.
std::string Plan(PGconn* c, const pg::CursorStatement& st, const std::vector<OrderPart>& order,
                 const std::vector<SqlValue>& args) {
  std::string sql = "EXPLAIN (COSTS OFF) " + st.sql;
  std::vector<std::string> texts;
  for (int i = 0; i < st.values; ++i) {
    PGresult* v = PQexec(c, ("SELECT f" + std::to_string(order[i].field) + "::text FROM \"T\" WHERE id = 10000").c_str());
    texts.push_back(PQntuples(v) ? PQgetvalue(v, 0, 0) : "");
    PQclear(v);
  }
  if (st.id) texts.push_back("10000");
  for (const auto& a : args) {
    texts.push_back(std::holds_alternative<int64_t>(a) ? std::to_string(std::get<int64_t>(a))
                                                       : std::get<std::string>(a));
  }
  std::vector<const char*> values;
  for (const auto& t : texts) values.push_back(t.c_str());
  PGresult* r = PQexecParams(c, sql.c_str(), st.params, nullptr, values.data(), nullptr, nullptr, 0);
  std::string out;
  if (PQresultStatus(r) != PGRES_TUPLES_OK) out = std::string("EXPLAIN failed: ") + PQerrorMessage(c);
  for (int i = 0; i < PQntuples(r); ++i) out += std::string(PQgetvalue(r, i, 0)) + "\n";
  PQclear(r);
  return out;
}

class PgPlanTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!OnPostgres()) GTEST_SKIP() << "a test of the PostgreSQL driver";
    conn_ = PQconnectdb(server_.conninfo().c_str());
    ASSERT_EQ(PQstatus(conn_), CONNECTION_OK) << PQerrorMessage(conn_);

  }
  void TearDown() override {
    if (conn_) PQfinish(conn_);
    StorageTest::TearDown();
  }

  // Fills the file with enough rows, of spread values in no physical
  // order, that reading a page by a sequential scan would cost the planner
  // more than the index.  "T" names the table for Plan().
  void Fill(const FileDecl& decl, const std::string& columns, const std::string& values) {
    Ready(decl);
    std::string table = "\"" + decl.ExternalName() + "\"";
    std::string err = ServerExec(server_.conninfo(),
        "INSERT INTO " + table + " (id, ver, " + columns + ") SELECT g, 1, " + values +
        " FROM generate_series(1, 20000) g ORDER BY random(); ANALYZE " + table +
        "; DROP VIEW IF EXISTS \"T\"; CREATE VIEW \"T\" AS SELECT * FROM " + table);
    ASSERT_EQ(err, "");
  }
  void FillInventory(const FileDecl& decl) {
    Fill(decl, "f1, f7, f10, f11, f6, f12",
         "g, 'S' || (g % 977), CASE g % 13 WHEN 0 THEN 'ACME' ELSE 'V' || (g % 13) END, g % 50, 'P' || g, "
         "'U' || (g % 7)");
  }

  void ExpectSeeks(const FileDecl& decl, const std::vector<OrderPart>& order, const std::string& filter = "") {
    File& f = decl.Instance();
    int code = 0;
    CursorSpec wanted = TranslatedSpec(decl, order, filter);
    auto cursor = f.driverFile()->OpenCursor(wanted, &code);
    ASSERT_TRUE(cursor);
    auto statements = pg::CursorStatements(*cursor);
    ASSERT_FALSE(statements.empty());
    for (const auto& st : statements) {
      // On the driver's own connection, with the settings it reads with.
      std::string plan = Plan(pg::Conn::ForThread().raw(), st, order, wanted.conditionArgs);
      if (getenv("RUD_SHOW_PLANS")) printf("%s\n%s\n", st.sql.c_str(), plan.c_str());
      EXPECT_NE(plan.find("Index"), std::string::npos) << st.sql << "\n" << plan;
      EXPECT_EQ(plan.find("Seq Scan"), std::string::npos) << st.sql << "\n" << plan;
      EXPECT_EQ(plan.find("OFFSET"), std::string::npos) << st.sql;
      // A bounded read seeks: the bound is an index condition, not a filter
      // over rows walked from the start.
      if (st.params > static_cast<int>(wanted.conditionArgs.size())) {
        EXPECT_NE(plan.find("Index Cond"), std::string::npos) << st.sql << "\n" << plan;
      } else {
        EXPECT_EQ(plan.find("Sort"), std::string::npos) << st.sql << "\n" << plan;
      }
    }
  }

  PGconn* conn_ = nullptr;
};

TEST_F(PgPlanTest, EveryKeyOrderAndFileOrderSeeks) {
  auto inv = InventoryDecl();
  FillInventory(*inv);
  ExpectSeeks(*inv, {});
  for (int k = 1; k <= inv->KeyCount(); ++k) {
    SCOPED_TRACE(inv->Key(k)->label);
    ExpectSeeks(*inv, KeyOrderOf(*inv, k));
  }
  auto mixed = MixedDecl();
  Fill(*mixed, "f1, f2, f3", "'N' || g, g % 40, g");
  for (int k = 1; k <= mixed->KeyCount(); ++k) {
    SCOPED_TRACE(mixed->Key(k)->label);
    ExpectSeeks(*mixed, KeyOrderOf(*mixed, k));
  }
}

// A view ordered on a unique key read the other way ("-PID:SORTNUMBER",
// the count history's newest first) has no ties: no read binds the row
// id, which made the server walk another index at a million rows.
TEST_F(PgPlanTest, AUniqueKeyReadTheOtherWayNeedsNoRowId) {
  auto inv = InventoryDecl();
  FillInventory(*inv);
  std::vector<OrderPart> newestFirst = KeyOrderOf(*inv, kSortKey);
  newestFirst[0].ascending = false;
  ExpectSeeks(*inv, newestFirst);
  int code = 0;
  auto cursor = inv->Instance().driverFile()->OpenCursor(TranslatedSpec(*inv, newestFirst, ""), &code);
  ASSERT_TRUE(cursor);
  for (const auto& st : pg::CursorStatements(*cursor)) EXPECT_FALSE(st.id) << st.sql;
}

TEST_F(PgPlanTest, FilteredViewOrdersStillSeekTheirIndex) {
  auto inv = InventoryDecl();
  FillInventory(*inv);
  const char* filter = "PID:VENDOR = 'ACME' AND PID:DEPARTMENT >= 3 OR UPPER(PID:PARTNUMBER) = 'X'";
  for (int k = 1; k <= inv->KeyCount(); ++k) {
    SCOPED_TRACE(inv->Key(k)->label);
    ExpectSeeks(*inv, KeyOrderOf(*inv, k), filter);
  }
}

// A range limit on a case-insensitive key (a range of upper-cased texts
// in the key's order) narrows the read to that part of the key's index.
TEST_F(PgPlanTest, NoCaseRangeSeeksOnTheKeysIndex) {
  auto inv = InventoryDecl();
  FillInventory(*inv);
  // The last looks for texts that would pass below its start (a letter
  // in the lower bound) in the same statement.
  for (const char* filter : {"UPPER(PID:SKU) >= 'S1' AND UPPER(PID:SKU) <= 'S2'", "PID:SKU = 's17'",
                             "UPPER(PID:SKU) >= UPPER('S1a') AND UPPER(PID:SKU) <= UPPER('t')"}) {
    SCOPED_TRACE(filter);
    ExpectSeeks(*inv, KeyOrderOf(*inv, kSkuKey), filter);
  }
}

}  // namespace
}  // namespace rt::test
