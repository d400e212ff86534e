#include "runtime/storage/sqlite/sqlite_db.h"

#include "runtime/core/error_state.h"

namespace rt::sql {
namespace {

// SQLite counts the memory it allocates under one lock of the process,
// taken by every allocation of every connection (a bulk load's writer
// spent a sixth of its time there); the driver never reads the counts.
// Set before the first connection, as SQLite requires.
[[maybe_unused]] const int kNoMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

}  // namespace

Stmt::Stmt(sqlite3* db, std::string_view sql) {
  // The length is passed along, so `sql` need not end in a NUL.
  rc_ = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &s_, nullptr);
  if (rc_ != SQLITE_OK) {
    sqlite3_finalize(s_);
    s_ = nullptr;
  }
}

Stmt::~Stmt() { sqlite3_finalize(s_); }

Stmt& Stmt::operator=(Stmt&& o) noexcept {
  // Without this test, assigning a statement to itself would finalize the handle it is about to
  // keep.
  if (this != &o) {
    sqlite3_finalize(s_);
    s_ = o.s_;
    rc_ = o.rc_;
    o.s_ = nullptr;
  }
  return *this;
}

void Stmt::Reset() const {
  if (!s_) return;
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
}

void Bind(sqlite3_stmt* s, int index, const SqlValue& v) {
  if (std::holds_alternative<int64_t>(v)) {
    sqlite3_bind_int64(s, index, std::get<int64_t>(v));
  } else if (std::holds_alternative<std::string>(v)) {
    const auto& t = std::get<std::string>(v);
    // SQLITE_TRANSIENT makes SQLite copy the text, so `v` may change or go away before the
    // statement is stepped.
    sqlite3_bind_text(s, index, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_null(s, index);
  }
}

SqlValue Column(sqlite3_stmt* s, int col) {
  switch (sqlite3_column_type(s, col)) {
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_column_int64(s, col));
    // A stored real loses its fraction towards zero: 2.9 is read as 2 and -2.9 as -2.
    case SQLITE_FLOAT: return static_cast<int64_t>(sqlite3_column_double(s, col));
    case SQLITE_NULL: return std::monostate{};
    default: {
      // SQLite gives a null pointer for an empty value, hence the "" below; the length is asked
      // for after the pointer, as SQLite advises.
      const void* p = sqlite3_column_blob(s, col);
      int n = sqlite3_column_bytes(s, col);
      return std::string(static_cast<const char*>(p ? p : ""), static_cast<size_t>(n));
    }
  }
}

// Every column of every row a cursor reads comes through here: one call
// reaches the column's value, and the cheap value calls read it.  The value
// is unprotected (no mutex held), which is safe because each connection
// of the driver is opened without mutexes for one thread, which alone
// uses it and its statements.
void ColumnInto(sqlite3_stmt* s, int col, SqlValue& out) {
  sqlite3_value* v = sqlite3_column_value(s, col);
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: out = static_cast<int64_t>(sqlite3_value_int64(v)); return;
    case SQLITE_FLOAT: out = static_cast<int64_t>(sqlite3_value_double(v)); return;
    case SQLITE_NULL: out = std::monostate{}; return;
    default: {
      const void* p = sqlite3_value_blob(v);
      size_t n = static_cast<size_t>(sqlite3_value_bytes(v));
      if (!std::holds_alternative<std::string>(out)) out = std::string();
      std::get<std::string>(out).assign(static_cast<const char*>(p ? p : ""), n);
    }
  }
}

int Exec(sqlite3* db, std::string_view sql) {
  // sqlite3_exec wants a NUL-terminated string, which a string_view does not promise.
  std::string text(sql);
  return sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr);
}

int RuntimeCode(int r) {
  // The low byte is the primary code: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xFF gives 19,
  // SQLITE_CONSTRAINT.
  switch (r & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return ErrNone;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ErrRecordHeld;
    case SQLITE_CONSTRAINT:
      // Telling a duplicate key apart needs the full code, so the connection must have extended
      // result codes on; a plain 19 ends as ErrDriver.
      return (r == SQLITE_CONSTRAINT_UNIQUE || r == SQLITE_CONSTRAINT_PRIMARYKEY) ? ErrDuplicateKey
                                                                                 : ErrDriver;
    case SQLITE_CORRUPT: return ErrInvalidKeyFile;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ErrAccessDenied;
    case SQLITE_CANTOPEN: return ErrAccessDenied;
    default: return ErrDriver;
  }
}

namespace {

std::string Reason(int r) {
  switch (r & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "it is locked by another station (try again later)";
    case SQLITE_CONSTRAINT: return "the record would duplicate a key that must be unique";
    case SQLITE_CORRUPT: return "the file is damaged (rud-erez check tells whether rebuilding its keys repairs it)";
    case SQLITE_NOTADB: return "the file is not a data file of this program";
    case SQLITE_READONLY: return "the file or its folder can only be read";
    case SQLITE_PERM:
    case SQLITE_AUTH: return "access was denied";
    case SQLITE_CANTOPEN: return "the file could not be opened (check the folder and its permissions)";
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_IOERR: return "the disk reported an input/output error";
    default: return "the storage engine reported an error";
  }
}

}  // namespace

int Fail(int r, sqlite3* db, std::string_view file, std::string_view doing) {
  int code = RuntimeCode(r);
  std::string text;
  text += "Error ";
  text += doing;
  text += " ";
  text += file;
  text += ": ";
  text += Reason(r);
  // Without a connection there is no last message, so the general text for the code stands in.
  const char* detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(r);
  if (detail && *detail) {
    text += " (";
    text += detail;
    text += ")";
  }
  SetFileError(code, std::string(sqlite3_errstr(r)) + " (" + std::to_string(r) + ")", text);
  return code;
}

}  // namespace rt::sql

namespace rt {

int FailWith(int code, std::string_view fileCode, std::string_view text) {
  SetFileError(code, fileCode, text);
  return code;
}

// SQLite's own busy timeout sleeps longer the longer it waits (up to 100
// ms a time), so a station waiting behind an import that commits every
// few tens of milliseconds would mostly sleep through the moments the
// lock is free, and wait for many of its transactions.  Looking every
// millisecond takes the first free moment.
namespace {
int OnBusy(void* limit, int count) {
  if (count >= static_cast<int>(reinterpret_cast<intptr_t>(limit))) return 0;
  sqlite3_sleep(1);
  return 1;
}
}  // namespace

void sql::WaitWhenBusy(sqlite3* db, int ms) {
  if (ms <= 0) sqlite3_busy_handler(db, nullptr, nullptr);
  else sqlite3_busy_handler(db, OnBusy, reinterpret_cast<void*>(static_cast<intptr_t>(ms)));
}

}  // namespace rt
