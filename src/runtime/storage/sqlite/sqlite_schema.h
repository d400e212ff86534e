// The keyed-file driver's on-disk shape.  One database per file, holding
//   records(id INTEGER PRIMARY KEY, ver INTEGER NOT NULL, f1.., b1..)
// (a column per field, a column per blob, a version bumped by every write)
// and one index key<k> per declared key.  A case-insensitive key collates
// its text components NOCASE (ASCII letters fold, as the runtime's own
// comparisons do); a descending component is DESC; a key without
// duplicates is a UNIQUE index.  The columns are every driver's
// (table_columns.h).
#pragma once

#include <string>
#include <vector>

#include "runtime/storage/driver.h"
#include "runtime/storage/file_decl.h"
#include "runtime/storage/table_columns.h"

namespace rt::sql {

std::string IndexName(int key);  // "key3"

std::string CreateTableSql(const FileDecl& decl);
std::string CreateIndexSql(const FileDecl& decl, int key);

// The order a key defines (text components of a no-case key get noCase).
std::vector<OrderPart> KeyOrder(const FileDecl& decl, int key);
// The column expression of an order part: "f7 COLLATE NOCASE".
std::string OrderExpr(const FileDecl& decl, const OrderPart& part);

}  // namespace rt::sql
