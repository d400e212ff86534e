#include "runtime/storage/postgres/pg_file.h"

#include <endian.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "runtime/core/error_state.h"
#include "runtime/storage/driver_command.h"
#include "runtime/storage/keyset_cursor.h"
#include "runtime/storage/write_refusals.h"
#include "runtime/storage/file_error.h"
#include "runtime/storage/position.h"
#include "runtime/storage/postgres/pg_copy.h"
#include "runtime/storage/postgres/pg_schema.h"
#include "runtime/storage/table_columns.h"

namespace rt::pg {
namespace {

// Equal to the wait Ready() sets on a new connection, so a file with the default needs no extra
// round trip.
constexpr int kDefaultBusyMs = 5000;

std::string Num(size_t n) { return "$" + std::to_string(n); }

// The bound value as the order part compares it: folded like the column
// for a case-insensitive part.
std::string Arg(const OrderPart& part, size_t n) { return part.noCase ? "lower(" + Num(n) + ")" : Num(n); }

// A view's condition is written for SQLite: '?' parameters, IFNULL, and
// "fN COLLATE NOCASE op ?" to seek on a case-insensitive key, or
// "fN COLLATE NOCASE >= CASE WHEN EXISTS (SELECT 1 FROM records ...) ..."
// where the start of a range depends on the texts stored.  It holds only
// column names, operators, '' and parameters of our own making, so a
// plain rewrite is exact; the NOCASE comparison becomes the same one over
// lower(), which is what this driver's index holds (the texts the
// condition compares it with are folded already where no lower() is put).
std::string ConditionFor(const std::string& condition, size_t firstParam, const std::string& table) {
  static const std::string kNoCase = " COLLATE NOCASE ";
  static const std::string kRecords = "FROM records ";
  std::string out;
  size_t n = firstParam;
  for (size_t i = 0; i < condition.size(); ++i) {
    char ch = condition[i];
    if (ch == 'f' && (i == 0 || !std::isalnum(static_cast<unsigned char>(condition[i - 1])))) {
      size_t j = i + 1;
      while (j < condition.size() && std::isdigit(static_cast<unsigned char>(condition[j]))) ++j;
      if (j > i + 1 && condition.compare(j, kNoCase.size(), kNoCase) == 0) {
        size_t k = j + kNoCase.size();
        size_t q = condition.find('?', k);
        size_t space = condition.find(' ', k);
        if (q != std::string::npos && space != std::string::npos && q == space + 1) {
          out += "lower(" + condition.substr(i, j - i) + ") " + condition.substr(k, q - k) + "lower(" + Num(n++) + ")";
          i = q;
          continue;
        }
        out += "lower(" + condition.substr(i, j - i) + ") ";
        i = k - 1;
        continue;
      }
    }
    if (condition.compare(i, kRecords.size(), kRecords) == 0) {
      out += "FROM " + table + " ";
      i += kRecords.size() - 1;
      continue;
    }
    if (ch == '?') {
      out += Num(n++);
    } else if (condition.compare(i, 7, "IFNULL(") == 0) {
      out += "COALESCE(";
      i += 6;
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The cursor

class PgCursor final : public KeysetCursor {
 public:
  PgCursor(PgFile* file, CursorSpec wanted) : KeysetCursor(file->decl(), std::move(wanted), file->label()), file_(file) {
    file_->Register(this);
  }
  PgCursor(const PgCursor& o) : KeysetCursor(o), file_(o.file_) {
    if (file_) file_->Register(this);
  }
  ~PgCursor() override {
    if (file_) file_->Unregister(this);
  }

  void Detach() {
    Detached();
    file_ = nullptr;
  }

  std::unique_ptr<DriverCursor> Clone() const override { return std::make_unique<PgCursor>(*this); }

  std::vector<CursorStatement> Statements() const {
    std::vector<CursorStatement> out;
    Bound at{true, std::vector<SqlValue>(spec().order.size()), true, 0};
    for (int dir : {+1, -1}) {
      for (const auto& c : Conditions(at, dir)) out.push_back({Sql(c, dir, kMaxBatch), Params(c), static_cast<int>(c.vals), c.id});
      for (size_t m = 1; m <= spec().order.size(); ++m) {
        Bound part{true, std::vector<SqlValue>(m), false, 0};
        for (const auto& c : Conditions(part, dir)) out.push_back({Sql(c, dir, kMaxBatch), Params(c), static_cast<int>(c.vals), c.id});
      }
    }
    return out;
  }

 private:
  // As the SQLite driver's: one condition per key level, each fixing a
  // prefix by equality and comparing the next part (or the row id)
  // strictly, so that each seeks on the order's index.
  struct Level {
    std::string where;
    size_t vals = 0;      // $1..$vals are the bound's first values
    bool id = false;      // then the row id
    bool single = false;  // a whole unique key: one row
  };

  int Params(const Level& l) const {
    return static_cast<int>(l.vals + (l.id ? 1 : 0) + spec().conditionArgs.size());
  }

  std::vector<Level> Conditions(const Bound& b, int dir) const {
    if (!b.set) return {Level{}};
    size_t m = b.vals.size();
    if (Uniform()) {
      // Every part (and the row id) runs one way: one row comparison,
      // which the index seeks to and then walks, in one round trip.
      bool up = dir > 0;
      bool withId = b.hasId && !(uniqueOrder() && m == spec().order.size());
      std::string lhs, rhs;
      for (size_t i = 0; i < m; ++i) {
        lhs += (i ? ", " : "") + OrderExpr(spec().order[i]);
        rhs += (i ? ", " : "") + Arg(spec().order[i], i + 1);
      }
      if (withId) {
        lhs += m ? ", id" : "id";
        rhs += (m ? ", " : "") + Num(m + 1);
      }
      const char* op = b.hasId ? (up ? " > " : " < ") : (up ? " >= " : " <= ");
      return {Level{"(" + lhs + ")" + op + "(" + rhs + ")", m, withId, false}};
    }
    auto join = [](std::string x, const std::string& y) {
      if (x.empty()) return y;
      if (y.empty()) return x;
      return x + " AND " + y;
    };
    auto equal = [&](size_t j) {
      std::string c;
      for (size_t i = 0; i < j; ++i) c = join(c, OrderExpr(spec().order[i]) + " = " + Arg(spec().order[i], i + 1));
      return c;
    };
    auto beyond = [&](size_t i) {
      bool up = spec().order[i].ascending == (dir > 0);
      return OrderExpr(spec().order[i]) + (up ? " > " : " < ") + Arg(spec().order[i], i + 1);
    };
    std::vector<Level> out;
    bool whole = m == spec().order.size();
    if (!b.hasId) {
      out.push_back({equal(m), m, false, uniqueOrder() && whole});
    } else if (!uniqueOrder() || !whole) {
      out.push_back({join(equal(m), std::string("id ") + (dir > 0 ? "> " : "< ") + Num(m + 1)), m, true, false});
    }
    for (size_t j = m; j-- > 0;) out.push_back({join(equal(j), beyond(j)), j + 1, false, false});
    return out;
  }

  // All parts ascending (the row id always is), or a unique key's parts
  // all descending (no row id in its order).
  bool Uniform() const {
    bool allUp = true, allDown = true;
    for (const auto& p : spec().order) (p.ascending ? allDown : allUp) = false;
    return allUp || (uniqueOrder() && allDown);
  }

  std::string OrderBy(int dir) const {
    std::string s;
    for (const auto& p : spec().order) {
      s += OrderExpr(p);
      s += (p.ascending == (dir > 0)) ? " ASC, " : " DESC, ";
    }
    if (uniqueOrder()) {
      s.resize(s.size() - 2);  // the key alone is the order; its index has no row id
      return s;
    }
    return s + (dir > 0 ? "id ASC" : "id DESC");
  }

  std::string Sql(const Level& level, int dir, int limit) const {
    std::string sql = "SELECT " + SelectList(file_->decl()) + " FROM " + file_->table();
    std::string where = level.where;
    if (!spec().condition.empty()) {
      std::string cond = ConditionFor(spec().condition, level.vals + (level.id ? 1 : 0) + 1, file_->table());
      where = where.empty() ? "(" + cond + ")" : where + " AND (" + cond + ")";
    }
    if (!where.empty()) sql += " WHERE " + where;
    if (!level.single) sql += " ORDER BY " + OrderBy(dir);
    sql += " LIMIT " + std::to_string(level.single ? 1 : limit);
    return sql;
  }

  int FetchBatch(Bound& from, int dir, int want, int* out) override {
    // Rows of several levels are gathered into one list of results.
    std::vector<Result> parts;
    int got = 0;
    SqlValue id = from.id;
    for (const Level& level : Conditions(from, dir)) {
      std::vector<Param> params;
      for (size_t i = 0; i < level.vals; ++i) params.push_back({&from.vals[i]});
      if (level.id) params.push_back({&id});
      for (const auto& a : spec().conditionArgs) params.push_back({&a});
      Result r;
      int code = file_->Run(Sql(level, dir, want - got), params, &r, "reading");
      if (code != ErrNone) return code;
      got += r.Rows();
      if (r.Rows() > 0) parts.push_back(std::move(r));
      if (got >= want) break;
    }
    parts_ = std::move(parts);
    partIndex_ = 0;
    rowInPart_ = 0;
    *out = got;
    return ErrNone;
  }

  int64_t LoadRow(int, RecordImage& image, std::vector<SqlValue>& orderValues) override {
    while (rowInPart_ >= parts_[partIndex_].Rows()) {
      ++partIndex_;
      rowInPart_ = 0;
    }
    file_->LoadRow(parts_[partIndex_], rowInPart_++, image);
    for (size_t i = 0; i < spec().order.size(); ++i) orderValues[i] = file_->CurrentValues()[spec().order[i].field - 1];
    return file_->Current().id;
  }

  int ValuesOfRow(int64_t id, std::vector<SqlValue>* out, bool* found) override {
    int code = ErrNone;
    *found = file_->ValuesOf(id, spec().order, out, &code);
    return *found ? ErrNone : code;
  }

  void DropBatch() override { parts_.clear(); }

  PgFile* file_;
  std::vector<Result> parts_;  // the batch: the rows of each level read
  size_t partIndex_ = 0;
  int rowInPart_ = 0;
};

// Gives an empty list for a cursor of another driver.
std::vector<CursorStatement> CursorStatements(const DriverCursor& c) {
  auto* pc = dynamic_cast<const PgCursor*>(&c);
  return pc ? pc->Statements() : std::vector<CursorStatement>{};
}

// ---------------------------------------------------------------------------
// Sharing: advisory locks of the connection stand for the SQLite driver's
// file locks.  They end with the connection, so a station killed in the
// middle of anything leaves none behind.

int LockSharing(const std::string& table, const std::string& label, int mode, bool take) {
  const bool exclusive = OpenExcludesOthers(mode);
  std::string fn = take ? "pg_try_advisory_lock" : "pg_advisory_unlock";
  if (!exclusive) fn += "_shared";
  SqlValue name = table;
  Result r;
  Conn& c = Conn::ForThread();
  int code = c.Run("SELECT " + fn + "(20617, hashtext(current_schema() || '.' || $1))", {{&name}}, &r, label,
                   "opening");
  if (code != ErrNone) return code;
  if (take && r.Rows() == 1 && r.Int(0, 0) == 0) {
    return FailWith(ErrFileInUse, "locked", InUseText(label, exclusive));
  }
  return ErrNone;
}

// ---------------------------------------------------------------------------
// The file

PgFile::PgFile(const FileDecl& decl, std::string table, std::string label, bool readOnly, int mode)
    : decl_(decl), table_(std::move(table)), label_(std::move(label)), readOnly_(readOnly), mode_(mode),
      busyMs_(kDefaultBusyMs), lockedOn_(Conn::ForThread().Generation()) {
  int n = decl_.Layout().FieldCount();
  curValues_.resize(n);
  keyField_ = KeyFieldFlags(decl_);
}

PgFile::~PgFile() { Close(); }

// May be called again, as the destructor does; open_ turns the second call into nothing. An open
// transaction is rolled back first, then the cursors are detached, and the sharing lock is
// released last.
int PgFile::Close() {
  if (!open_) return ErrNone;
  open_ = false;
  if (txn_ != 0) {
    Rollback();
  }
  for (auto* c : std::vector<PgCursor*>(cursors_)) c->Detach();
  cursors_.clear();
  Conn& c = Conn::ForThread();
  // The lock ended with the connection it was taken on. Unlocking on a newer one would release
  // something that connection never took.
  if (c.raw() && PQstatus(c.raw()) == CONNECTION_OK && c.Generation() == lockedOn_) {
    LockSharing(TableName(decl_), label_, mode_, false);
  }
  ClearError();
  return ErrNone;
}

void PgFile::Unregister(PgCursor* c) { cursors_.erase(std::remove(cursors_.begin(), cursors_.end(), c), cursors_.end()); }

int PgFile::Run(const std::string& sql, const std::vector<Param>& params, Result* r, std::string_view doing) {
  if (TransactionGone()) return FailTransactionGone(doing);
  return Conn::ForThread().Run(sql, params, r, label_, doing);
}

// The connection went during this file's transaction, and the transaction
// with it.  Whatever comes next of that transaction must not run on a new
// connection outside of it, where a write would be saved alone, until the
// file's COMMIT or ROLLBACK hears how it ended.
bool PgFile::TransactionGone() const { return txn_ != 0 && Conn::ForThread().TransactionId() != txn_; }

int PgFile::FailTransactionGone(std::string_view doing) {
  return FailWith(ErrDriver, "08006",
                  "Error " + std::string(doing) + " " + label_ +
                      ": the connection to the database server was lost during the transaction, which was rolled "
                      "back; nothing of it was saved");
}

std::unique_ptr<DriverCursor> PgFile::OpenCursor(CursorSpec wanted, int* code) {
  for (const auto& p : wanted.order) {
    // Checked here once, because the cursor later dereferences the field descriptions without a
    // test.
    if (!decl_.Layout().Field(p.field)) {
      *code = FailWith(ErrBadParameter, "", "An order names field " + std::to_string(p.field) + ", which " +
                                                decl_.Name() + " does not have");
      return nullptr;
    }
  }
  *code = ErrNone;
  ClearError();
  return std::make_unique<PgCursor>(this, std::move(wanted));
}

// Copies a row laid out as SelectList() gives it into the caller's image and makes it the current
// record. With three fields, column 0 is the id, 1 the version, 2 to 4 the fields and 5 the first
// blob.
void PgFile::LoadRow(const Result& r, int row, RecordImage& image) {
  const auto& layout = decl_.Layout();
  int n = layout.FieldCount();
  if (image.nulls) image.nulls->assign(n, '0');
  for (int i = 0; i < n; ++i) {
    // The SQL values are kept besides the record, since Position() encodes them and Write()
    // compares against them to see whether a unique key changed.
    r.ValueInto(row, 2 + i, curValues_[i]);
    SqlToField(curValues_[i], image.record, *layout.Field(i + 1));
    if (image.nulls && std::holds_alternative<std::monostate>(curValues_[i])) (*image.nulls)[i] = '1';
  }
  if (image.blobs) {
    image.blobs->resize(decl_.BlobCount());
    // Without loadBlobs the list gets its proper size but no fresh contents.
    if (image.loadBlobs) {
      for (int b = 0; b < decl_.BlobCount(); ++b) (*image.blobs)[b] = r.Text(row, 2 + n + b);
    }
  }
  cur_.id = r.Int(row, 0);
  cur_.version = r.Int(row, 1);
  // Watching is armed for one read only: it passes to the record loaded now and has to be armed
  // again for the next.
  cur_.watching = cur_.watchArmed;
  cur_.watchArmed = false;
}

// False covers both a failure and a missing row; `*code` is ErrNone only in the second case.
bool PgFile::ValuesOf(int64_t id, const std::vector<OrderPart>& order, std::vector<SqlValue>* out, int* code) {
  SqlValue v = id;
  Result r;
  *code = Run("SELECT " + SelectList(decl_) + " FROM " + table_ + " WHERE id = $1", {{&v}}, &r, "positioning in");
  if (*code != ErrNone || r.Rows() == 0) return false;
  // Fields count from 1 and start at column 2, so field 1 is found at 1 + 1.
  for (const auto& p : order) out->push_back(r.Value(0, 1 + p.field));
  return true;
}

SqlValue PgFile::FieldValue(const RecordImage& image, int field) const {
  return FieldToSql(image.record, *decl_.Layout().Field(field));
}

int PgFile::Get(int key, RecordImage& image) {
  const KeyDecl* k = decl_.Key(key);
  if (!k) return FailWith(ErrBadParameter, "", "GET names key " + std::to_string(key) + ", which " + decl_.Name() +
                                                   " does not have");
  auto order = KeyOrderOf(decl_, key);
  std::string sql = "SELECT " + SelectList(decl_) + " FROM " + table_ + " WHERE ";
  std::vector<SqlValue> vals;
  for (size_t i = 0; i < order.size(); ++i) {
    if (i) sql += " AND ";
    sql += OrderExpr(order[i]) + " = " + Arg(order[i], i + 1);
    vals.push_back(FieldValue(image, order[i].field));
  }
  // A unique key finds one row on its index, which holds no row id: an
  // order by the id as well would walk the table's primary key instead.
  if (k->duplicates) {
    sql += " ORDER BY ";
    for (const auto& p : order) sql += OrderExpr(p) + (p.ascending ? " ASC, " : " DESC, ");
    sql += "id";
  }
  sql += " LIMIT 1";
  // A watched read inside a write transaction reads the record that the
  // transaction is about to change: it holds the row until the transaction
  // ends, so no other station's write can come between it and the PUT.
  if (cur_.watchArmed && !readOnly_ && Conn::ForThread().InTransaction()) sql += " FOR UPDATE";
  std::vector<Param> params;
  for (const auto& v : vals) params.push_back({&v});
  Result r;
  int code = Run(sql, params, &r, "reading");
  if (code != ErrNone) return code;
  if (r.Rows() == 1) {
    LoadRow(r, 0, image);
    ClearError();
    return ErrNone;
  }
  return FailWith(ErrNoRecord, "", "No record of " + decl_.Name() + " has these values of key " + k->label);
}

int PgFile::GetAt(std::string_view position, RecordImage& image) {
  auto d = DecodePosition(position);
  if (!d) return FailWith(ErrBadParameter, "", "The record position \"" + std::string(position.substr(0, 80)) +
                                                   "\" is not a position of " + label_);
  // The row id alone decides; the order and values stored in the position play no part.
  SqlValue v = d->id;
  Result r;
  int code = Run("SELECT " + SelectList(decl_) + " FROM " + table_ + " WHERE id = $1", {{&v}}, &r, "reading");
  if (code != ErrNone) return code;
  if (r.Rows() == 1) {
    LoadRow(r, 0, image);
    ClearError();
    return ErrNone;
  }
  return FailWith(ErrNoRecord, "", "The record at this position is no longer in " + decl_.Name() +
                                       " (another station deleted it)");
}

// Encodes the current record for the given key's order, with no query; empty when there is no
// current record.
std::string PgFile::Position(int key) const {
  if (cur_.id == 0) return "";
  auto order = KeyOrderOf(decl_, key);
  std::vector<SqlValue> vals;
  for (const auto& p : order) vals.push_back(curValues_[p.field - 1]);
  return EncodePosition(OrderTag(order), cur_.id, vals);
}

template <class Body>
int PgFile::Guarded(bool mayFail, Body body) {
  if (TransactionGone()) return FailTransactionGone("writing to");
  Conn& c = Conn::ForThread();
  int code = c.Ready(label_, "writing to");
  if (code != ErrNone) return code;
  if (!c.InTransaction()) {
    code = c.LockTimeout(busyMs_, label_);
    return code != ErrNone ? code : body();
  }
  // Where the callers know no duplicate key can arise, a write that fails
  // all the same (a line held past the time-out, a deadlock) has ended
  // the server's transaction: it is rolled back now and reported so.
  if (!mayFail) {
    code = body();
    if (code != ErrNone && c.InTransaction() && c.raw() && PQtransactionStatus(c.raw()) == PQTRANS_INERROR) {
      std::string fileCode(FileErrorCodeNow()), text(FileErrorTextNow());
      c.Simple("ROLLBACK", label_, "rolling back the transaction on");
      if (c.InTransaction()) c.Ended(code);
      SetFileError(code, fileCode, text + "; the transaction was rolled back and nothing of it was saved");
    }
    return code;
  }
  code = c.Simple("SAVEPOINT rud_write", label_, "writing to");
  if (code != ErrNone) return code;
  code = body();
  if (code != ErrNone) {
    if (!c.InTransaction()) return code;  // the connection went, and the transaction with it
    int saved = code;
    std::string fileCode(FileErrorCodeNow()), text(FileErrorTextNow());
    c.Simple("ROLLBACK TO SAVEPOINT rud_write", label_, "writing to");
    SetFileError(saved, fileCode, text);
    return saved;
  }
  return c.Simple("RELEASE SAVEPOINT rud_write", label_, "writing to");
}

int PgFile::Write(RecordImage& image, bool insert, int numbered) {
  const WriteKind kind = insert ? WriteKind::Insert : WriteKind::Change;
  if (readOnly_) return RefuseReadOnly(decl_, kind);
  EndReads();
  const auto& layout = decl_.Layout();
  int n = layout.FieldCount();
  std::vector<SqlValue> vals;
  std::vector<Param> params;
  SqlValue id = cur_.id, ver = cur_.version;
  bool watch = !insert && cur_.watching;
  if (!insert) {
    params.push_back({&id});
    if (watch) params.push_back({&ver});
  }
  size_t first = params.size() + 1;
  vals.reserve(n + decl_.BlobCount());
  for (int i = 1; i <= n; ++i) {
    bool null = image.nulls && static_cast<int>(image.nulls->size()) >= i && (*image.nulls)[i - 1] == '1' &&
                !keyField_[i];
    vals.push_back(null ? SqlValue{} : FieldValue(image, i));
  }
  for (int b = 1; b <= decl_.BlobCount(); ++b) {
    bool have = image.blobs && static_cast<int>(image.blobs->size()) >= b;
    vals.push_back(have ? SqlValue{(*image.blobs)[b - 1]} : SqlValue{std::string()});
  }
  // The numbered field's value is the statement's own, not a parameter.
  const size_t number = insert && numbered > 0 ? static_cast<size_t>(numbered - 1) : vals.size();
  for (size_t i = 0; i < vals.size(); ++i) {
    if (i != number) params.push_back({&vals[i], static_cast<int>(i) >= n});
  }
  std::string sql;
  if (insert) {
    sql = "INSERT INTO " + table_ + "(ver";
    for (int i = 1; i <= n; ++i) sql += "," + FieldColumn(i);
    for (int b = 1; b <= decl_.BlobCount(); ++b) sql += "," + BlobColumn(b);
    sql += ") VALUES(1";
    for (size_t i = 0, p = first; i < vals.size(); ++i) sql += i == number ? std::string(",(SELECT v FROM n)") : "," + Num(p++);
    // A duplicate adds no row instead of failing the transaction.
    sql += ") ON CONFLICT DO NOTHING RETURNING id, ver";
    if (number < vals.size()) {
      // The number and the add in one round trip; the number tried comes
      // back also when the add was refused.
      sql = "WITH n AS (SELECT COALESCE((SELECT MAX(" + FieldColumn(numbered) + ") FROM " + table_ +
            "), 0) + 1 AS v), ins AS (" + sql + ") SELECT ins.id, ins.ver, n.v FROM n LEFT JOIN ins ON true";
    }
  } else {
    sql = "UPDATE " + table_ + " SET ver = ver + 1";
    for (int i = 1; i <= n; ++i) sql += "," + FieldColumn(i) + " = " + Num(first + i - 1);
    for (int b = 1; b <= decl_.BlobCount(); ++b) sql += "," + BlobColumn(b) + " = " + Num(first + n + b - 1);
    sql += watch ? " WHERE id = $1 AND ver = $2" : " WHERE id = $1";
    sql += " RETURNING id, ver";
  }
  // An update can duplicate a unique key only by changing its fields.
  bool uniqueChanged = false;
  for (int k = 1; k <= decl_.KeyCount() && !insert && !uniqueChanged; ++k) {
    if (decl_.Key(k)->duplicates) continue;
    for (const auto& part : decl_.Key(k)->components) {
      if (vals[part.field - 1] != curValues_[part.field - 1]) uniqueChanged = true;
    }
  }
  Result r;
  int code = Guarded(uniqueChanged, [&] {
    int rc = Run(sql, params, &r, insert ? "adding a record to" : "changing a record of");
    if (rc == ErrNone && number < vals.size() && r.Rows() == 1) {
      vals[number] = r.Value(0, 2);
      SqlToField(vals[number], image.record, *layout.Field(numbered));
      if (PQgetisnull(r.get(), 0, 0)) return static_cast<int>(ErrDuplicateKey);
    }
    if (rc == ErrNone && insert && r.Rows() == 0) return static_cast<int>(ErrDuplicateKey);
    if (rc == ErrNone && !insert && r.Rows() == 0) {
      return watch ? RefuseChangedSinceRead(decl_, kind) : RefuseGone(decl_, kind);
    }
    return rc;
  });
  if (code == ErrDuplicateKey) {
    return RefuseDuplicateKey(decl_, kind, "23505", [&](int key) {
      bool dup = false;
      return DuplicateExcept(key, image, insert ? 0 : cur_.id, &dup) == ErrNone && dup;
    });
  }
  if (code != ErrNone) return code;
  Conn::ForThread().Wrote(TableName(decl_));
  if (!insert && txn_ != 0) beforeTransaction_.try_emplace(cur_.id, Before{cur_.version, curValues_});
  cur_.id = r.Int(0, 0);
  cur_.version = r.Int(0, 1);
  for (int i = 0; i < n; ++i) curValues_[i] = std::move(vals[i]);
  ClearError();
  return ErrNone;
}

int PgFile::Add(RecordImage& image) {
  cur_.watching = false;
  return Write(image, true);
}

int PgFile::AddNumbered(RecordImage& image, int field) {
  if (!decl_.Layout().Field(field)) {
    return FailWith(ErrBadParameter, "", decl_.Name() + " has no field " + std::to_string(field));
  }
  cur_.watching = false;
  return Write(image, true, field);
}

int PgFile::Put(RecordImage& image) {
  if (cur_.id == 0) return RefuseUnread(decl_, WriteKind::Change);
  return Write(image, false);
}

int PgFile::Delete() {
  if (cur_.id == 0) return RefuseUnread(decl_, WriteKind::Delete);
  if (readOnly_) return RefuseReadOnly(decl_, WriteKind::Delete);
  EndReads();
  SqlValue id = cur_.id, ver = cur_.version;
  bool watch = cur_.watching;
  std::vector<Param> params{{&id}};
  if (watch) params.push_back({&ver});
  int code = Guarded(false, [&] {
    Result r;
    int rc = Run(watch ? "DELETE FROM " + table_ + " WHERE id = $1 AND ver = $2 RETURNING id"
                       : "DELETE FROM " + table_ + " WHERE id = $1 RETURNING id",
                 params, &r, "deleting from");
    if (rc != ErrNone) return rc;
    if (r.Rows() == 0) {
      return watch ? RefuseChangedSinceRead(decl_, WriteKind::Delete) : RefuseGone(decl_, WriteKind::Delete);
    }
    return static_cast<int>(ErrNone);
  });
  if (code != ErrNone) return code;
  Conn::ForThread().Wrote(TableName(decl_));
  cur_ = RecordPointer{};
  ClearError();
  return ErrNone;
}

int PgFile::Duplicate(int key, const RecordImage& image, bool* duplicate) {
  // The current record does not count as a duplicate of itself. With no current record the id is 0
  // and every row is compared.
  return DuplicateExcept(key, image, cur_.id, duplicate);
}

int PgFile::DuplicateExcept(int key, const RecordImage& image, int64_t except, bool* duplicate) {
  *duplicate = false;
  if (!decl_.Key(key)) return FailWith(ErrBadParameter, "", "DUPLICATE names a key that does not exist");
  auto order = KeyOrderOf(decl_, key);
  std::string sql = "SELECT 1 FROM " + table_ + " WHERE ";
  std::vector<SqlValue> vals;
  for (size_t i = 0; i < order.size(); ++i) {
    // Each part can end in AND because the test on the id always follows.
    sql += OrderExpr(order[i]) + " = " + Arg(order[i], i + 1) + " AND ";
    vals.push_back(FieldValue(image, order[i].field));
  }
  vals.push_back(except);
  sql += "id <> " + Num(order.size() + 1) + " LIMIT 1";
  std::vector<Param> params;
  for (const auto& v : vals) params.push_back({&v});
  Result r;
  int code = Run(sql, params, &r, "reading");
  if (code != ErrNone) return code;
  *duplicate = r.Rows() > 0;
  ClearError();
  return ErrNone;
}

int PgFile::Send(std::string_view command, std::string* reply) {
  DriverCommand c;
  const int code = ParseDriverCommand(command, &c);
  // Damaged records are SQLite's; the server has no such command.
  if (c.kind == DriverCommand::Kind::SkipDamaged || c.kind == DriverCommand::Kind::Skipped) {
    return UnknownDriverCommand(command);
  }
  if (code != ErrNone) return code;
  if (c.kind == DriverCommand::Kind::Recover) busyMs_ = c.seconds * 1000;
  if (reply) *reply = c.reply;
  ClearError();
  return ErrNone;
}

// A transaction takes no table lock: the server's row locks and the
// version a WATCH remembers already keep one station from losing
// another's change, and a transaction over several files is all or
// nothing, so stations saving different lines never wait for each other.
// LOGOUT's time-out is how long a write waits for a line another
// station's transaction holds; then it fails with 43, as on SQLite.
// Only a bulk load and a rebuild, which need the whole file, lock it.
int PgFile::Begin(int timeoutMs) {
  if (txn_ != 0) return FailWith(ErrBadParameter, "", decl_.Name() + " is already inside a transaction");
  EndReads();
  Conn& c = Conn::ForThread();
  int code = c.Ready(label_, "starting a transaction on");
  if (code != ErrNone) return code;
  // One round trip, and none for a further file of the same LOGOUT: the
  // time-out lasts as long as the transaction.
  bool starting = !c.InTransaction();
  int waitMs = std::max(1, timeoutMs);
  std::string sql = starting ? "BEGIN" : "";
  if (!readOnly_ && (starting || c.TransactionLockTimeout() != waitMs)) {
    if (!sql.empty()) sql += "; ";
    sql += "SET LOCAL lock_timeout = " + std::to_string(waitMs);
  }
  // The transaction's id tells later how it ended, should the answer to
  // its COMMIT be lost.
  if (starting) sql += "; SELECT pg_current_xact_id()::text";
  Result began;
  if (!sql.empty()) code = c.Simple(sql, label_, "starting a transaction on", &began);
  if (code == ErrNone && starting) c.Begin(began.Rows() == 1 ? began.Text(0, 0) : std::string());
  if (code == ErrNone && !readOnly_) c.SetTransactionLockTimeout(waitMs);
  if (code != ErrNone) {
    if (c.raw() && PQtransactionStatus(c.raw()) != PQTRANS_IDLE) {
      std::string fileCode(FileErrorCodeNow()), text(FileErrorTextNow());
      Result ignored;
      c.Simple("ROLLBACK", label_, "rolling back the transaction on", &ignored);
      if (c.InTransaction()) c.Ended(code);
      SetFileError(code, fileCode, text);
    }
    return code;
  }
  txn_ = c.TransactionId();
  ClearError();
  return ErrNone;
}

int PgFile::Commit() {
  if (txn_ == 0) return FailWith(ErrBadParameter, "", decl_.Name() + " is not inside a transaction");
  EndReads();
  Conn& c = Conn::ForThread();
  uint64_t mine = txn_;
  txn_ = 0;
  if (c.TransactionId() != mine) {
    int code = c.Outcome(mine);
    if (code == ErrNone) {
      beforeTransaction_.clear();
      ClearError();
      return ErrNone;
    }
    TransactionUndone();
    return FailWith(code, "rolled back", "Error committing the transaction on " + label_ +
                                             ": the transaction was rolled back and nothing of it was saved");
  }
  Result r;
  int code = c.Simple("COMMIT", label_, "committing the transaction on", &r);
  if (code != ErrNone && !c.raw()) code = c.CommitOutcome(label_);  // the connection went: committed or not?
  if (code == ErrNone && r.get() && std::strcmp(PQcmdStatus(r.get()), "COMMIT") != 0) {
    code = FailWith(ErrDriver, "rolled back", "Error committing the transaction on " + label_ +
                                                  ": the server rolled the transaction back; nothing of it was saved");
  }
  if (c.InTransaction()) c.Ended(code, true);
  if (code == ErrNone) {
    beforeTransaction_.clear();
    ClearError();
  } else {
    // Not committed, or not known to be: the record is taken as it was,
    // and the next try's WATCH expects its version before this one.
    TransactionUndone();
  }
  return code;
}

int PgFile::Rollback() {
  if (txn_ == 0) return FailWith(ErrBadParameter, "", decl_.Name() + " is not inside a transaction");
  EndReads();
  Conn& c = Conn::ForThread();
  uint64_t mine = txn_;
  txn_ = 0;
  TransactionUndone();
  if (c.TransactionId() != mine) {
    ClearError();
    return ErrNone;
  }
  int code = c.Simple("ROLLBACK", label_, "rolling back the transaction on");
  if (c.InTransaction()) c.Ended(ErrNone);
  if (code == ErrNone) ClearError();
  return code;
}

void PgFile::TransactionUndone() {
  if (auto b = beforeTransaction_.find(cur_.id); b != beforeTransaction_.end()) {
    cur_.version = b->second.version;
    curValues_ = std::move(b->second.values);
  }
  beforeTransaction_.clear();
}

// Makes an earlier record current again. Its values are read afresh, but the version stays that of
// the pointer, so a watched change still notices what others wrote since then.
void PgFile::RestoreCurrent(const RecordPointer& pointer) {
  cur_ = pointer;
  if (cur_.id == 0) return;
  SqlValue v = cur_.id;
  Result r;
  if (Run("SELECT " + SelectList(decl_) + " FROM " + table_ + " WHERE id = $1", {{&v}}, &r, "reading") == ErrNone &&
      r.Rows() == 1) {
    for (int i = 0; i < decl_.Layout().FieldCount(); ++i) curValues_[i] = r.Value(0, 2 + i);
  }
}

// COPY in its binary form: values travel as data, never as SQL text, and
// need no escaping.  A batch goes straight into the file; one that a
// unique key refuses goes instead into a temporary table of the
// connection's, numbered, and from there into the file by one INSERT that
// leaves out every row a unique key refuses (an earlier row of the batch
// or a record already in the file) and answers which those were: a batch
// costs two statements however many duplicates it holds, and each
// duplicate is still the record's own refusal.  Inside a transaction a
// batch refused otherwise is undone alone and added one by one, so each
// refusal is the record's own.
void PgFile::AddBatch(std::vector<RecordImage>& images, std::vector<int>* codes) {
  codes->clear();
  if (images.empty()) return;
  if (readOnly_) {
    codes->assign(images.size(), FailWith(ErrAccessDenied, "", decl_.Name() + " is open read-only; nothing was added"));
    return;
  }
  EndReads();
  cur_ = RecordPointer{};
  if (TransactionGone()) {
    codes->assign(images.size(), FailTransactionGone("adding records to"));
    return;
  }
  Conn& c = Conn::ForThread();
  int code = c.Ready(label_, "adding records to");
  if (code == ErrNone) code = c.LockTimeout(busyMs_, label_);
  if (code == ErrNone) code = PrepareBatchTable();
  if (code != ErrNone) {
    codes->assign(images.size(), code);
    return;
  }
  // The temporary rows go at the commit; a batch outside a transaction is
  // one of its own.
  bool own = !c.InTransaction();
  code = c.Simple(own ? "BEGIN; SAVEPOINT rud_batch" : "SAVEPOINT rud_batch", label_, "adding records to");
  if (code != ErrNone) {
    codes->assign(images.size(), code);
    return;
  }
  // Most batches hold no duplicate: first straight into the file, at
  // COPY's own pace; a unique key's refusal undoes that alone.
  std::string data = CopyHeader();
  for (const auto& image : images) AppendCopyRow(data, decl_, image);
  CopyTrailer(data);
  Result end, refused;
  bool copied = CopyRows(c, decl_, table_, data, &end, false);
  bool direct = copied;
  if (!copied && c.raw() && PQstatus(c.raw()) == CONNECTION_OK && end.get() &&
      PQresultErrorField(end.get(), PG_DIAG_SQLSTATE) != nullptr &&
      std::strcmp(PQresultErrorField(end.get(), PG_DIAG_SQLSTATE), "23505") == 0 &&
      c.Simple("ROLLBACK TO SAVEPOINT rud_batch", label_, "adding records to") == ErrNone) {
    data = CopyHeader();
    for (size_t i = 0; i < images.size(); ++i) {
      int64_t n = static_cast<int64_t>(i);
      AppendCopyRow(data, decl_, images[i], &n);
    }
    CopyTrailer(data);
    copied = CopyRows(c, decl_, batchTable_, data, &end, true);
  }
  if (copied && !direct) code = c.Run(batchInsert_, {}, &refused, label_, "adding records to");
  if (copied && code == ErrNone) {
    code = c.Simple(own ? "COMMIT" : "RELEASE SAVEPOINT rud_batch", label_, "adding records to");
    if (code != ErrNone) {
      codes->assign(images.size(), code);
      return;
    }
    c.Wrote(TableName(decl_));
    codes->assign(images.size(), ErrNone);
    for (int r = 0; r < refused.Rows(); ++r) {
      int64_t n = refused.Int(r, 0);
      if (n >= 0 && n < static_cast<int64_t>(images.size())) (*codes)[n] = ErrDuplicateKey;
    }
    if (refused.Rows() == 0) {
      ClearError();
      return;
    }
    const RecordImage& first = images[refused.Int(0, 0)];
    RefuseDuplicateKey(decl_, WriteKind::Insert, "23505", [&](int key) {
      bool dup = false;
      return DuplicateExcept(key, first, 0, &dup) == ErrNone && dup;
    });
    return;
  }
  if (!c.raw() || PQstatus(c.raw()) != CONNECTION_OK) {
    codes->assign(images.size(), copied ? code : c.Failed(end.get(), label_, "adding records to"));
    return;
  }
  c.Simple(own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT rud_batch; RELEASE SAVEPOINT rud_batch", label_,
           "adding records to");
  // One by one, so that each refusal is the record's own.
  DriverFile::AddBatch(images, codes);
}

// The connection's temporary table for batches of this file (its rows
// gone at every commit) and the INSERT that takes a batch from it.
int PgFile::PrepareBatchTable() {
  Conn& c = Conn::ForThread();
  if (batchGeneration_ == c.Generation() && !batchInsert_.empty()) return ErrNone;
  batchTable_ = c.Quote("rud_batch_" + TableName(decl_));
  // The file's columns but its row id, which the INSERT draws.
  int code = c.Simple("CREATE TEMPORARY TABLE IF NOT EXISTS " + batchTable_ + " (n bigint, LIKE " + table_ +
                          ") ON COMMIT DELETE ROWS; ALTER TABLE " + batchTable_ + " DROP COLUMN IF EXISTS id",
                      label_, "adding records to");
  if (code != ErrNone) return code;
  SqlValue name = table_;
  Result r;
  code = c.Run("SELECT pg_get_serial_sequence($1, 'id')", {{&name}}, &r, label_, "adding records to");
  if (code != ErrNone) return code;
  std::string sequence = r.Text(0, 0);
  char* literal = PQescapeLiteral(c.raw(), sequence.data(), sequence.size());
  std::string seq = literal ? literal : "''";
  PQfreemem(literal);
  std::string columns = CopyColumns(decl_);
  // Ids are drawn first, so the rows a key refused are those whose id did
  // not arrive; in the batch's order, so the first of two equal rows wins.
  batchInsert_ = "WITH b AS MATERIALIZED (SELECT n, nextval(" + seq + "::regclass) AS id, " + columns + " FROM " +
                 batchTable_ + " ORDER BY n), ins AS (INSERT INTO " + table_ + " (id, " + columns + ") SELECT id, " +
                 columns + " FROM b ORDER BY n ON CONFLICT DO NOTHING RETURNING id) SELECT n FROM b WHERE NOT EXISTS "
                 "(SELECT 1 FROM ins WHERE ins.id = b.id) ORDER BY n";
  batchGeneration_ = c.Generation();
  return ErrNone;
}

// Every station tells the others of the tables its commits changed
// (Conn::Wrote).
bool PgFile::ChangedElsewhere() {
  // Says whether other sessions changed this table since the last question. It is meant for
  // polling, so the thread's error state is put back after a quiet reconnection.
  Conn& c = Conn::ForThread();
  if ((!c.raw() || PQstatus(c.raw()) != CONNECTION_OK) && c.TransactionId() == 0) {
    // Lost while idle (a server restart): connect again now, quietly, so
    // the list shows what changed meanwhile; an open transaction waits for
    // its own report at the next operation.
    int code = ErrorCodeNow();
    std::string text(ErrorTextNow()), fileCode(FileErrorCodeNow()), fileText(FileErrorTextNow());
    c.Ready(label_, "connecting again for");
    if (!fileCode.empty() || !fileText.empty()) SetFileError(code, fileCode, fileText);
    else SetError(code, text);
  }
  // Asked before the generation is compared, so a waiting notification is used up even when the
  // reconnection alone would give true.
  bool changed = c.Changed(c.Schema() + "." + TableName(decl_));
  // A connection made again may have missed notifications meanwhile.
  if (c.raw() && c.Generation() != seenGeneration_) {
    // A seenGeneration_ of 0 marks the first question, which only notes the connection. A later
    // difference means a new connection, and the answer is true because changes may have gone
    // unseen.
    changed = changed || seenGeneration_ != 0;
    seenGeneration_ = c.Generation();
  }
  return changed;
}

// Cursors keep their place and fetch again from it at the next read.
void PgFile::EndReads() {
  for (auto* c : cursors_) c->Flush();
}

}  // namespace rt::pg
