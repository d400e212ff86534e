/*
 * Builds the SQL text that creates a keyed file's table and indexes from its declaration.
 * CreateIndexSql takes the parts from KeyOrder and renders them through OrderExpr, so an index
 * sorts as the key's order says.
 */
#include "runtime/storage/sqlite/sqlite_schema.h"

#include "runtime/storage/str_cat.h"

namespace rt::sql {

std::string IndexName(int key) { return StrCat("key", std::to_string(key)); }

std::string CreateTableSql(const FileDecl& decl) {
  std::string s = "CREATE TABLE records(id INTEGER PRIMARY KEY, ver INTEGER NOT NULL";
  const auto& layout = decl.Layout();
  for (int i = 1; i <= layout.FieldCount(); ++i) {
    s += ", " + FieldColumn(i) + " " + SqlDeclaredType(*layout.Field(i));
  }
  for (int b = 1; b <= decl.BlobCount(); ++b) s += ", " + BlobColumn(b) + " BLOB";
  s += ")";
  return s;
}

std::vector<OrderPart> KeyOrder(const FileDecl& decl, int key) { return KeyOrderOf(decl, key); }

std::string OrderExpr(const FileDecl&, const OrderPart& part) {
  std::string e = FieldColumn(part.field);
  if (part.noCase) e += " COLLATE NOCASE";
  return e;
}

// The key must be declared, as its declaration is read without a null test. Key 2, no-case,
// without duplicates, on text field 7 descending gives CREATE UNIQUE INDEX key2 ON records(f7
// COLLATE NOCASE DESC).
std::string CreateIndexSql(const FileDecl& decl, int key) {
  const KeyDecl* k = decl.Key(key);
  std::string s = k->duplicates ? "CREATE INDEX " : "CREATE UNIQUE INDEX ";
  s += IndexName(key) + " ON records(";
  bool first = true;
  for (const auto& p : KeyOrder(decl, key)) {
    if (!first) s += ", ";
    first = false;
    s += OrderExpr(decl, p);
    s += p.ascending ? " ASC" : " DESC";
  }
  s += ")";
  return s;
}

}  // namespace rt::sql
