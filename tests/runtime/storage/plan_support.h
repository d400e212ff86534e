// What the plan tests share: a cursor's spec under a filter translated to
// SQL as a view makes it, and SQLite's EXPLAIN QUERY PLAN of a statement.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "runtime/data/expr/parser.h"
#include "runtime/storage/driver.h"
#include "runtime/storage/file_decl.h"
#include "runtime/storage/filter_sql.h"

namespace rt::test {

// The spec of a cursor in `order` under `filter` (none when empty); a
// filter that does not parse or translate whole fails the test.
inline CursorSpec TranslatedSpec(const FileDecl& decl, std::vector<OrderPart> order, const std::string& filter) {
  CursorSpec wanted{std::move(order), "", {}, nullptr, false, {}};
  if (filter.empty()) return wanted;
  auto parse = ParseExpression(filter);
  if (!parse.ok()) {
    ADD_FAILURE() << "the filter does not parse: " << filter;
    return wanted;
  }
  FilterSql sql = TranslateFilter(parse.tree->root(), decl);
  EXPECT_TRUE(sql.complete) << filter;
  wanted.condition = sql.condition;
  wanted.conditionArgs = sql.args;
  return wanted;
}

// The detail lines of EXPLAIN QUERY PLAN for `sql`, one a line.
inline std::string SqlitePlan(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &s, nullptr) != SQLITE_OK) {
    return std::string("prepare failed: ") + sqlite3_errmsg(db);
  }
  while (sqlite3_step(s) == SQLITE_ROW) {
    out += reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
    out += "\n";
  }
  sqlite3_finalize(s);
  return out;
}

}  // namespace rt::test
