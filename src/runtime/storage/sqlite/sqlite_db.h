// Small helpers over the SQLite C interface for the keyed-file driver:
// an owning statement, parameter binding from SqlValue, and the mapping of
// SQLite results to runtime error codes with a text a user can act on.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "runtime/storage/file_error.h"
#include "runtime/storage/sql_value.h"

namespace rt::sql {

class Stmt {
 public:
  Stmt() = default;
  Stmt(sqlite3* db, std::string_view sql);
  ~Stmt();
  Stmt(Stmt&& o) noexcept : s_(o.s_), rc_(o.rc_) { o.s_ = nullptr; }
  Stmt& operator=(Stmt&& o) noexcept;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  bool ok() const { return s_ != nullptr; }
  int prepareResult() const { return rc_; }
  sqlite3_stmt* get() const { return s_; }
  void Reset() const;  // and clears the bindings

 private:
  sqlite3_stmt* s_ = nullptr;
  int rc_ = SQLITE_OK;
};

void Bind(sqlite3_stmt* s, int index, const SqlValue& v);
SqlValue Column(sqlite3_stmt* s, int col);
// The same into `out`, reusing its text buffer.
void ColumnInto(sqlite3_stmt* s, int col, SqlValue& out);

// Runs statements without results; SQLITE_OK or the failing result.
int Exec(sqlite3* db, std::string_view sql);

// Waits up to `ms` for a lock another connection holds, looking again
// every millisecond (0: not at all).
void WaitWhenBusy(sqlite3* db, int ms);

// The size a file's log is cut back to when it starts over (twice what
// the automatic checkpoint lets it reach when no reader holds it back).
constexpr long long kLogSizeLimit = 8ll << 20;

// The runtime code for an SQLite result.
int RuntimeCode(int sqliteResult);
// Sets the thread's error state for a failed SQLite call on `file` while
// `doing` ("reading", "opening", ...) and returns the runtime code.
int Fail(int sqliteResult, sqlite3* db, std::string_view file, std::string_view doing);

}  // namespace rt::sql
