// The PostgreSQL keyed-file driver: opening, creating and rebuilding the
// tables.  Schema changes run in one transaction each, so a failure leaves
// the table as it was.
#include <map>

#include "runtime/core/error_state.h"
#include "runtime/storage/database.h"
#include "runtime/storage/file_error.h"
#include "runtime/storage/postgres/pg_file.h"
#include "runtime/storage/postgres/pg_schema.h"
#include "runtime/storage/table_columns.h"

namespace rt {
namespace {

using pg::Conn;

// Keeps the error state across a clean-up call.
struct SavedCode {
  // Captured when the object is made, so it must be declared before the clean-up call that could
  // overwrite the error; Put() writes it back afterwards.
  int code = ErrorCodeNow();
  std::string fileCode{FileErrorCodeNow()}, fileText{FileErrorTextNow()};
  void Put() const { SetFileError(code, fileCode, fileText); }
};
using pg::Param;
using pg::Result;

// The table named by $1 in the connection's schema, found by the catalog's
// own indexes (the catalog's views would be slow with the driver's planner
// settings, see pg_conn.cpp).
constexpr const char* kTable = "to_regclass(quote_ident(current_schema()) || '.' || quote_ident($1))";

std::string Where(const FileDecl& decl) { return "table " + pg::TableName(decl) + " in the " + DatabaseLabel(); }
std::string Label(const FileDecl& decl) { return decl.Name() + " (" + Where(decl) + ")"; }

// The table's columns in order; empty when there is no such table.
int Columns(const FileDecl& decl, std::vector<std::string>* out) {
  SqlValue name = pg::TableName(decl);
  Result r;
  // to_regclass gives NULL for an unknown table, and a comparison with NULL matches no row, so a
  // missing table ends as an empty list with ErrNone. System columns have numbers below 1 and
  // dropped ones stay in the catalog, hence both filters.
  int code = Conn::ForThread().Run(
      "SELECT attname::text FROM pg_attribute WHERE attrelid = " + std::string(kTable) +
          " AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
      {{&name}}, &r, Label(decl), "opening");
  if (code != ErrNone) return code;
  for (int i = 0; i < r.Rows(); ++i) out->push_back(r.Text(i, 0));
  return ErrNone;
}

int CheckSchema(const FileDecl& decl) {
  std::vector<std::string> cols;
  int code = Columns(decl, &cols);
  if (code != ErrNone) return code;
  if (cols.empty()) return FailWith(ErrNotFound, "ENOENT", "The data file " + Label(decl) + " does not exist");
  std::vector<std::string> want = {"id", "ver"};
  for (int i = 1; i <= decl.Layout().FieldCount(); ++i) want.push_back(FieldColumn(i));
  for (int b = 1; b <= decl.BlobCount(); ++b) want.push_back(BlobColumn(b));
  if (cols != want) {
    return FailWith(47, "record mismatch",
                    "The records of " + Label(decl) +
                        " do not match the declaration (fields or blobs differ); the file was not opened");
  }
  SqlValue name = pg::TableName(decl);
  Result r;
  code = Conn::ForThread().Run(
      "SELECT c.relname::text, pg_get_indexdef(i.indexrelid) FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
      "WHERE i.indrelid = " + std::string(kTable),
      {{&name}}, &r, Label(decl), "opening");
  if (code != ErrNone) return code;
  std::map<std::string, std::string> indexes;
  for (int i = 0; i < r.Rows(); ++i) indexes[r.Text(i, 0)] = r.Text(i, 1);
  for (int k = 1; k <= decl.KeyCount(); ++k) {
    auto it = indexes.find(pg::IndexName(decl, k));
    bool unique = !decl.Key(k)->duplicates;
    std::string tail = "USING btree (" + pg::IndexColumns(decl, k) + ")";
    bool ok = it != indexes.end() && it->second.size() >= tail.size() &&
              it->second.compare(it->second.size() - tail.size(), tail.size(), tail) == 0 &&
              (it->second.rfind("CREATE UNIQUE INDEX", 0) == 0) == unique;
    if (!ok) {
      return FailWith(ErrInvalidKeyFile, "key " + std::to_string(k),
                      "Key " + decl.Key(k)->label + " of " + Label(decl) +
                          " is missing or damaged; rebuild the keys (BUILD)");
    }
  }
  return ErrNone;
}

// `table` must already be quoted. Every statement ends in a separator, since SchemaChange() puts
// COMMIT straight after the text.
std::string IndexesSql(const FileDecl& decl, Conn& c, const std::string& table, bool dropFirst) {
  std::string s;
  for (int k = 1; k <= decl.KeyCount(); ++k) {
    std::string index = c.Quote(pg::IndexName(decl, k));
    if (dropFirst) s += "DROP INDEX IF EXISTS " + index + "; ";
    s += pg::CreateIndexSql(decl, k, table, index) + "; ";
  }
  return s;
}

// Runs schema statements as one transaction; duplicates found while
// building a unique key are named as the SQLite driver names them.
int SchemaChange(const FileDecl& decl, Conn& c, const std::string& statements, const std::string& doing) {
  Result r;
  // The server stops at the first statement that fails, so COMMIT is not reached and the
  // transaction stays open in a failed state until the ROLLBACK below.
  int code = c.Simple("BEGIN; " + statements + "COMMIT", Label(decl), doing, &r);
  if (code != ErrNone) {
    Result ignored;
    // Sent on the raw connection so that the error just recorded is not replaced. After a lost
    // connection raw() is null, which PQexec and PQclear both accept.
    PQclear(PQexec(c.raw(), "ROLLBACK"));
    if (code == ErrDuplicateKey) {
      return FailWith(ErrDuplicateKey, "duplicate",
                      "A key of " + Label(decl) +
                          " cannot be built: several records have the same values and the key allows no duplicates");
    }
  }
  return code;
}

// The table with its indexes, after `first`.
int MakeTable(const FileDecl& decl, Conn& c, const std::string& first) {
  std::string table = c.Quote(pg::TableName(decl));
  return SchemaChange(decl, c, first + pg::CreateTableSql(decl, table) + "; " + IndexesSql(decl, c, table, false),
                      "creating");
}

// A value as it is stored, to compare with what its field gives back:
// text is stored without its trailing blanks.
SqlValue Stored(SqlValue v, const FieldDesc& f) {
  if (auto* t = std::get_if<std::string>(&v); t && f.type == FieldType::String) {
    t->erase(t->find_last_not_of(' ') + 1);
  }
  return v;
}

std::string Shown(const SqlValue& v) {
  if (auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  std::string t = std::get<std::string>(v);
  if (t.size() > 40) t = t.substr(0, 40) + "...";
  return "\"" + t + "\"";
}

// Reads every record, in batches along the row ids, and checks each value
// against its field: a value this program stored comes back the same
// through the record; one that the field would cut or cannot hold
// (written by another program) does not, and the record is reported.  The
// server finds damage in its own pages as it reads them (an XX error).
int ReadEveryRecord(const FileDecl& decl, Conn& c, const std::string& label, FileCheck* out) {
  constexpr int kBatch = 10000;
  constexpr size_t kProblemsShown = 20;
  const RecordLayout& layout = decl.Layout();
  const int n = layout.FieldCount();
  const std::string sql = "SELECT " + SelectList(decl) + " FROM " + c.Quote(pg::TableName(decl)) +
                          " WHERE id > $1 ORDER BY id LIMIT " + std::to_string(kBatch);
  std::vector<std::byte> record(layout.Size());
  SqlValue after = int64_t{0}, value;
  int64_t unfit = 0;
  for (;;) {
    Result r;
    int code = c.Run(sql, {{&after}}, &r, label, "checking");
    if (code != ErrNone) return code;
    for (int row = 0; row < r.Rows(); ++row) {
      ++out->records;
      bool fits = true;
      for (int i = 1; i <= n && fits; ++i) {
        const FieldDesc& f = *layout.Field(i);
        r.ValueInto(row, 1 + i, value);
        if (std::holds_alternative<std::monostate>(value)) continue;
        SqlToField(value, record.data(), f);
        if (FieldToSql(record.data(), f) == Stored(value, f)) continue;
        fits = false;
        if (out->problems.size() < kProblemsShown) {
          out->problems.push_back("record " + std::to_string(r.Int(row, 0)) + ": " + f.label + " holds " +
                                  Shown(value) + ", which the field cannot keep");
        }
      }
      if (!fits) ++unfit;
    }
    if (r.Rows() < kBatch) break;
    after = r.Int(r.Rows() - 1, 0);
  }
  if (unfit > 0) {
    out->recordsDamaged = true;
    if (unfit > static_cast<int64_t>(kProblemsShown)) {
      out->problems.push_back(std::to_string(unfit) + " records in all hold values their fields cannot keep");
    }
  }
  ClearError();
  return ErrNone;
}

class PostgresDriverImpl final : public Driver {
 public:
  std::string PathOf(const FileDecl& decl) const override { return Where(decl); }

  int Open(const FileDecl& decl, int mode, std::unique_ptr<DriverFile>* out) override {
    Conn& c = Conn::ForThread();
    std::string label = Label(decl);
    int code = c.Ready(label, "opening");
    if (code != ErrNone) return code;
    code = c.Listen(label);
    if (code != ErrNone) return code;
    // The sharing lock first: a file being loaded or rebuilt elsewhere is
    // refused at once, before any look at its catalog entries.
    code = pg::LockSharing(pg::TableName(decl), label, mode, true);
    if (code != ErrNone) return code;
    code = CheckSchema(decl);
    bool write = OpenWrites(mode);
    if (code == ErrNone && write) {
      SqlValue table = pg::TableName(decl);
      Result r;
      code = c.Run("SELECT has_table_privilege(" + std::string(kTable) + ", 'INSERT,UPDATE,DELETE')",
                   {{&table}}, &r, label, "opening");
      if (code == ErrNone && r.Rows() == 1 && r.Int(0, 0) == 0) {
        code = FailWith(ErrAccessDenied, "read-only", "The data file " + label + " can only be read; open it read-only");
      }
    }
    if (code != ErrNone) {
      SavedCode keep;
      pg::LockSharing(pg::TableName(decl), label, mode, false);
      keep.Put();
      return code;
    }
    *out = std::make_unique<pg::PgFile>(decl, c.Quote(pg::TableName(decl)), label, !write, mode);
    ClearError();
    return ErrNone;
  }

  int Create(const FileDecl& decl) override {
    Conn& c = Conn::ForThread();
    std::string label = Label(decl);
    int code = c.Ready(label, "creating");
    if (code != ErrNone) return code;
    // A missing table: stations that all find it missing make it one at a
    // time (a lock of the server's, not the sharing lock, which would turn
    // away the stations opening it meanwhile), and one that finds it made
    // leaves it as it is.  An existing table is emptied, as on SQLite,
    // only where no other station has it open.
    SqlValue name = pg::TableName(decl);
    const std::string key = "20618, hashtext(current_schema() || '.' || $1)";
    Result r;
    code = c.Run("SELECT " + std::string(kTable) + " IS NOT NULL", {{&name}}, &r, label, "creating");
    if (code != ErrNone) return code;
    const bool exists = r.Rows() == 1 && r.Text(0, 0) == "t";
    if (!exists) {
      code = c.Run("SELECT pg_advisory_lock(" + key + "), " + std::string(kTable) + " IS NOT NULL", {{&name}}, &r,
                   label, "creating");
      if (code != ErrNone) return code;
      const bool madeMeanwhile = r.Rows() == 1 && r.Text(0, 1) == "t";
      if (!madeMeanwhile) code = MakeTable(decl, c, "");
      SavedCode keep;
      Result ignored;
      c.Run("SELECT pg_advisory_unlock(" + key + ")", {{&name}}, &ignored, label, "creating");
      keep.Put();
      if (code == ErrNone) ClearError();
      return code;
    }
    code = pg::LockSharing(pg::TableName(decl), label, OpenExclusive, true);
    if (code != ErrNone) return code;
    code = MakeTable(decl, c, "DROP TABLE IF EXISTS " + c.Quote(pg::TableName(decl)) + "; ");
    pg::LockSharing(pg::TableName(decl), label, OpenExclusive, false);
    if (code == ErrNone) ClearError();
    return code;
  }

  // The server keeps its own pages whole; what can be wrong is a key's
  // index gone or changed, or rows the server can no longer read.
  int Check(const FileDecl& decl, FileCheck* out) override {
    Conn& c = Conn::ForThread();
    std::string label = Label(decl);
    int code = c.Ready(label, "checking");
    if (code != ErrNone) return code;
    code = CheckSchema(decl);
    if (code == ErrInvalidKeyFile) {
      out->keysDamaged = true;
      out->problems.emplace_back(FileErrorTextNow());
    } else if (code != ErrNone) {
      return code;
    }
    code = ReadEveryRecord(decl, c, label, out);
    if (code != ErrNone) {
      std::string state(FileErrorCodeNow());
      if (state.rfind("XX", 0) != 0) return code;
      out->recordsDamaged = true;
      out->problems.emplace_back(FileErrorTextNow());
    }
    ClearError();
    return ErrNone;
  }

  int BulkLoad(const FileDecl& decl, std::unique_ptr<DriverBulkLoad>* out) override {
    Conn& c = Conn::ForThread();
    std::string label = Label(decl);
    int code = c.Ready(label, "loading");
    if (code != ErrNone) return code;
    std::vector<std::string> cols;
    code = Columns(decl, &cols);
    // A missing table is created first; an existing one keeps its records and must match the
    // declaration.
    if (code == ErrNone && cols.empty()) code = Create(decl);
    if (code == ErrNone) code = CheckSchema(decl);
    if (code != ErrNone) return code;
    return pg::StartBulkLoad(decl, label, out);
  }

  int Build(const FileDecl& decl) override {
    Conn& c = Conn::ForThread();
    std::string label = Label(decl);
    int code = c.Ready(label, "rebuilding");
    if (code != ErrNone) return code;
    std::vector<std::string> cols;
    code = Columns(decl, &cols);
    if (code != ErrNone) return code;
    if (cols.empty()) return FailWith(ErrNotFound, "ENOENT", "The data file " + label + " does not exist");
    code = pg::LockSharing(pg::TableName(decl), label, OpenExclusive, true);
    if (code != ErrNone) return code;
    std::string table = c.Quote(pg::TableName(decl));
    code = SchemaChange(decl, c,
                        pg::DropNotifyTriggerSql(table, c.Quote(pg::TableName(decl) + "_changed")) +
                            IndexesSql(decl, c, table, true),
                        "building the keys of");
    pg::LockSharing(pg::TableName(decl), label, OpenExclusive, false);
    if (code == ErrNone) ClearError();
    return code;
  }
};

}  // namespace

Driver& PostgresDriver() {
  // One object serves all threads; it has no fields, and the connection is looked up per call.
  static PostgresDriverImpl driver;
  return driver;
}

// Decided at each call, so a new choice of database affects the next caller.
Driver& KeyedDriver() { return OnDatabaseServer() ? PostgresDriver() : SqliteDriver(); }

}  // namespace rt
