// Range limits and filters on a case-insensitive key: UPPER(field) against
// a literal (as the view cursor writes them) seeks on the key's index, and
// still gives exactly the rows that evaluating the filter per record gives,
// also for texts holding the characters that sort between the two cases.
#include <sqlite3.h>

#include "runtime/data/expr/parser.h"
#include "runtime/storage/filter_sql.h"
#include "runtime/storage/sqlite/sqlite_db.h"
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
                             "zeta", "{", "~a", "V000", "v000", "V0001", "V999", "v9_", "W", "0a", "é",
                             "a\\z", "A]", "sku-0009", "SKU-00Z", "sku-00_", "SKU-01", "Sku-0[", "sku-0`"};
    int n = 0;
    for (const char* v : vendors) {
      for (int copy = 0; copy < 3; ++copy) {
        ++n;
        f.Clear();
        f.Field(kSort).SetText(std::to_string(n));
        f.Field(kVendor).SetText(v);
        f.Field(kSku).SetText(std::string(vendors[(n * 7) % std::size(vendors)]) + std::to_string(copy));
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
      // Bounds with the characters between the cases where they part, or
      // after it, and a common beginning of some length.
      "UPPER(PID:VENDOR) >= UPPER('A[') AND UPPER(PID:VENDOR) <= UPPER('A`')",
      "UPPER(PID:VENDOR) >= UPPER('A\\') AND UPPER(PID:VENDOR) <= UPPER('A]')",
      "UPPER(PID:VENDOR) >= UPPER('AZ') AND UPPER(PID:VENDOR) <= UPPER('A^')",
      "UPPER(PID:VENDOR) >= UPPER('#') AND UPPER(PID:VENDOR) <= UPPER('_')",
      "UPPER(PID:VENDOR) >= UPPER('A') AND UPPER(PID:VENDOR) <= UPPER('A_B')",
      "UPPER(PID:VENDOR) >= UPPER('V0001') AND UPPER(PID:VENDOR) <= UPPER('V9_')",
      "UPPER(PID:VENDOR) >= UPPER('SKU-00') AND UPPER(PID:VENDOR) <= UPPER('SKU-01')",
      "UPPER(PID:VENDOR) >= UPPER('SKU-000') AND UPPER(PID:VENDOR) <= UPPER('SKU-0[')",
      "UPPER(PID:VENDOR) >= UPPER('SKU-00A') AND UPPER(PID:VENDOR) <= UPPER('SKU-0~')",
      "UPPER(PID:VENDOR) >= UPPER('SKU-0_') AND UPPER(PID:VENDOR) <= UPPER('SKU-0`')",
      "UPPER(PID:VENDOR) > UPPER('a') AND UPPER(PID:VENDOR) < UPPER('{')",
      // Mixed case, and bounds that are equal.
      "UPPER(PID:VENDOR) >= UPPER('aCmE') AND UPPER(PID:VENDOR) <= UPPER('AcMe')",
      "UPPER(PID:VENDOR) >= UPPER('a_b') AND UPPER(PID:VENDOR) <= UPPER('A_B')",
      "UPPER(PID:VENDOR) >= UPPER('sKu-0009') AND UPPER(PID:VENDOR) <= UPPER('SkU-0009')",
      // Empty ranges: the upper bound below the lower, or a beginning of it.
      "UPPER(PID:VENDOR) > UPPER('ACME') AND UPPER(PID:VENDOR) < UPPER('ACME')",
      "UPPER(PID:VENDOR) >= UPPER('V000') AND UPPER(PID:VENDOR) <= UPPER('V0')",
      "UPPER(PID:VENDOR) >= UPPER('SKU-01') AND UPPER(PID:VENDOR) <= UPPER('SKU-00Z')",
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
      // Looking for texts that would pass below the start, in the same statement.
      {"(UPPER(PID:VENDOR) >= UPPER('SKU-0300') AND UPPER(PID:VENDOR) <= UPPER('ZZ'))", "f10>? AND f10<?"},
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

// The index range beside the exact test holds little beyond the rows the
// range accepts, however far apart its bounds lie: a page at either end
// of it reads a page of the index, not every entry up to the common
// beginning of the bounds.
TEST_F(NoCaseRangeTest, RangeLimitsHoldFewRowsBeyondTheRange) {
  File& f = decl_->Instance();
  for (int i = 0; i < 400; ++i) {
    char v[16];
    std::snprintf(v, sizeof v, i % 2 ? "SKU-%04d" : "sku-%04d", i);
    f.Clear();
    f.Field(kSort).SetText(std::to_string(1000 + i));
    f.Field(kVendor).SetText(v);
    ASSERT_EQ(f.Add(), 0) << FileErrorTextNow();
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(Path("PIDETAIL.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // The rows a condition holds; with indexOnly, only its terms that seek.
  auto count = [&](const FilterSql& sql, bool indexOnly) {
    std::string where = sql.condition;
    size_t args = sql.args.size();
    if (indexOnly) {
      where.clear();
      args = 0;
      size_t at = 0;
      while (sql.condition.compare(at, 1, "(") == 0 && sql.condition.find("COLLATE NOCASE", at) == at + 5) {
        size_t end = at;
        for (int depth = 0; end < sql.condition.size(); ++end) {
          depth += sql.condition[end] == '(' ? 1 : sql.condition[end] == ')' ? -1 : 0;
          if (sql.condition[end] == '?') ++args;
          if (depth == 0) break;
        }
        where += (where.empty() ? "" : " AND ") + sql.condition.substr(at, end + 1 - at);
        at = end + 6;  // past ") AND "
      }
    }
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, ("SELECT count(*) FROM records WHERE " + where).c_str(), -1, &s, nullptr),
              SQLITE_OK) << where;
    for (size_t i = 0; i < args; ++i) sql::Bind(s, static_cast<int>(i + 1), sql.args[i]);
    int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    return n;
  };
  struct Case {
    const char* lo;
    const char* hi;
  };
  const Case cases[] = {
      {"SKU-0000", "SKU-0200"},  // a short common beginning
      {"SKU-0150", "SKU-0159"},  // a long one
      {"SKU-0390", "SKU-0399"},  // the end of the run
      {"ACME", "SKU-0100"},      // bounds that differ in their first character
      {"A", "SKU-0100"},
      {"SKU-0300", "SKU-1"},
      {"SKU-0300", "ZZ"},        // letters after the parting
      {"SKU-0200", "SKU-0200"},  // equal bounds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lo) + ".." + c.hi);
    std::string filter = std::string("UPPER(PID:VENDOR) >= UPPER('") + c.lo + "') AND UPPER(PID:VENDOR) <= UPPER('" +
                         c.hi + "')";
    auto parse = ParseExpression(filter);
    ASSERT_TRUE(parse.ok());
    FilterSql sql = TranslateFilter(parse.tree->root(), *decl_);
    ASSERT_TRUE(sql.complete);
    int accepted = count(sql, false), seeks = count(sql, true);
    EXPECT_GT(accepted, 0);
    // The fixture's few other texts that begin alike may lie in between.
    EXPECT_LE(seeks, accepted + 12) << sql.condition;
  }
  sqlite3_close(db);
}

}  // namespace
}  // namespace rt::test
