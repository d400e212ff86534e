#include "runtime/storage/sqlite/sqlite_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "runtime/core/error_state.h"
#include "runtime/storage/driver_command.h"
#include "runtime/storage/keyset_cursor.h"
#include "runtime/storage/position.h"
#include "runtime/storage/sqlite/sqlite_check.h"
#include "runtime/storage/sqlite/sqlite_schema.h"
#include "runtime/storage/str_cat.h"
#include "runtime/storage/write_refusals.h"

namespace rt::sql {
namespace {

constexpr int kDefaultBusyMs = 5000;

// Interrupts a walking statement that is still looking for its first row
// after a few thousand virtual machine steps: it is stepping over a long
// run of equal entries (or of rows the condition refuses).
class WalkLimit {
 public:
  // A null `db` makes the object do nothing. `rows` is the caller's running count, read anew at
  // each check, so it must outlive this object.
  WalkLimit(sqlite3* db, const size_t* rows) : db_(db), rows_(rows) {
    // SQLite keeps the `this` pointer until Stop() clears the handler, which is why the class
    // cannot be copied.
    if (db_) sqlite3_progress_handler(db_, kStepsPerCheck, &WalkLimit::Check, this);
  }
  ~WalkLimit() { Stop(); }
  // Before anything else runs on the connection (the damage checks of a
  // failed read run long statements of their own).
  void Stop() {
    if (db_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    db_ = nullptr;
  }
  WalkLimit(const WalkLimit&) = delete;
  WalkLimit& operator=(const WalkLimit&) = delete;
  bool Hit() const { return hit_; }

 private:
  static constexpr int kStepsPerCheck = 100;
  static constexpr int kChecks = 20;
  static int Check(void* p) {
    auto* w = static_cast<WalkLimit*>(p);
    // Once a row has been found, the statement is left to run to its end.
    if (*w->rows_ > 0) return 0;
    // The 21st check interrupts, so a walk gets about 2100 steps (21 times 100) to find its first
    // row. A nonzero return makes the running step fail with SQLITE_INTERRUPT.
    w->hit_ = ++w->checks_ > kChecks;
    return w->hit_ ? 1 : 0;
  }
  sqlite3* db_;
  const size_t* rows_;
  int checks_ = 0;
  bool hit_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------
// The cursor

class SqliteCursor final : public KeysetCursor {
 public:
  SqliteCursor(SqliteFile* file, CursorSpec wanted)
      : KeysetCursor(file->decl(), std::move(wanted), file->label()), file_(file) {
    // A projection leaves out what it need not decode; the order's fields
    // and every key's are read all the same.
    if (!spec().fields.empty()) {
      int n = decl().Layout().FieldCount();
      auto unread = std::make_shared<std::vector<bool>>(n, true);
      for (int f : spec().fields) if (f >= 1 && f <= n) (*unread)[f - 1] = false;
      for (const auto& p : spec().order) (*unread)[p.field - 1] = false;
      for (int f = 1; f <= n; ++f) if (file_->KeyField(f)) (*unread)[f - 1] = false;
      if (std::find(unread->begin(), unread->end(), true) != unread->end()) unread_ = std::move(unread);
    }
    file_->Register(this);
  }
  SqliteCursor(const SqliteCursor& o) : KeysetCursor(o), file_(o.file_), unread_(o.unread_), walk_(o.walk_) {
    if (file_) file_->Register(this);
  }
  ~SqliteCursor() override {
    Flush();
    if (file_) file_->Unregister(this);
  }

  // The file closed under the cursor.
  void Detach() {
    Detached();
    prepared_.clear();
    file_ = nullptr;
  }

  std::unique_ptr<DriverCursor> Clone() const override { return std::make_unique<SqliteCursor>(*this); }

 private:
  // The conditions that, read one after the other, give the rows beyond
  // `b` in order.  The rows beyond a bound are ordered on its terms (the
  // bound's values, then the row id when it is beyond a row of an order
  // that allows duplicates): the last term compares strictly beyond a row
  // read and inclusively from a bound.
  //
  // Walking, they are one statement that seeks on the first term and
  // tests the rest as it goes:
  //     k >= ?1 AND (k > ?1 OR (k = ?1 AND id > ?2))
  // One statement is one read transaction and one seek, but it steps over
  // every entry equal to ?1 up to ?2, which at the end of a group of 25000
  // equal departments would cost milliseconds a page.  So a cursor walks
  // only until a walk is found to step over many entries (FetchBatch);
  // from then on it reads by levels, each fixing a prefix by equality and
  // comparing the term after it strictly, which the index seeks to
  // directly:
  //     k = ?1 AND id > ?2        then        k > ?1
  struct Level {
    std::string where;
  };
  std::vector<Level> Conditions(const Bound& b, int dir, bool walk) const {
    if (!b.set) return {Level{}};
    const FileDecl& d = decl();
    size_t m = b.vals.size();
    bool withId = b.hasId && !(uniqueOrder() && m == spec().order.size());
    size_t terms = m + (withId ? 1 : 0);
    auto term = [&](size_t i) {
      return i < m ? OrderExpr(d, spec().order[i]) : std::string("id");
    };
    auto compare = [&](size_t i, bool strict) {
      bool up = i == m ? dir > 0 : spec().order[i].ascending == (dir > 0);
      std::string op = up ? (strict ? " > ?" : " >= ?") : (strict ? " < ?" : " <= ?");
      return StrCat(term(i), op, std::to_string(i + 1));
    };
    auto equal = [&](size_t i) { return StrCat(term(i), " = ?", std::to_string(i + 1)); };
    bool lastStrict = b.hasId;
    if (terms == 1) return {Level{compare(0, lastStrict)}};
    if (walk) {
      std::string beyond = compare(terms - 1, lastStrict);
      for (size_t i = terms - 1; i-- > 0;) {
        beyond = StrCat("(", compare(i, true), " OR (", equal(i), " AND ", beyond, "))");
      }
      return {Level{StrCat(compare(0, false), " AND ", beyond)}};
    }
    std::vector<Level> out;
    for (size_t j = terms; j-- > 0;) {
      std::string c;
      for (size_t i = 0; i < j; ++i) c += equal(i) + " AND ";
      out.push_back({c + compare(j, j == terms - 1 ? lastStrict : true)});
    }
    return out;
  }

  // SelectList() with NULL in place of the fields the cursor does not read,
  // so every row keeps the same columns.
  std::string Columns() const {
    if (!unread_) return SelectList(decl());
    const FileDecl& d = decl();
    std::string s = "id,ver";
    for (int i = 1; i <= d.Layout().FieldCount(); ++i) s += (*unread_)[i - 1] ? ",NULL" : "," + FieldColumn(i);
    for (int b = 1; b <= d.BlobCount(); ++b) s += "," + BlobColumn(b);
    return s;
  }

  std::string OrderBy(int dir) const {
    std::string s;
    for (const auto& p : spec().order) {
      s += OrderExpr(decl(), p);
      s += (p.ascending == (dir > 0)) ? " ASC, " : " DESC, ";
    }
    s += dir > 0 ? "id ASC" : "id DESC";
    return s;
  }

 public:
  std::string Sql(const Level& level, int dir) const {
    std::string sql = "SELECT " + Columns() + " FROM records";
    if (key()) sql += " INDEXED BY " + IndexName(key());
    std::string where = level.where;
    if (!spec().condition.empty()) {
      // The caller's condition numbers its own parameters from ?100 up.
      std::string cond;
      int n = 100;
      for (char c : spec().condition) {
        if (c == '?') cond += "?" + std::to_string(n++);
        else cond += c;
      }
      where = where.empty() ? "(" + cond + ")" : where + " AND (" + cond + ")";
    }
    if (!where.empty()) sql += " WHERE " + where;
    sql += " ORDER BY " + OrderBy(dir);
    return sql;
  }

  bool ReadsByLevels() const { return !walk_; }

  // The statements this cursor runs, for EXPLAIN QUERY PLAN checks.
  std::vector<std::string> Statements(bool fromStart) const {
    std::vector<std::string> out;
    if (fromStart) {
      for (int dir : {+1, -1}) out.push_back(Sql(Level{}, dir));
    }
    Bound at{true, std::vector<SqlValue>(spec().order.size()), true, 0};
    for (int dir : {+1, -1}) {
      for (bool walk : {true, false}) {
        for (const auto& c : Conditions(at, dir, walk)) out.push_back(Sql(c, dir));
        for (size_t m = 1; m <= spec().order.size(); ++m) {
          Bound part{true, std::vector<SqlValue>(m), false, 0};
          for (const auto& c : Conditions(part, dir, walk)) out.push_back(Sql(c, dir));
        }
      }
    }
    return out;
  }

 private:
  // The statements that read beyond a bound of this shape, prepared once
  // for the cursor's life: a page costs no SQL text and no parsing.
  struct Plan {
    std::vector<Stmt> stmts;
    bool walks = false;  // one statement where levels would be several
  };
  const Plan* Prepared(const Bound& b, int dir, int* rc) {
    // Packs all that changes the SQL into one number: how many values, whether there is an id,
    // whether the bound is set, the direction and, below, walking. One value with an id, set,
    // forwards and walking gives 7, then 15, then 31.
    int shape = static_cast<int>(((b.vals.size() * 2 + (b.hasId ? 1 : 0)) * 2 + (b.set ? 1 : 0)) * 2) + (dir > 0);
    shape = shape * 2 + (walk_ ? 1 : 0);
    auto it = prepared_.find(shape);
    if (it != prepared_.end()) return &it->second;
    Plan plan;
    auto levels = Conditions(b, dir, walk_);
    // A walk is worth interrupting only if levels would read differently; where both are one
    // statement, the limit would stop it for nothing.
    plan.walks = walk_ && levels.size() == 1 && Conditions(b, dir, false).size() > 1;
    for (const Level& level : levels) {
      // If one statement fails to prepare, the plan is dropped whole and nothing is stored, so a
      // later read tries again.
      Stmt st(file_->db(), Sql(level, dir));
      if (!st.ok()) {
        *rc = st.prepareResult();
        return nullptr;
      }
      plan.stmts.push_back(std::move(st));
    }
    // The pointer stays good while other plans are added, since an unordered_map does not move its
    // elements.
    return &prepared_.emplace(shape, std::move(plan)).first->second;
  }

  void BindBound(sqlite3_stmt* s, const Bound& from) const {
    // A statement must be reset before new values can be bound, and clearing them keeps a value of
    // the last read from lingering.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    // Every level numbers the bound's values alike; those a level does
    // not use are simply not bound.
    int params = sqlite3_bind_parameter_count(s);
    // The count is the highest parameter number in the statement. The level "a > ?1" has one, so
    // with two values only the first is bound; binding number 2 would be an error.
    for (size_t i = 0; i < from.vals.size() && static_cast<int>(i) < params; ++i) {
      Bind(s, static_cast<int>(i + 1), from.vals[i]);
    }
    if (from.hasId && static_cast<int>(from.vals.size()) < params) {
      sqlite3_bind_int64(s, static_cast<int>(from.vals.size() + 1), from.id);
    }
  }

  // Reads up to `want` rows beyond `from`; the statement is let go at once,
  // so the log can always be checkpointed.
  int FetchBatch(Bound& from, int dir, int want, int* out) override {
    size_t got = 0;
    for (bool again = true; again;) {
      again = false;
      int prc = SQLITE_OK;
      const Plan* plan = Prepared(from, dir, &prc);
      if (!plan) return file_->Fail(prc, "reading");
      WalkLimit limit(plan->walks ? file_->db() : nullptr, &got);
      for (const Stmt& st : plan->stmts) {
        sqlite3_stmt* s = st.get();
        BindBound(s, from);
        for (size_t i = 0; i < spec().conditionArgs.size(); ++i) {
          Bind(s, static_cast<int>(100 + i), spec().conditionArgs[i]);
        }
        if (readColumns_.empty()) ReadColumnsOf(sqlite3_column_count(s));
        int rc = SQLITE_DONE;
        while (static_cast<int>(got) < want && (rc = sqlite3_step(s)) == SQLITE_ROW) {
          if (batch_.size() <= got) batch_.emplace_back();
          auto& row = batch_[got++];
          row.resize(columnCount_);
          for (int c : readColumns_) ColumnInto(s, c, row[c]);
        }
        limit.Stop();
        if (static_cast<int>(got) < want && rc != SQLITE_DONE) {
          sqlite3_reset(s);
          if (limit.Hit()) {
            // Many equal entries before the bound: this order reads by
            // levels from now on.
            walk_ = false;
            again = true;
            break;
          }
          if ((rc & 0xFF) == SQLITE_CORRUPT && file_->SkipsDamage()) {
            // Hand out what was read; the next fetch meets the damage first.
            if (got > 0) break;
            int skip = SkipDamaged(from, dir);
            if (skip == SQLITE_OK) {
              again = true;
              break;
            }
            if (skip != SQLITE_DONE) rc = skip;
          }
          return file_->Fail(rc, "reading");
        }
        sqlite3_reset(s);
        if (static_cast<int>(got) >= want) break;
      }
    }
    *out = static_cast<int>(got);
    return ErrNone;
  }

  int64_t LoadRow(int row, RecordImage& image, std::vector<SqlValue>& orderValues) override {
    auto& values = batch_[row];
    const int64_t id = std::get<int64_t>(values[0]);
    file_->LoadValues(values, image, unread_);  // takes the row's values
    for (size_t i = 0; i < spec().order.size(); ++i) orderValues[i] = file_->StoredValue(spec().order[i].field - 1);
    return id;
  }

  int ValuesOfRow(int64_t id, std::vector<SqlValue>* out, bool* found) override {
    int rc = SQLITE_OK;
    *found = file_->ValuesOf(id, spec().order, out, &rc);
    if (!*found && rc != SQLITE_OK && rc != SQLITE_DONE) return file_->Fail(rc, "positioning in");
    return ErrNone;
  }

  // The columns of a row worth reading: all but the NULLs that stand in
  // for fields the cursor leaves out.
  void ReadColumnsOf(int columns) {
    // Runs once per cursor, at its first fetch, since all its statements have the same columns.
    columnCount_ = columns;
    for (int c = 0; c < columns; ++c) {
      // Column 2 is field 1. Blob columns come after the last field, fail the range test and are
      // always read.
      int field = c - 1;  // columns are id, ver, then the fields from 1
      bool unread = unread_ && field >= 1 && field <= static_cast<int>(unread_->size()) && (*unread_)[field - 1];
      if (!unread) readColumns_.push_back(c);
    }
  }

  // The next entry of the order's index beyond `from`, read from the index
  // alone; when its record cannot be read, `from` moves beyond it and it
  // counts as skipped (SQLITE_OK).  Any other answer: the damage is not in
  // a record (or there is no index to step over it with).
  int SkipDamaged(Bound& from, int dir) {
    if (!key()) return SQLITE_CORRUPT;
    std::string cols = "id";
    for (const auto& p : spec().order) cols += "," + FieldColumn(p.field);
    for (const Level& level : Conditions(from, dir, false)) {
      std::string sql = "SELECT " + cols + " FROM records INDEXED BY " + IndexName(key());
      if (!level.where.empty()) sql += " WHERE " + level.where;
      sql += " ORDER BY " + OrderBy(dir) + " LIMIT 1";
      Stmt st(file_->db(), sql);
      if (!st.ok()) return st.prepareResult();
      BindBound(st.get(), from);
      int rc = sqlite3_step(st.get());
      if (rc == SQLITE_DONE) continue;
      if (rc != SQLITE_ROW) return rc;
      Bound beyond{true, {}, true, sqlite3_column_int64(st.get(), 0)};
      for (size_t i = 0; i < spec().order.size(); ++i) beyond.vals.push_back(Column(st.get(), static_cast<int>(i + 1)));
      if (file_->RowReadable(beyond.id)) return SQLITE_CORRUPT;
      file_->CountSkipped();
      from = std::move(beyond);
      return SQLITE_OK;
    }
    return SQLITE_DONE;
  }

  SqliteFile* file_;
  std::shared_ptr<const std::vector<bool>> unread_;  // null: every field is read
  std::vector<int> readColumns_;  // of the statements' columns (the same for all)
  int columnCount_ = 0;
  std::vector<std::vector<SqlValue>> batch_;  // rows read ahead (capacity kept)
  bool walk_ = true;  // read beyond a row in one statement (see Conditions)
  std::unordered_map<int, Plan> prepared_;
};

// A cursor of another driver gives an empty list.
std::vector<std::string> CursorStatements(const DriverCursor& c, bool fromStart) {
  auto* sc = dynamic_cast<const SqliteCursor*>(&c);
  return sc ? sc->Statements(fromStart) : std::vector<std::string>{};
}

bool CursorReadsByLevels(const DriverCursor& c) {
  auto* sc = dynamic_cast<const SqliteCursor*>(&c);
  return sc && sc->ReadsByLevels();
}

// ---------------------------------------------------------------------------
// The file

SqliteFile::SqliteFile(const FileDecl& decl, sqlite3* db, std::string path, bool readOnly, FileHandle lock)
    : decl_(decl), db_(db), path_(std::move(path)), readOnly_(readOnly), lock_(std::move(lock)),
      busyMs_(kDefaultBusyMs) {
  label_ = decl_.Name() + " (" + path_ + ")";
  byIdSql_ = "SELECT " + SelectList(decl_) + " FROM records WHERE id = ?1";
  WaitWhenBusy(db_, busyMs_);
  ChangedElsewhere();  // what is there now is what this file starts from
  int n = decl_.Layout().FieldCount();
  row_.resize(kFirstField + n + decl_.BlobCount());
  blankRecord_.assign(decl_.Layout().Size(), std::byte{0});
  for (int i = 1; i <= n; ++i) SqlToField(SqlValue{}, blankRecord_.data(), *decl_.Layout().Field(i));
  keyField_ = KeyFieldFlags(decl_);
}

SqliteFile::~SqliteFile() { Close(); }

int SqliteFile::Close() {
  if (!db_) return ErrNone;
  if (inTransaction_) Exec(db_, "ROLLBACK");
  inTransaction_ = false;
  for (auto* c : std::vector<SqliteCursor*>(cursors_)) c->Detach();
  cursors_.clear();
  cache_.clear();
  sqlite3_close_v2(db_);
  db_ = nullptr;
  lock_.Release();
  ClearError();
  return ErrNone;
}

void SqliteFile::Unregister(SqliteCursor* c) {
  cursors_.erase(std::remove(cursors_.begin(), cursors_.end(), c), cursors_.end());
}

int SqliteFile::Fail(int rc, std::string_view doing) const {
  if ((rc & 0xFF) != SQLITE_CORRUPT) return sql::Fail(rc, db_, label_, doing);
  // Copied now, because reading every record below would replace the connection's message.
  std::string detail = sqlite3_errmsg(db_);
  if (immutable_) {
    struct stat st;
    // Without locks, another station's writing looks like damage. A different size or modification
    // time since the open shows that this is the likelier cause.
    bool moved = ::stat(path_.c_str(), &st) != 0 || st.st_size != openedSize_ ||
                 static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec != openedMtimeNs_;
    if (moved) {
      return FailWith(ErrDriver, "changed under a read-only open",
                      "Error " + std::string(doing) + " " + label_ +
                          ": another station changed the file while this station, which may only read its folder, "
                          "had it open; close it and open it again (" + detail + ")");
    }
  }
  // The engine says "damaged" alike for a key and for the records; which
  // it is decides between a rebuild and a backup, so find out (once).
  if (!damageKnown_) {
    // Reads the whole table, so it can take long on a large file; the answer is kept for later
    // failures.
    int64_t count = 0;
    std::string problem;
    recordsDamaged_ = !ReadEveryRecord(db_, &count, &problem);
    damageKnown_ = true;
  }
  if (recordsDamaged_) {
    return FailWith(ErrDriver, "records damaged",
                    "Error " + std::string(doing) + " " + label_ +
                        ": some of its records are damaged and cannot be read; restore the file from a backup "
                        "(rud-erez export saves the records that can still be read) (" + detail + ")");
  }
  return FailWith(ErrInvalidKeyFile, "keys damaged",
                  "Error " + std::string(doing) + " " + label_ +
                      ": its keys are damaged, its records are whole; close it everywhere and rebuild the keys "
                      "(rud-erez rebuild) (" + detail + ")");
}

// The statement comes back reset and with the id bound. Whoever steps it must reset it again, or
// its read transaction stays open.
sqlite3_stmt* SqliteFile::ById(int64_t id, int* rc) {
  sqlite3_stmt* s = Cached(byIdSql_, rc);
  if (s) sqlite3_bind_int64(s, 1, id);
  return s;
}

// One statement per SQL text. Asking for the same text again resets the statement handed out
// before, so a caller must be done with it by then.
sqlite3_stmt* SqliteFile::Cached(const std::string& sql, int* rc) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    Stmt st(db_, sql);
    if (!st.ok()) {
      *rc = st.prepareResult();
      return nullptr;
    }
    it = cache_.emplace(sql, std::move(st)).first;
  }
  it->second.Reset();
  *rc = SQLITE_OK;
  return it->second.get();
}

std::unique_ptr<DriverCursor> SqliteFile::OpenCursor(CursorSpec wanted, int* code) {
  // The cursor looks up the order's fields without testing for null, so an unknown field number
  // has to be refused here.
  for (const auto& p : wanted.order) {
    if (!decl_.Layout().Field(p.field)) {
      *code = FailWith(ErrBadParameter, "", "An order names field " + std::to_string(p.field) +
                                                ", which " + decl_.Name() + " does not have");
      return nullptr;
    }
  }
  *code = ErrNone;
  ClearError();
  return std::make_unique<SqliteCursor>(this, std::move(wanted));
}

void SqliteFile::LoadRow(sqlite3_stmt* s, RecordImage& image) {
  const auto& layout = decl_.Layout();
  int n = layout.FieldCount();
  // One character per field, '1' for a stored null and '0' otherwise, as the record's bytes alone
  // cannot tell a null from a blank.
  if (image.nulls) image.nulls->assign(n, '0');
  for (int i = 0; i < n; ++i) {
    // Columns 0 and 1 are id and ver, so field i + 1 is column 2 + i.
    ColumnInto(s, 2 + i, row_[kFirstField + i]);
    const FieldDesc& f = *layout.Field(i + 1);
    SqlToField(row_[kFirstField + i], image.record, f);
    if (image.nulls && std::holds_alternative<std::monostate>(row_[kFirstField + i])) (*image.nulls)[i] = '1';
  }
  if (image.blobs) {
    image.blobs->resize(decl_.BlobCount());
    if (image.loadBlobs) {
      for (int b = 0; b < decl_.BlobCount(); ++b) {
        SqlValue v = Column(s, 2 + n + b);
        (*image.blobs)[b] = std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "";
      }
    }
  }
  cur_.id = sqlite3_column_int64(s, 0);
  cur_.version = sqlite3_column_int64(s, 1);
  // An armed watch covers the one record read next and is then used up; Write and Delete compare
  // versions while `watching` is set.
  cur_.watching = cur_.watchArmed;
  cur_.watchArmed = false;
  cur_.partial = false;
}

void SqliteFile::LoadValues(std::vector<SqlValue>& row, RecordImage& image,
                            const std::shared_ptr<const std::vector<bool>>& unread) {
  const auto& fields = decl_.Layout().Fields();
  int n = static_cast<int>(fields.size());
  row_.swap(row);  // the row read ahead gets this one's buffers to reuse
  char* nulls = nullptr;
  if (image.nulls) {
    image.nulls->assign(n, '0');
    nulls = image.nulls->data();
  }
  const std::vector<bool>* skip = unread.get();
  const SqlValue* values = row_.data() + kFirstField;
  for (int i = 0; i < n; ++i) {
    const FieldDesc& f = fields[i];
    if (skip && (*skip)[i]) {
      std::memcpy(image.record + f.offset, blankRecord_.data() + f.offset, f.size);
      continue;
    }
    SqlToFieldInRow(values[i], image.record, f);
    if (nulls && std::holds_alternative<std::monostate>(values[i])) nulls[i] = '1';
  }
  if (image.blobs) {
    image.blobs->resize(decl_.BlobCount());
    if (image.loadBlobs) {
      for (int b = 0; b < decl_.BlobCount(); ++b) {
        const SqlValue& v = row_[kFirstField + n + b];
        (*image.blobs)[b] = std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "";
      }
    }
  }
  cur_.id = std::get<int64_t>(row_[0]);
  cur_.version = std::get<int64_t>(row_[1]);
  cur_.watching = cur_.watchArmed;
  cur_.watchArmed = false;
  cur_.partial = unread != nullptr;
  if (unread_ != unread) unread_ = unread;  // the same set row after row: no count to move
}

// A field the program set after a partial read differs from blank; one
// still blank is taken from the stored row.  (A field deliberately set to
// blank keeps its stored value: the one case this cannot tell apart.)
int SqliteFile::CompleteRecord(RecordImage& image) {
  // Nothing was left out, or there is no current record to complete from.
  if (!cur_.partial || cur_.id == 0 || !unread_) {
    cur_.partial = false;
    return ErrNone;
  }
  int rc;
  sqlite3_stmt* s = ById(cur_.id, &rc);
  if (!s) return Fail(rc, "reading");
  rc = sqlite3_step(s);
  if (rc != SQLITE_ROW) {
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) return Fail(rc, "reading");
    cur_.partial = false;  // gone: the write that follows says so
    return ErrNone;
  }
  const auto& layout = decl_.Layout();
  for (int i = 0; i < layout.FieldCount(); ++i) {
    if (!(*unread_)[i]) continue;
    const FieldDesc& f = *layout.Field(i + 1);
    // Keeps the stored value even if the program has set the field, because `row_` stands for the
    // record as stored and is what Rollback brings back.
    row_[kFirstField + i] = Column(s, 2 + i);
    if (!std::equal(image.record + f.offset, image.record + f.offset + f.size, blankRecord_.data() + f.offset)) continue;
    SqlToField(row_[kFirstField + i], image.record, f);
    if (image.nulls && static_cast<int>(image.nulls->size()) > i) {
      (*image.nulls)[i] = std::holds_alternative<std::monostate>(row_[kFirstField + i]) ? '1' : '0';
    }
  }
  sqlite3_reset(s);
  cur_.partial = false;
  return ErrNone;
}

bool SqliteFile::ValuesOf(int64_t id, const std::vector<OrderPart>& order, std::vector<SqlValue>* out,
                          int* rc) {
  // False with SQLITE_DONE in `rc` means there is no such record; false with another code is a
  // failure. Reset() of the cursor depends on the difference.
  sqlite3_stmt* s = ById(id, rc);
  if (!s) return false;
  *rc = sqlite3_step(s);
  bool found = *rc == SQLITE_ROW;
  if (found) {
    // Field 1 is column 2, hence 1 + the field number.
    for (const auto& p : order) out->push_back(Column(s, 1 + p.field));
    *rc = SQLITE_OK;
  }
  sqlite3_reset(s);
  return found;
}

// Steps a statement that can give one row and loads it. `missing` is a function, so the text for
// "not found" is put together only when it is needed.
template <class Missing>
int SqliteFile::LoadFound(sqlite3_stmt* s, RecordImage& image, Missing missing) {
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) LoadRow(s, image);
  // LoadRow has copied the values by now; the reset comes before Fail, which may run statements of
  // its own.
  sqlite3_reset(s);
  if (rc == SQLITE_ROW) {
    ClearError();
    return ErrNone;
  }
  if (rc != SQLITE_DONE) return Fail(rc, "reading");
  return FailWith(ErrNoRecord, "", missing());
}

int SqliteFile::Get(int key, RecordImage& image) {
  const KeyDecl* k = decl_.Key(key);
  if (!k) return FailWith(ErrBadParameter, "", "GET names key " + std::to_string(key) + ", which " +
                                                   decl_.Name() + " does not have");
  auto order = KeyOrder(decl_, key);
  // The SQL text is built once per key and kept under the key's number.
  if (getSql_.size() <= static_cast<size_t>(key)) getSql_.resize(key + 1);
  std::string& sql = getSql_[key];
  if (sql.empty()) {
    sql = "SELECT " + SelectList(decl_) + " FROM records INDEXED BY " + IndexName(key) + " WHERE ";
    for (size_t i = 0; i < order.size(); ++i) {
      if (i) sql += " AND ";
      sql += StrCat(OrderExpr(decl_, order[i]), " = ?", std::to_string(i + 1));
    }
    sql += " ORDER BY ";
    for (const auto& p : order) sql += StrCat(OrderExpr(decl_, p), p.ascending ? " ASC, " : " DESC, ");
    // When several records share the values, the one with the lowest id is returned.
    sql += "id LIMIT 1";
  }
  int rc;
  sqlite3_stmt* s = Cached(sql, &rc);
  if (!s) return Fail(rc, "reading");
  for (size_t i = 0; i < order.size(); ++i) {
    Bind(s, static_cast<int>(i + 1), FieldToSql(image.record, *decl_.Layout().Field(order[i].field)));
  }
  return LoadFound(s, image, [&] { return "No record of " + decl_.Name() + " has these values of key " + k->label; });
}

// Uses only the id in the position, so one made under another order works as well.
int SqliteFile::GetAt(std::string_view position, RecordImage& image) {
  auto d = DecodePosition(position);
  if (!d) return FailWith(ErrBadParameter, "", "The record position \"" + std::string(position.substr(0, 80)) +
                                                   "\" is not a position of " + label_);
  int rc;
  sqlite3_stmt* s = ById(d->id, &rc);
  if (!s) return Fail(rc, "reading");
  return LoadFound(s, image, [&] {
    return "The record at this position is no longer in " + decl_.Name() + " (another station deleted it)";
  });
}

// Takes the values from `row_`, not from the program's record, so changes not yet written do not
// move the position.
std::string SqliteFile::Position(int key) const {
  if (cur_.id == 0) return "";
  auto order = KeyOrder(decl_, key);
  std::vector<SqlValue> vals;
  for (const auto& p : order) vals.push_back(row_[kFirstField + p.field - 1]);
  return EncodePosition(OrderTag(order), cur_.id, vals);
}

// `first` is the parameter number of field 1. With first 3, four fields take ?3 to ?6 and a blob
// ?7, which is how Write numbers them.
void SqliteFile::BindRecord(sqlite3_stmt* s, const RecordImage& image, int first) {
  const auto& layout = decl_.Layout();
  int n = layout.FieldCount();
  for (int i = 1; i <= n; ++i) {
    // A key's field is never stored as null: its value is taken from the record whatever the null
    // flag says.
    bool null = image.nulls && static_cast<int>(image.nulls->size()) >= i && (*image.nulls)[i - 1] == '1' &&
                !keyField_[i];
    if (null) {
      sqlite3_bind_null(s, first + i - 1);
    } else {
      Bind(s, first + i - 1, FieldToSql(image.record, *layout.Field(i)));
    }
  }
  for (int b = 1; b <= decl_.BlobCount(); ++b) {
    int idx = first + n + b - 1;
    if (image.blobs && static_cast<int>(image.blobs->size()) >= b) {
      const auto& v = (*image.blobs)[b - 1];
      sqlite3_bind_blob(s, idx, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    } else {
      // A blob the image does not hold is written as an empty one, not as null.
      sqlite3_bind_zeroblob(s, idx, 0);
    }
  }
}

int SqliteFile::Write(RecordImage& image, bool insert) {
  const WriteKind kind = insert ? WriteKind::Insert : WriteKind::Change;
  if (!cannotWrite_.empty()) return RefusedWrite("the record was not written");
  if (readOnly_) return RefuseReadOnly(decl_, kind);
  EndReads();
  if (cur_.partial) {
    int code = CompleteRecord(image);
    if (code != ErrNone) return code;
  }
  const auto& layout = decl_.Layout();
  int n = layout.FieldCount();
  std::string sql;
  if (insert) {
    sql = "INSERT INTO records(ver";
    for (int i = 1; i <= n; ++i) sql += "," + FieldColumn(i);
    for (int b = 1; b <= decl_.BlobCount(); ++b) sql += "," + BlobColumn(b);
    sql += ") VALUES(1";
    for (int i = 0; i < n + decl_.BlobCount(); ++i) sql += ",?" + std::to_string(i + 3);
    sql += ")";
  } else {
    sql = "UPDATE records SET ver = ver + 1";
    for (int i = 1; i <= n; ++i) sql += "," + FieldColumn(i) + " = ?" + std::to_string(i + 2);
    for (int b = 1; b <= decl_.BlobCount(); ++b) {
      sql += "," + BlobColumn(b) + " = ?" + std::to_string(n + b + 2);
    }
    sql += cur_.watching ? " WHERE id = ?1 AND ver = ?2" : " WHERE id = ?1";
    sql += " RETURNING ver";
  }
  int rc;
  sqlite3_stmt* s = Cached(sql, &rc);
  if (!s) return Fail(rc, "writing to");
  if (!insert) {
    sqlite3_bind_int64(s, 1, cur_.id);
    if (cur_.watching) sqlite3_bind_int64(s, 2, cur_.version);
  }
  BindRecord(s, image, 3);
  rc = sqlite3_step(s);
  int64_t newVersion = 1;
  bool updated = false;
  if (!insert && rc == SQLITE_ROW) {
    updated = true;
    newVersion = sqlite3_column_int64(s, 0);
    rc = sqlite3_step(s);
  }
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) {
    if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
      return RefuseDuplicateKey(decl_, kind, std::to_string(rc), [&](int key) {
        bool dup = false;
        return DuplicateExcept(key, image, insert ? 0 : cur_.id, &dup) == ErrNone && dup;
      });
    }
    return Fail(rc, insert ? "adding a record to" : "changing a record of");
  }
  if (insert) {
    cur_.id = sqlite3_last_insert_rowid(db_);
  } else if (!updated) {
    return cur_.watching ? RefuseChangedSinceRead(decl_, kind) : RefuseGone(decl_, kind);
  }
  if (inTransaction_ && !insert) beforeTransaction_.try_emplace(cur_.id, Before{cur_.version, row_});
  cur_.version = newVersion;
  for (int i = 1; i <= n; ++i) {
    bool null = image.nulls && static_cast<int>(image.nulls->size()) >= i && (*image.nulls)[i - 1] == '1' &&
                !keyField_[i];
    row_[kFirstField + i - 1] = null ? SqlValue{} : FieldToSql(image.record, *layout.Field(i));
  }
  ClearError();
  return ErrNone;
}

int SqliteFile::Add(RecordImage& image) {
  // A new record has no earlier version to compare with.
  cur_.watching = false;
  return Write(image, true);
}

// The highest number read from the key's index, then the add: inside a
// transaction no other station writes between the two (it holds the
// file's write lock), outside one a station that did makes the add a
// refused duplicate, which the caller numbers again.
int SqliteFile::AddNumbered(RecordImage& image, int field) {
  const FieldDesc* f = decl_.Layout().Field(field);
  if (!f) return FailWith(ErrBadParameter, "", decl_.Name() + " has no field " + std::to_string(field));
  if (!cannotWrite_.empty()) return RefusedWrite("the record was not written");
  if (readOnly_) return RefuseReadOnly(decl_, WriteKind::Insert);
  EndReads();
  int rc;
  sqlite3_stmt* s = Cached(StrCat("SELECT coalesce((SELECT max(", FieldColumn(field), ") FROM records), 0) + 1"), &rc);
  if (!s) return Fail(rc, "reading");
  rc = sqlite3_step(s);
  const int64_t next = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
  sqlite3_reset(s);
  if (rc != SQLITE_ROW) return Fail(rc, "reading");
  SqlToField(SqlValue{next}, image.record, *f);
  return Add(image);
}

int SqliteFile::Put(RecordImage& image) {
  if (cur_.id == 0) return RefuseUnread(decl_, WriteKind::Change);
  return Write(image, false);
}

int SqliteFile::Delete() {
  if (cur_.id == 0) return RefuseUnread(decl_, WriteKind::Delete);
  if (!cannotWrite_.empty()) return RefusedWrite("nothing was deleted");
  if (readOnly_) return RefuseReadOnly(decl_, WriteKind::Delete);
  EndReads();
  int rc;
  sqlite3_stmt* s = Cached(cur_.watching ? "DELETE FROM records WHERE id = ?1 AND ver = ?2"
                                         : "DELETE FROM records WHERE id = ?1",
                           &rc);
  if (!s) return Fail(rc, "deleting from");
  sqlite3_bind_int64(s, 1, cur_.id);
  if (cur_.watching) sqlite3_bind_int64(s, 2, cur_.version);
  rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) return Fail(rc, "deleting from");
  if (sqlite3_changes(db_) == 0) {
    return cur_.watching ? RefuseChangedSinceRead(decl_, WriteKind::Delete) : RefuseGone(decl_, WriteKind::Delete);
  }
  cur_ = RecordPointer{};
  ClearError();
  return ErrNone;
}

// Leaves out the current record, which would otherwise count as a duplicate of itself when it is
// changed.
int SqliteFile::Duplicate(int key, const RecordImage& image, bool* duplicate) {
  return DuplicateExcept(key, image, cur_.id, duplicate);
}

int SqliteFile::DuplicateExcept(int key, const RecordImage& image, int64_t except, bool* duplicate) {
  *duplicate = false;
  if (!decl_.Key(key)) return FailWith(ErrBadParameter, "", "DUPLICATE names a key that does not exist");
  auto order = KeyOrder(decl_, key);
  std::string sql = "SELECT 1 FROM records INDEXED BY " + IndexName(key) + " WHERE ";
  for (size_t i = 0; i < order.size(); ++i) {
    sql += OrderExpr(decl_, order[i]) + " = ?" + std::to_string(i + 1) + " AND ";
  }
  // The id takes the number after the values: two order parts use ?1 and ?2, the id ?3.
  sql += "id <> ?" + std::to_string(order.size() + 1) + " LIMIT 1";
  int rc;
  sqlite3_stmt* s = Cached(sql, &rc);
  if (!s) return Fail(rc, "reading");
  for (size_t i = 0; i < order.size(); ++i) {
    Bind(s, static_cast<int>(i + 1), FieldToSql(image.record, *decl_.Layout().Field(order[i].field)));
  }
  sqlite3_bind_int64(s, static_cast<int>(order.size() + 1), except);
  rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail(rc, "reading");
  *duplicate = rc == SQLITE_ROW;
  ClearError();
  return ErrNone;
}

int SqliteFile::Send(std::string_view command, std::string* reply) {
  DriverCommand c;
  if (int code = ParseDriverCommand(command, &c); code != ErrNone) return code;
  switch (c.kind) {
    case DriverCommand::Kind::Recover:
      busyMs_ = c.seconds * 1000;
      WaitWhenBusy(db_, busyMs_);
      break;
    case DriverCommand::Kind::QuickScan:
      // A quick scan reads many rows in a row: give it a larger page cache.
      Exec(db_, c.on ? "PRAGMA cache_size = -65536" : "PRAGMA cache_size = -16384");
      break;
    case DriverCommand::Kind::SkipDamaged:
      skipDamaged_ = c.on;
      skipped_ = 0;
      break;
    case DriverCommand::Kind::Skipped: c.reply = std::to_string(skipped_); break;
  }
  if (reply) *reply = c.reply;
  ClearError();
  return ErrNone;
}

int SqliteFile::Begin(int timeoutMs) {
  if (inTransaction_) return FailWith(ErrBadParameter, "", decl_.Name() + " is already inside a transaction");
  EndReads();
  WaitWhenBusy(db_, timeoutMs);
  int rc = Exec(db_, readOnly_ ? "BEGIN" : "BEGIN IMMEDIATE");
  WaitWhenBusy(db_, busyMs_);
  if (rc != SQLITE_OK) return Fail(rc, "starting a transaction on");
  inTransaction_ = true;
  beforeTransaction_.clear();
  ClearError();
  return ErrNone;
}

int SqliteFile::Commit() {
  if (!inTransaction_) return FailWith(ErrBadParameter, "", decl_.Name() + " is not inside a transaction");
  EndReads();
  int rc = Exec(db_, "COMMIT");
  // A failed commit leaves `inTransaction_` set, so the caller can try again or roll back.
  if (rc != SQLITE_OK) return Fail(rc, "committing the transaction on");
  inTransaction_ = false;
  ClearError();
  return ErrNone;
}

int SqliteFile::Rollback() {
  if (!inTransaction_) return FailWith(ErrBadParameter, "", decl_.Name() + " is not inside a transaction");
  EndReads();
  int rc = Exec(db_, "ROLLBACK");
  inTransaction_ = false;
  // Only the current record's state is kept in memory, so only that one is put back. Without it, a
  // watched write would compare with a version the rollback has undone.
  if (auto b = beforeTransaction_.find(cur_.id); b != beforeTransaction_.end()) {
    cur_.version = b->second.version;
    row_ = std::move(b->second.row);
  }
  beforeTransaction_.clear();
  if (rc != SQLITE_OK) return Fail(rc, "rolling back the transaction on");
  ClearError();
  return ErrNone;
}

void SqliteFile::RestoreCurrent(const RecordPointer& pointer) {
  cur_ = pointer;
  if (cur_.id == 0) return;
  int rc = SQLITE_OK;
  sqlite3_stmt* s = ById(cur_.id, &rc);
  if (!s) return;
  if (sqlite3_step(s) == SQLITE_ROW) {
    // The pointer carries no field values, so they are read again for Position(). The version
    // stays the pointer's own, so a watched write still notices a change made in between.
    for (int i = 0; i < decl_.Layout().FieldCount(); ++i) row_[kFirstField + i] = Column(s, 2 + i);
  }
  sqlite3_reset(s);
}

// As the engine reports a write on a full disk, so the message shows why.
int SqliteFile::RefusedWrite(std::string_view what) const {
  return FailWith(ErrDriver, std::string(sqlite3_errstr(SQLITE_FULL)) + " (" + std::to_string(SQLITE_FULL) + ")",
                  cannotWrite_ + "; " + std::string(what));
}

// Notes the size and modification time that Fail() later compares; called right after the open,
// when they describe the file as it was opened.
void SqliteFile::MarkImmutable() {
  immutable_ = true;
  struct stat st;
  if (::stat(path_.c_str(), &st) == 0) {
    openedSize_ = st.st_size;
    openedMtimeNs_ = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }
}

// Looks a row up by its id, not through a key. A row that does not exist counts as unreadable as
// well.
bool SqliteFile::RowReadable(int64_t id) {
  int rc = SQLITE_OK;
  sqlite3_stmt* s = ById(id, &rc);
  if (!s) return false;
  rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(s); ++c) sqlite3_column_bytes(s, c);
  }
  sqlite3_reset(s);
  return rc == SQLITE_ROW;
}

// SQLite's data_version moves when another connection commits to the
// database, never for this connection's own writes.
bool SqliteFile::ChangedElsewhere() {
  if (!db_) return false;
  CatchUpLog();
  int rc;
  sqlite3_stmt* s = Cached("PRAGMA data_version", &rc);
  if (!s) return false;
  int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : dataVersion_;
  sqlite3_reset(s);
  bool changed = dataVersion_ >= 0 && v != dataVersion_;
  dataVersion_ = v;
  return changed;
}

// A long reader kept checkpoints from passing its snapshot and the log grew
// meanwhile.  Once it lets go, the next commit's checkpoint catches up and
// the log starts over cut back to kLogSizeLimit; a station that only waits
// idle does the same here, without waiting for any reader still there.
void SqliteFile::CatchUpLog() {
  if (readOnly_ || immutable_ || inTransaction_ || !cannotWrite_.empty()) return;
  struct stat st;
  if (::stat((path_ + "-wal").c_str(), &st) != 0 || st.st_size <= kLogSizeLimit) return;
  WaitWhenBusy(db_, 0);
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  WaitWhenBusy(db_, busyMs_);
}

// The cursors keep their places and lose only the rows read ahead, so their next read goes to the
// database again.
void SqliteFile::EndReads() {
  for (auto* c : cursors_) c->Flush();
}

}  // namespace rt::sql
