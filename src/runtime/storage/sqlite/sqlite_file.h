// An open file of the keyed-file driver, and its cursors.
//
// Navigation is by keyset (keyset_cursor.h keeps the bookkeeping): a cursor
// remembers the order values and row id of the last row it read and
// continues from them, never with OFFSET, so a page costs the same anywhere
// in the file.  A step is one statement that
// seeks on the first order part and tests the rest as it goes
// (k >= ?1 AND (k > ?1 OR (k = ?1 AND id > ?2))); an order whose values
// come in long runs of duplicates, where that would step over the run,
// reads by levels instead: one statement per order part that the index can
// seek on, first the rest of the current value's duplicates
// (k = ?1 AND id > ?2), then the values after it (k > ?1).  A cursor reads
// a few rows ahead and releases its statement at once; writes and
// transactions drop what it read ahead, and the next read seeks again from
// the remembered values.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/storage/driver.h"
#include "runtime/storage/sqlite/sqlite_db.h"
#include "runtime/storage/sqlite/sqlite_handles.h"

namespace rt::sql {

class SqliteCursor;

class SqliteFile final : public DriverFile {
 public:
  SqliteFile(const FileDecl& decl, sqlite3* db, std::string path, bool readOnly, FileHandle lock);
  ~SqliteFile() override;

  int Close() override;
  bool ReadOnly() const override { return readOnly_; }
  std::unique_ptr<DriverCursor> OpenCursor(CursorSpec wanted, int* code) override;
  int Get(int key, RecordImage& image) override;
  int GetAt(std::string_view position, RecordImage& image) override;
  std::string Position(int key) const override;
  int Add(RecordImage& image) override;
  bool NumbersOnAdd() const override { return true; }
  int AddNumbered(RecordImage& image, int field) override;
  int Put(RecordImage& image) override;
  int Delete() override;
  int Duplicate(int key, const RecordImage& image, bool* duplicate) override;
  int Send(std::string_view command, std::string* reply) override;
  int Begin(int timeoutMs) override;
  int Commit() override;
  int Rollback() override;
  RecordPointer& Current() override { return cur_; }
  void RestoreCurrent(const RecordPointer& pointer) override;
  void EndReads() override;
  bool ChangedElsewhere() override;

  // For cursors.
  const FileDecl& decl() const { return decl_; }
  sqlite3* db() const { return db_; }
  const std::string& label() const { return label_; }
  // Copies a row of SelectList() into the image; it becomes current.
  void LoadRow(sqlite3_stmt* s, RecordImage& image);
  // The same from a row read ahead (columns as SelectList()); the row is
  // taken, not copied, and gets the file's previous row in exchange.  `unread` (when not null) marks the
  // fields the cursor did not read: they are left blank and the record is
  // partial until CompleteRecord.
  void LoadValues(std::vector<SqlValue>& row, RecordImage& image,
                  const std::shared_ptr<const std::vector<bool>>& unread);
  int CompleteRecord(RecordImage& image) override;
  bool KeyField(int field) const { return keyField_[field]; }
  // Field i (from 0) of the current row as stored.
  const SqlValue& StoredValue(int i) const { return row_[kFirstField + i]; }
  // A statement kept for the life of the file; reset before it is handed out.
  sqlite3_stmt* Cached(const std::string& sql, int* rc);
  // The cached statement reading the whole row `id` (SelectList()), bound.
  sqlite3_stmt* ById(int64_t id, int* rc);
  int Fail(int rc, std::string_view doing) const;
  void Register(SqliteCursor* c) { cursors_.push_back(c); }
  void Unregister(SqliteCursor* c);
  // SEND "SKIPDAMAGED=on": reads in a key's order step over records that
  // cannot be read (their index entries still can), and count them
  // (SEND "SKIPPED" answers how many since it was switched on).
  bool SkipsDamage() const { return skipDamaged_; }
  // Opened as the file lay on disk (a folder this station may only read):
  // remembers how it lay, so that a change by a station that may write
  // is not taken for damage.
  void MarkImmutable();
  // Opened to write but read as it lies on disk (a full disk): every write
  // fails with `why`.
  void RefuseWrites(std::string why) { cannotWrite_ = std::move(why); }
  int RefusedWrite(std::string_view what) const;
  void CountSkipped() { ++skipped_; }
  bool RowReadable(int64_t id);
  // The order values of the row with `id`; false when there is none.
  bool ValuesOf(int64_t id, const std::vector<OrderPart>& order, std::vector<SqlValue>* out, int* rc);

 private:
  int Write(RecordImage& image, bool insert);
  // Steps the bound statement `s`: its row is loaded and current, or the
  // read fails with ErrNoRecord and the text missing() makes.
  template <class Missing>
  int LoadFound(sqlite3_stmt* s, RecordImage& image, Missing missing);
  void BindRecord(sqlite3_stmt* s, const RecordImage& image, int first);
  int DuplicateExcept(int key, const RecordImage& image, int64_t except, bool* duplicate);
  void CatchUpLog();

  const FileDecl& decl_;
  sqlite3* db_;
  std::string path_, label_;
  bool readOnly_;
  FileHandle lock_;  // the station's lock; released only after db_ is closed
  int busyMs_;
  bool inTransaction_ = false;
  // The version and stored values each record changed in the transaction
  // had before it, so that a rollback leaves WATCH comparing against what
  // is stored again (a save retried after a failed commit is no conflict).
  struct Before {
    int64_t version;
    std::vector<SqlValue> row;
  };
  std::unordered_map<int64_t, Before> beforeTransaction_;
  std::unordered_map<std::string, Stmt> cache_;
  std::vector<std::string> getSql_;  // GET's statement per key, made once
  std::string byIdSql_;              // ById's, made once
  std::vector<SqliteCursor*> cursors_;
  RecordPointer cur_;
  // The current row as stored, in the columns of SelectList(): id,
  // version, the fields from kFirstField on, then the blobs.
  static constexpr int kFirstField = 2;
  std::vector<SqlValue> row_;
  std::vector<bool> keyField_;       // field i belongs to some key (never stored NULL)
  // The fields the last (partial) read left blank, field i at i - 1.
  std::shared_ptr<const std::vector<bool>> unread_;
  std::vector<std::byte> blankRecord_;  // every field blank
  int64_t dataVersion_ = -1;         // PRAGMA data_version last seen
  bool skipDamaged_ = false;
  bool immutable_ = false;
  std::string cannotWrite_;  // set by RefuseWrites
  long long openedSize_ = -1, openedMtimeNs_ = -1;
  int64_t skipped_ = 0;
  mutable bool damageKnown_ = false;  // a read found damage and it was looked into
  mutable bool recordsDamaged_ = false;
};

}  // namespace rt::sql

namespace rt::sql {
// The statements a cursor of the keyed-file driver runs (each shape of its
// keyset condition, both directions), for EXPLAIN QUERY PLAN checks; with
// fromStart, first the two that read from either end of the order.
std::vector<std::string> CursorStatements(const DriverCursor& c, bool fromStart = false);
// Whether the cursor has met a long run of equal values and reads by levels.
bool CursorReadsByLevels(const DriverCursor& c);
}  // namespace rt::sql
