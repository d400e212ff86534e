// Damages a data file as a failing disk would: one page of a table or an
// index overwritten with bytes no page can hold.
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

namespace rt::test {

// Overwrites the `nth` leaf page (from 0) of `tree` ("records", "key3")
// in the closed database at `path`; false when there is no such page.
inline bool SpoilLeafPage(const std::string& path, const std::string& tree, int nth) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
  sqlite3_stmt* s = nullptr;
  long page = 0;
  int pageSize = 0;
  if (sqlite3_prepare_v2(db,
                         "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' "
                         "ORDER BY pageno LIMIT 1 OFFSET ?2",
                         -1, &s, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(s, 1, tree.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 2, nth);
    if (sqlite3_step(s) == SQLITE_ROW) page = sqlite3_column_int64(s, 0);
  }
  sqlite3_finalize(s);
  if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    pageSize = sqlite3_column_int(s, 0);
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  if (page == 0 || pageSize == 0) return false;
  std::string junk(static_cast<size_t>(pageSize), '\xAA');
  int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  bool ok = pwrite(fd, junk.data(), junk.size(), (page - 1) * pageSize) == static_cast<ssize_t>(junk.size());
  close(fd);
  return ok;
}

}  // namespace rt::test
