/*
 * Derives column names, the select list and key orders from a file's declaration. KeyOrderOf turns
 * a key into order parts, and KeyForOrder goes the other way, comparing a wanted order with
 * KeyOrderOf's answer key by key. Fields, blobs and keys count from 1.
 */
#include "runtime/storage/table_columns.h"

#include "runtime/storage/sql_value.h"
#include "runtime/storage/str_cat.h"

namespace rt {

std::string FieldColumn(int field) { return StrCat("f", std::to_string(field)); }
std::string BlobColumn(int blob) { return StrCat("b", std::to_string(blob)); }

std::string SelectList(const FileDecl& decl) {
  std::string s = "id,ver";
  for (int i = 1; i <= decl.Layout().FieldCount(); ++i) s += StrCat(",", FieldColumn(i));
  for (int b = 1; b <= decl.BlobCount(); ++b) s += StrCat(",", BlobColumn(b));
  return s;
}

std::vector<OrderPart> KeyOrderOf(const FileDecl& decl, int key) {
  std::vector<OrderPart> parts;
  const KeyDecl* k = decl.Key(key);
  if (!k) return parts;
  for (const auto& c : k->components) {
    const FieldDesc* f = decl.Layout().Field(c.field);
    // A Decimal field gets no case folding even where its SQL kind is Text.
    bool text = f && SqlKindOf(*f) == SqlKind::Text && f->type != FieldType::Decimal;
    parts.push_back({c.field, c.ascending, k->noCase && text});
  }
  return parts;
}

std::vector<bool> KeyFieldFlags(const FileDecl& decl) {
  const int n = decl.Layout().FieldCount();
  // Slot 0 stays false so that field numbers index directly: 3 fields and one key on field 2 give
  // {false, false, true, false}.
  std::vector<bool> flags(n + 1, false);
  for (int k = 1; k <= decl.KeyCount(); ++k) {
    for (const auto& c : decl.Key(k)->components) {
      if (c.field >= 1 && c.field <= n) flags[c.field] = true;
    }
  }
  return flags;
}

// Of two keys with equal parts the lower number wins; 0 means that none matches.
int KeyForOrder(const FileDecl& decl, const std::vector<OrderPart>& order) {
  if (order.empty()) return 0;
  for (int k = 1; k <= decl.KeyCount(); ++k) {
    auto parts = KeyOrderOf(decl, k);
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

}  // namespace rt
