// The PostgreSQL driver's bulk load: one transaction holds the table's
// write lock, drops the keys' indexes, COPYs the rows in batches and builds
// every index once at the end, so other stations see the file empty until
// it commits whole; an abandoned or failed load rolls back.  Unique keys
// are checked in memory as rows come (the table starts empty).  The file is
// claimed exclusively by the sharing lock an open takes (pg_file.cpp).
#include <unordered_set>

#include "runtime/core/error_state.h"
#include "runtime/storage/database.h"
#include "runtime/storage/file_error.h"
#include "runtime/storage/postgres/pg_copy.h"
#include "runtime/storage/postgres/pg_file.h"
#include "runtime/storage/postgres/pg_schema.h"

namespace rt::pg {
namespace {

constexpr int kRowsPerCopy = 5000;

class PgBulkLoad final : public DriverBulkLoad {
 public:
  PgBulkLoad(const FileDecl& decl, std::string label) : decl_(decl), label_(std::move(label)), seen_(decl.KeyCount() + 1) {}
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
    std::string sql = "BEGIN; LOCK TABLE " + table_ + " IN SHARE ROW EXCLUSIVE MODE";
    for (int k = 1; k <= decl_.KeyCount(); ++k) sql += "; DROP INDEX IF EXISTS " + c.Quote(IndexName(decl_, k));
    code = c.Simple(sql, label_, "loading");
    if (code != ErrNone) return code;
    c.Begin();
    begun_ = true;
    data_ = CopyHeader();
    return ErrNone;
  }

  int Add(const RecordImage& image) override {
    std::vector<std::string> keys;
    for (int k = 1; k <= decl_.KeyCount(); ++k) {
      if (decl_.Key(k)->duplicates) continue;
      std::string key = KeyText(k, image);
      if (seen_[k].count(key)) {
        return FailWith(ErrDuplicateKey, "duplicate",
                        "Adding the record would duplicate key " + decl_.Key(k)->label + " of " + decl_.Name() +
                            ", which allows no duplicates; nothing was written");
      }
      keys.push_back(std::move(key));
    }
    size_t i = 0;
    for (int k = 1; k <= decl_.KeyCount(); ++k) {
      if (!decl_.Key(k)->duplicates) seen_[k].insert(std::move(keys[i++]));
    }
    AppendCopyRow(data_, decl_, image);
    if (++rows_ == kRowsPerCopy) return Flush();
    ClearError();
    return ErrNone;
  }

  int Finish(const std::function<void(int built, int keys)>& keyBuilt) override {
    int code = Flush();
    Conn& c = Conn::ForThread();
    for (int k = 1; k <= decl_.KeyCount() && code == ErrNone; ++k) {
      code = c.Simple(CreateIndexSql(decl_, k, table_, c.Quote(IndexName(decl_, k))), label_, "building the keys of");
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

 private:
  // A unique key's values as the index compares them.
  std::string KeyText(int key, const RecordImage& image) const {
    std::string s;
    for (const auto& part : KeyOrderOf(decl_, key)) {
      SqlValue v = FieldToSql(image.record, *decl_.Layout().Field(part.field));
      std::string t = std::holds_alternative<int64_t>(v) ? std::to_string(std::get<int64_t>(v))
                      : std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "";
      if (part.noCase) {
        for (char& ch : t) {
          if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
        }
      }
      s += std::to_string(t.size()) + ":" + t;
    }
    return s;
  }

  int Flush() {
    if (rows_ == 0) return ErrNone;
    CopyTrailer(data_);
    Conn& c = Conn::ForThread();
    Result r;
    int code = ErrNone;
    if (!CopyRows(c, decl_, table_, data_, &r)) code = c.Failed(r.get(), label_, "loading");
    data_ = CopyHeader();
    rows_ = 0;
    return code;
  }

  void End(bool committed) {
    Conn& c = Conn::ForThread();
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
  std::vector<std::unordered_set<std::string>> seen_;  // per unique key
  std::string data_;
  int rows_ = 0;
  bool locked_ = false, begun_ = false;
};

}  // namespace

int StartBulkLoad(const FileDecl& decl, const std::string& label, std::unique_ptr<DriverBulkLoad>* out) {
  auto load = std::make_unique<PgBulkLoad>(decl, label);
  int code = load->Start();
  if (code != ErrNone) return code;
  *out = std::move(load);
  ClearError();
  return ErrNone;
}

}  // namespace rt::pg
