// Range limits and filters on a case-insensitive key: UPPER(field) against
// a literal (as the view cursor writes them) seeks on the key's index, and
// still gives exactly the rows that evaluating the filter per record gives,
// also for texts holding the characters that sort between the two cases.
#include <sqlite3.h>

#include "runtime/data/expr/parser.h"
#include "runtime/storage/filter_sql.h"
#include "runtime/storage/sqlite/sqlite_file.h"
#include "runtime/storage/view.h"
#include "plan_support.h"
#include "storage_fixture.h"

namespace rt::test {
namespace {

class NoCaseRangeTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    decl_ = InventoryDecl();
    File& f = Ready(*decl_);
    // Letters of both cases, the six characters between the cases, and
    // neutral ones below and above them.
    const char* vendors[] = {"acme", "ACME", "a_b", "A[1", "ab", "AZ", "b", "B^", "_x", "`q", "[", "Zz",
                             "zeta", "{", "~a", "V000", "v000", "V0001", "V999", "v9_", "W", "0a", "é"};
    int n = 0;
    for (const char* v : vendors) {
      for (int copy = 0; copy < 3; ++copy) {
        ++n;
        f.Clear();
        f.Field(kSort).SetText(std::to_string(n));
        f.Field(kVendor).SetText(v);
        f.Field(kSku).SetText(std::string(vendors[(n * 7) % 23]) + std::to_string(copy));
        f.Field(kDept).SetText(std::to_string(n % 4));
        ASSERT_EQ(f.Add(), 0) << FileErrorTextNow();
      }
    }
    total_ = n;
  }

  std::vector<int> Rows(View& v, bool forward) {
    std::vector<int> out;
    v.Set();
    while ((forward ? v.Next() : v.Previous()) == 0) out.push_back(std::stoi(decl_->Instance().Field(kSort).Text()));
    EXPECT_EQ(ErrorCodeNow(), ErrNoMoreRecords) << FileErrorTextNow();
    return out;
  }

  std::unique_ptr<FileDecl> decl_;
  int total_ = 0;
};

TEST_F(NoCaseRangeTest, SqlGivesTheRowsOfPerRecordEvaluation) {
  const char* filters[] = {
      "UPPER(PID:VENDOR) = UPPER('v000')",
      "UPPER(PID:VENDOR) = 'ACME'",
      "UPPER(PID:VENDOR) = 'acme'",  // never true: UPPER gives no small letters
      "UPPER(PID:VENDOR) >= UPPER('V000') AND UPPER(PID:VENDOR) <= UPPER('V999')",
      "UPPER(PID:VENDOR) >= UPPER('a') AND UPPER(PID:VENDOR) <= UPPER('b')",
      "UPPER(PID:VENDOR) >= UPPER('A_') AND UPPER(PID:VENDOR) <= UPPER('b')",
      "UPPER(PID:VENDOR) >= UPPER('_') AND UPPER(PID:VENDOR) <= UPPER('zz')",
      "UPPER(PID:VENDOR) >= UPPER('b') AND UPPER(PID:VENDOR) <= UPPER('_')",
      "UPPER(PID:VENDOR) > UPPER('b')",
      "UPPER(PID:VENDOR) < UPPER('b')",
      "UPPER(PID:VENDOR) >= UPPER('[')",
      "UPPER(PID:VENDOR) <= UPPER('`')",
      "UPPER(PID:VENDOR) >= '!' AND UPPER(PID:VENDOR) < '{'",
      "UPPER(PID:VENDOR) >= UPPER('V0') AND UPPER(PID:VENDOR) < UPPER('V1')",
      "UPPER(PID:VENDOR) >= UPPER('V000') AND UPPER(PID:VENDOR) <= UPPER('V009')",
      "UPPER(PID:VENDOR) >= UPPER('!') AND UPPER(PID:VENDOR) <= UPPER('~')",
      "UPPER(PID:VENDOR) >= UPPER('V0') AND UPPER(PID:VENDOR) <= UPPER('Vz')",
      "UPPER(PID:VENDOR) >= UPPER('b') AND UPPER(PID:VENDOR) <= UPPER('{')",
      "UPPER(PID:VENDOR) >= UPPER('W') AND UPPER(PID:VENDOR) <= UPPER('A')",  // empty range
      "PID:DEPARTMENT = 1 AND UPPER(PID:VENDOR) >= UPPER('b') AND UPPER(PID:VENDOR) <= UPPER('v')",
      "PID:VENDOR = 'V000'",
      "UPPER(PID:VENDOR) >= UPPER('a') AND UPPER(PID:SKU) <= UPPER('m')",
  };
  for (const char* filter : filters) {
    SCOPED_TRACE(filter);
    for (const char* order : {"UPPER(PID:VENDOR)", "UPPER(PID:SKU)", "PID:SORTNUMBER"}) {
      SCOPED_TRACE(order);
      View sql(decl_->Instance()), eval(decl_->Instance());
      for (View* v : {&sql, &eval}) {
        ASSERT_EQ(v->SetOrder(order), 0);
        ASSERT_EQ(v->SetFilter(filter), 0) << ErrorTextNow();
        ASSERT_EQ(v->Open(), 0);
      }
      eval.SetTranslateFilters(false);
      auto a = Rows(sql, true), b = Rows(eval, true);
      EXPECT_TRUE(sql.FilterInSql());
      EXPECT_EQ(a, b);
      EXPECT_LT(a.size(), static_cast<size_t>(total_));
      EXPECT_EQ(Rows(sql, false), Rows(eval, false));
    }
  }
}

// Every statement of the vendor order under a range limit on the vendor
// seeks on the vendor key with the range (not the whole index from its
// start), and needs no sort.
TEST_F(NoCaseRangeTest, RangeLimitSeeksOnTheKeysIndex) {
  struct Case {
    const char* filter;
    const char* constraint;  // what the plan must show the index seeking on
  };
  const Case cases[] = {
      {"UPPER(PID:VENDOR) = UPPER('V000')", "f10=?"},
      {"(UPPER(PID:VENDOR) >= UPPER('V000') AND UPPER(PID:VENDOR) <= UPPER('V999'))", "f10>? AND f10<?"},
      {"UPPER(PID:VENDOR) >= UPPER('M')", "f10>?"},
      {"UPPER(PID:VENDOR) < UPPER('M') AND PID:DEPARTMENT = 2", "f10<?"},
  };
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(Path("PIDETAIL.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    CursorSpec wanted = TranslatedSpec(*decl_, KeyOrderOf(*decl_, kVendKey), c.filter);
    wanted.byView = true;
    int code = 0;
    auto cursor = decl_->Instance().driverFile()->OpenCursor(wanted, &code);
    ASSERT_TRUE(cursor);
    // From the start of the order (no keyset bound yet) is where a scan
    // would show; the plan must seek there too.
    auto statements = sql::CursorStatements(*cursor, true);
    ASSERT_FALSE(statements.empty());
    for (const auto& s : statements) {
      std::string plan = SqlitePlan(db, s);
      EXPECT_NE(plan.find("SEARCH records USING INDEX key3"), std::string::npos) << s << "\n" << plan;
      EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << s << "\n" << plan;
    }
    std::string start = SqlitePlan(db, statements.front());
    EXPECT_NE(start.find(c.constraint), std::string::npos) << statements.front() << "\n" << start;
  }
  sqlite3_close(db);
}

}  // namespace
}  // namespace rt::test
