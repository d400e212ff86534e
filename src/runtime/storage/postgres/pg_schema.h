// The PostgreSQL driver's shape of a file: one table per declared file,
//   <table>(id bigint identity primary key, ver bigint, f1.., b1..)
// with the same columns as the SQLite driver's, and one index per key.
// Text columns use the "C" collation (bytes, as SQLite orders them); a
// case-insensitive component is the expression lower(fN), which folds
// ASCII letters only under that collation, exactly as SQLite's NOCASE.
// Every index of a key with duplicates ends in the row id, so each keyset
// condition seeks on it; a unique key's index is UNIQUE over its parts.
#pragma once

#include <string>
#include <vector>

#include "runtime/storage/driver.h"
#include "runtime/storage/table_columns.h"

namespace rt::pg {

// The table's name: the external name without folder or extension.
std::string TableName(const FileDecl& decl);
std::string IndexName(const FileDecl& decl, int key);  // "<table>_key3"

// `table` and `index` are quoted identifiers.
std::string CreateTableSql(const FileDecl& decl, const std::string& table);
std::string CreateIndexSql(const FileDecl& decl, int key, const std::string& table, const std::string& index);
// What the server shows of that index's columns: "lower(f7), id".
std::string IndexColumns(const FileDecl& decl, int key);

// Drops the statement trigger by which tables made by earlier versions
// told listening sessions of every commit that changed them; the stations
// now tell each other after their commits (Conn::Wrote), on the same
// channel rud_changes with the payload "schema.table".
std::string DropNotifyTriggerSql(const std::string& table, const std::string& trigger);

// "lower(f7)" or "f7".
std::string OrderExpr(const OrderPart& part);

}  // namespace rt::pg
