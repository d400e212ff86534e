/*
 * Checks an open database in two passes: a full read of the records, then SQLite's own integrity
 * check. The first decides whether the records themselves are damaged, and the second's findings
 * count against the keys only if every record was readable. Messages from both passes are kept
 * either way.
 */
#include "runtime/storage/sqlite/sqlite_check.h"

namespace rt::sql {

bool ReadEveryRecord(sqlite3* db, int64_t* count, std::string* problem) {
  *count = 0;
  sqlite3_stmt* s = nullptr;
  // NOT INDEXED forces a scan of the table itself, so a damaged index cannot affect the result.
  int rc = sqlite3_prepare_v2(db, "SELECT * FROM records NOT INDEXED", -1, &s, nullptr);
  if (rc != SQLITE_OK) {
    *problem = sqlite3_errmsg(db);
    sqlite3_finalize(s);
    return false;
  }
  int columns = sqlite3_column_count(s);
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    // Touching each value reads its overflow pages too.
    for (int c = 0; c < columns; ++c) sqlite3_column_bytes(s, c);
    ++*count;
  }
  bool ok = rc == SQLITE_DONE;
  // The message is taken before finalize, since later calls on the connection may replace it.
  if (!ok) *problem = sqlite3_errmsg(db);
  sqlite3_finalize(s);
  return ok;
}

// Flags are only raised and problems only appended until the last step, so `out` should arrive
// fresh.
void CheckDatabase(sqlite3* db, FileCheck* out) {
  std::string problem;
  if (!ReadEveryRecord(db, &out->records, &problem)) {
    out->recordsDamaged = true;
    out->problems.push_back("records: " + problem);
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(20)", -1, &s, nullptr) == SQLITE_OK) {
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(s, 0);
      std::string line = t ? reinterpret_cast<const char*>(t) : "";
      if (line != "ok") {
        out->keysDamaged = true;
        out->problems.push_back(line);
      }
    }
    if (rc != SQLITE_DONE) {
      out->keysDamaged = true;
      out->problems.push_back(sqlite3_errmsg(db));
    }
  } else {
    out->keysDamaged = true;
    out->problems.push_back(sqlite3_errmsg(db));
  }
  sqlite3_finalize(s);
  // Damage that leaves every record readable is in the keys or the free
  // pages, which a rebuild makes anew.
  if (out->recordsDamaged) out->keysDamaged = false;
}

}  // namespace rt::sql
