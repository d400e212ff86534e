// The PostgreSQL driver's bulk load: one transaction holds the table's
// write lock, drops the keys' indexes, streams the rows by one COPY and
// builds every index once at the end, so other stations see the file empty
// until it commits whole; an abandoned or failed load rolls back.  Unique
// keys are checked by their indexes as they are built (BuildKey).  The
// file is claimed exclusively by the sharing lock an open takes
// (pg_file.cpp).
#include <algorithm>

#include "runtime/core/error_state.h"
#include "runtime/storage/database.h"
#include "runtime/storage/file_error.h"
#include "runtime/storage/postgres/pg_copy.h"
#include "runtime/storage/postgres/pg_file.h"
#include "runtime/storage/postgres/pg_schema.h"

namespace rt::pg {
namespace {

class PgBulkLoad final : public DriverBulkLoad {
 public:
  PgBulkLoad(const FileDecl& decl, std::string label) : decl_(decl), label_(std::move(label)) {}
  ~PgBulkLoad() override { End(false); }

  int Start() {
    Conn& c = Conn::ForThread();
    int code = LockSharing(TableName(decl_), label_, OpenExclusive, true);
    if (code != ErrNone) return code;
    locked_ = true;
    table_ = c.Quote(TableName(decl_));
    Result r;
    code = c.Run("SELECT EXISTS (SELECT 1 FROM " + table_ + ")", {}, &r, label_, "loading");
    if (code != ErrNone) return code;
    if (r.Int(0, 0) != 0) return FailWith(ErrNotSupported, "", decl_.Name() + " holds records; a bulk load needs it empty");
    // The keys are built in this transaction with the server's parallel
    // workers and memory enough to sort in; its one COPY streams the rows
    // while they are read.
    std::string sql = "BEGIN; LOCK TABLE " + table_ + " IN SHARE ROW EXCLUSIVE MODE; SET LOCAL enable_sort = on; "
                      "SET LOCAL enable_seqscan = on; SET LOCAL max_parallel_maintenance_workers = 4; "
                      "SET LOCAL maintenance_work_mem = '256MB'";
    for (int k = 1; k <= decl_.KeyCount(); ++k) sql += "; DROP INDEX IF EXISTS " + c.Quote(IndexName(decl_, k));
    code = c.Simple(sql, label_, "loading");
    if (code != ErrNone) return code;
    c.Begin();
    begun_ = true;
    Result copy(PQexec(c.raw(), ("COPY " + table_ + " (id," + CopyColumns(decl_) + ") FROM STDIN (FORMAT binary)").c_str()));
    if (PQresultStatus(copy.get()) != PGRES_COPY_IN) return c.Failed(copy.get(), label_, "loading");
    copying_ = true;
    data_ = CopyHeader();
    return ErrNone;
  }

  // The row's id is its place in the load, so a row a unique key refuses
  // at the end is known by it.
  int Add(const RecordImage& image) override {
    ++rows_;
    AppendCopyRow(data_, decl_, image, &rows_);
    if (data_.size() >= kSendBytes) return Send();
    ClearError();
    return ErrNone;
  }

  int Finish(const std::function<void(int built, int keys)>& keyBuilt) override {
    Conn& c = Conn::ForThread();
    CopyTrailer(data_);
    int code = Send();
    if (code == ErrNone) code = EndCopy(nullptr);
    if (code == ErrNone) {
      SqlValue last = std::max<int64_t>(rows_, 1), table = table_;
      code = c.Run("SELECT setval(pg_get_serial_sequence($1, 'id'), $2, " + std::string(rows_ > 0 ? "true" : "false") +
                       ")",
                   {{&table}, {&last}}, nullptr, label_, "loading");
    }
    for (int k = 1; k <= decl_.KeyCount() && code == ErrNone; ++k) {
      code = BuildKey(k);
      if (code == ErrNone && keyBuilt) keyBuilt(k, decl_.KeyCount());
    }
    if (code == ErrNone) {
      Result r;
      code = c.Simple("COMMIT", label_, "loading", &r);
      if (code == ErrNone) {
        c.Wrote(TableName(decl_));
        c.Ended(ErrNone, true);
        begun_ = false;
      }
    }
    End(code == ErrNone);
    if (code == ErrNone) ClearError();
    return code;
  }

  std::vector<int64_t> Refused() const override { return refused_; }

 private:
  static constexpr size_t kSendBytes = 1 << 20;

  int Send() {
    Conn& c = Conn::ForThread();
    if (!data_.empty() && PQputCopyData(c.raw(), data_.data(), static_cast<int>(data_.size())) != 1) {
      return EndCopy("the rows could not be sent");
    }
    data_.clear();
    ClearError();
    return ErrNone;
  }

  // Ends the COPY; `abandon` gives it up.
  int EndCopy(const char* abandon) {
    Conn& c = Conn::ForThread();
    if (!copying_) return ErrNone;
    copying_ = false;
    PQputCopyEnd(c.raw(), abandon);
    Result end(PQgetResult(c.raw()));
    bool ok = PQresultStatus(end.get()) == PGRES_COMMAND_OK;
    while (PGresult* more = PQgetResult(c.raw())) PQclear(more);
    if (ok && !abandon) return ErrNone;
    return c.Failed(end.get(), label_, "loading");
  }

  // A unique key is checked by its index: where rows share its values the
  // index cannot be built, and then every such row but the first is left
  // out and named, and the index built over the rest.
  int BuildKey(int k) {
    Conn& c = Conn::ForThread();
    std::string create = CreateIndexSql(decl_, k, table_, c.Quote(IndexName(decl_, k)));
    if (decl_.Key(k)->duplicates) return c.Simple(create, label_, "building the keys of");
    int code = c.Simple("SAVEPOINT rud_key; " + create + "; RELEASE SAVEPOINT rud_key", label_, "building the keys of");
    if (code != ErrDuplicateKey) return code;
    code = c.Simple("ROLLBACK TO SAVEPOINT rud_key; RELEASE SAVEPOINT rud_key", label_, "building the keys of");
    if (code != ErrNone) return code;
    std::string values;
    for (const auto& part : KeyOrderOf(decl_, k)) values += (values.empty() ? "" : ", ") + OrderExpr(part);
    Result gone;
    code = c.Run("DELETE FROM " + table_ + " WHERE id IN (SELECT id FROM (SELECT id, row_number() OVER (PARTITION BY " +
                     values + " ORDER BY id) AS later FROM " + table_ + ") d WHERE later > 1) RETURNING id",
                 {}, &gone, label_, "building the keys of");
    if (code != ErrNone) return code;
    for (int i = 0; i < gone.Rows(); ++i) refused_.push_back(gone.Int(i, 0) - 1);
    std::sort(refused_.begin(), refused_.end());
    return c.Simple(create, label_, "building the keys of");
  }

  void End(bool committed) {
    Conn& c = Conn::ForThread();
    if (copying_ && c.raw() && PQstatus(c.raw()) == CONNECTION_OK) EndCopy("the load was given up");
    copying_ = false;
    if (begun_ && !committed) {
      if (c.raw() && PQstatus(c.raw()) == CONNECTION_OK) PQclear(PQexec(c.raw(), "ROLLBACK"));
      if (c.InTransaction()) c.Ended(ErrNone);
    }
    begun_ = false;
    if (locked_ && c.raw() && PQstatus(c.raw()) == CONNECTION_OK) LockSharing(TableName(decl_), label_, OpenExclusive, false);
    locked_ = false;
  }

  const FileDecl& decl_;
  std::string label_, table_;
  std::string data_;
  int64_t rows_ = 0;
  std::vector<int64_t> refused_;
  bool locked_ = false, begun_ = false, copying_ = false;
};

}  // namespace

int StartBulkLoad(const FileDecl& decl, const std::string& label, std::unique_ptr<DriverBulkLoad>* out) {
  auto load = std::make_unique<PgBulkLoad>(decl, label);
  int code = load->Start();
  // Leaves *out untouched; destroying the local load releases whatever Start() had taken.
  if (code != ErrNone) return code;
  *out = std::move(load);
  ClearError();
  return ErrNone;
}

}  // namespace rt::pg
