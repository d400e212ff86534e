/*
 * Turns a file declaration into SQL text: the table, its indexes and the column list that reads
 * use. Nothing here runs SQL or keeps state; table, indexes and queries agree because they derive
 * column and index names from the same numbers, counted from 1. KeyOrderOf works out a key's
 * order, and both index creation and the search for an index that fits an order go through it.
 */
#include "runtime/storage/sqlite/sqlite_schema.h"

#include "runtime/storage/str_cat.h"

namespace rt::sql {

std::string FieldColumn(int field) { return StrCat("f", std::to_string(field)); }
std::string BlobColumn(int blob) { return StrCat("b", std::to_string(blob)); }
std::string IndexName(int key) { return StrCat("key", std::to_string(key)); }

// The columns stand in the same sequence as in SelectList: id, ver, fields, blobs. Two fields and
// one blob give f1, f2, b1 after ver.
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

}  // namespace rt::sql

namespace rt {

// An unknown key gives an empty order, not an error.
std::vector<OrderPart> KeyOrderOf(const FileDecl& decl, int key) {
  std::vector<OrderPart> parts;
  const KeyDecl* k = decl.Key(key);
  if (!k) return parts;
  for (const auto& c : k->components) {
    const FieldDesc* f = decl.Layout().Field(c.field);
    // In a no-case key only text folds case; a Decimal keeps its exact comparison even where its
    // SQL kind is Text.
    bool text = f && SqlKindOf(*f) == SqlKind::Text && f->type != FieldType::Decimal;
    parts.push_back({c.field, c.ascending, k->noCase && text});
  }
  return parts;
}

}  // namespace rt

namespace rt::sql {

std::string OrderExpr(const FileDecl&, const OrderPart& part) {
  std::string e = FieldColumn(part.field);
  // SQLite uses an index for a term only if the collations agree, so index and queries must both
  // take the expression from here.
  if (part.noCase) e += " COLLATE NOCASE";
  return e;
}

std::string CreateIndexSql(const FileDecl& decl, int key) {
  // The key must be declared: its entry is read without a test for null.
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

// The order must match a key in full, not just its leading parts. If two keys have the same order,
// the lower number is returned.
int KeyForOrder(const FileDecl& decl, const std::vector<OrderPart>& order) {
  if (order.empty()) return 0;
  for (int k = 1; k <= decl.KeyCount(); ++k) {
    auto parts = KeyOrder(decl, k);
    if (parts.size() != order.size()) continue;
    bool same = true;
    for (size_t i = 0; i < parts.size() && same; ++i) {
      // Exact directions only: every index ends in the row id ascending,
      // as every order does.
      same = parts[i].field == order[i].field && parts[i].noCase == order[i].noCase &&
             parts[i].ascending == order[i].ascending;
    }
    if (same) return k;
  }
  return 0;
}

std::string SelectList(const FileDecl& decl) {
  std::string s = "id,ver";
  for (int i = 1; i <= decl.Layout().FieldCount(); ++i) s += StrCat(",", FieldColumn(i));
  for (int b = 1; b <= decl.BlobCount(); ++b) s += StrCat(",", BlobColumn(b));
  return s;
}

}  // namespace rt::sql
