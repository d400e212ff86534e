// An open file of the PostgreSQL driver, and its cursors.  They behave as
// the SQLite driver's (sqlite_file.h): keyset reads in batches that hold
// nothing between calls, WATCH by version, the same error codes and texts.
// Where every part of an order runs one way, a read continues with one row
// comparison, (lower(f7), id) > (lower($1), $2), which the server seeks to
// on the key's index in one round trip; other orders use the SQLite
// driver's statement per key level.
// Every statement runs on the calling thread's connection (pg_conn.h).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/storage/driver.h"
#include "runtime/storage/postgres/pg_conn.h"

namespace rt::pg {

class PgCursor;

class PgFile final : public DriverFile {
 public:
  PgFile(const FileDecl& decl, std::string table, std::string label, bool readOnly, int mode);
  ~PgFile() override;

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
  void AddBatch(std::vector<RecordImage>& images, std::vector<int>* codes) override;

  // For cursors.
  const FileDecl& decl() const { return decl_; }
  const std::string& table() const { return table_; }
  const std::string& label() const { return label_; }
  int Run(const std::string& sql, const std::vector<Param>& params, Result* r, std::string_view doing);
  // Copies row `row` of a SelectList() result into the image; it becomes current.
  void LoadRow(const Result& r, int row, RecordImage& image);
  const std::vector<SqlValue>& CurrentValues() const { return curValues_; }
  void Register(PgCursor* c) { cursors_.push_back(c); }
  void Unregister(PgCursor* c);
  bool ValuesOf(int64_t id, const std::vector<OrderPart>& order, std::vector<SqlValue>* out, int* code);

 private:
  // `numbered` (an insert's): the field that gets the next number.
  int Write(RecordImage& image, bool insert, int numbered = 0);
  bool TransactionGone() const;
  int FailTransactionGone(std::string_view doing);
  // Runs a write; inside a transaction one that may fail (`mayFail`) is
  // undone alone when it does, as SQLite undoes a failed statement, and the
  // transaction goes on.
  template <class Body>
  int Guarded(bool mayFail, Body body);
  int DuplicateExcept(int key, const RecordImage& image, int64_t except, bool* duplicate);
  int PrepareBatchTable();
  SqlValue FieldValue(const RecordImage& image, int field) const;

  const FileDecl& decl_;
  std::string table_;  // quoted
  std::string label_;
  bool readOnly_;
  int mode_;
  bool open_ = true;
  int busyMs_;
  uint64_t txn_ = 0;  // the connection's transaction this file joined
  uint64_t lockedOn_;  // the connection generation holding the sharing lock
  uint64_t seenGeneration_ = 0;  // the connection generation ChangedElsewhere last saw
  std::vector<PgCursor*> cursors_;
  RecordPointer cur_;
  std::vector<SqlValue> curValues_;
  std::vector<bool> keyField_;
  std::string batchTable_, batchInsert_;  // AddBatch's, for connection generation batchGeneration_
  uint64_t batchGeneration_ = 0;
  // The version and values of each record this file's transaction changed,
  // as they were before it: a transaction that does not commit leaves the
  // record so, and a WATCH kept over it must expect that version again.
  struct Before {
    int64_t version;
    std::vector<SqlValue> values;
  };
  std::unordered_map<int64_t, Before> beforeTransaction_;
  void TransactionUndone();
};

// The statements a cursor runs (each shape of its keyset condition, both
// directions) with as many parameters as each takes, for EXPLAIN checks.
struct CursorStatement {
  std::string sql;
  int params = 0;   // in all
  int values = 0;   // of them first the bound's order values
  bool id = false;  // then the row id; then the condition's own
};
std::vector<CursorStatement> CursorStatements(const DriverCursor& c);

// A bulk load into the empty (or new) table of `decl` (pg_bulk.cpp).
int StartBulkLoad(const FileDecl& decl, const std::string& label, std::unique_ptr<DriverBulkLoad>* out);

// Takes or drops the sharing lock of `table` on the thread's connection.
int LockSharing(const std::string& table, const std::string& label, int mode, bool take);

}  // namespace rt::pg
