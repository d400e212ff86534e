// The keyset cursor both keyed-file drivers build on: the bookkeeping of a
// read that continues after the last order values and row id it saw
// (never by an offset), the same on SQLite and on the server.  The core
// keeps the bounds a read starts from (SET, SET at values, RESET to a
// position), the read-ahead batch and how it grows, the last row read and
// its position, and the view's row test; a driver gives only the
// statements that read a batch beyond a bound and the decoding of a row.
//
//   class MyCursor final : public KeysetCursor {
//     int FetchBatch(Bound& from, int dir, int want, int* got) override;  // up to `want` rows beyond `from`
//     int64_t LoadRow(int row, RecordImage& image, std::vector<SqlValue>& orderValues) override;
//     int ValuesOfRow(int64_t id, std::vector<SqlValue>* out, bool* found) override;   // RESET by row id
//   };
//
// A cursor belongs to the thread of its file (driver.h); it holds no
// statement and no read snapshot between calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/driver.h"

namespace rt {

class KeysetCursor : public DriverCursor {
 public:
  int SetStart() override;
  int SetFrom(const RecordImage& image, int components) override;
  int Reset(std::string_view position) override;
  int Next(RecordImage& image) override { return Read(image, +1); }
  int Previous(RecordImage& image) override { return Read(image, -1); }
  std::string Position() const override;
  void Flush() override;
  void SetReadAhead(int rows) override;

  // Where a read starts: the rows beyond the first vals.size() order
  // values, and among rows equal to them, beyond `id` when hasId (from a
  // row read); unset, from the start (NEXT) or the end (PREVIOUS).
  struct Bound {
    bool set = false;
    std::vector<SqlValue> vals;
    bool hasId = false;
    int64_t id = 0;
  };

 protected:
  static constexpr int kFirstBatch = 8;
  static constexpr int kMaxBatch = 64;

  // `label` names the file in messages.
  KeysetCursor(const FileDecl& decl, CursorSpec spec, std::string label);
  // A copy reads from where the original stands, with nothing read ahead.
  KeysetCursor(const KeysetCursor& o);
  KeysetCursor& operator=(const KeysetCursor&) = delete;

  // Reads up to `want` rows beyond `from` in direction `dir` (+1 NEXT,
  // -1 PREVIOUS) into the driver's batch and says how many in `got`.  It
  // may move `from` (past rows it steps over).  A runtime error code.
  virtual int FetchBatch(Bound& from, int dir, int want, int* got) = 0;
  // Row `row` of the batch (0 first; they come in turn) into `image`,
  // which the file makes its current row; answers its row id and leaves
  // its order values in `orderValues`.
  virtual int64_t LoadRow(int row, RecordImage& image, std::vector<SqlValue>& orderValues) = 0;
  // The order values of row `id` (a position of another order, or made
  // before the row's values changed); `found` false when there is no such
  // row.  A runtime error code for a failed read.
  virtual int ValuesOfRow(int64_t id, std::vector<SqlValue>* out, bool* found) = 0;
  // Lets go of the rows read ahead.
  virtual void DropBatch() {}

  // The file closed under the cursor: every call fails from now on.
  void Detached();

  const FileDecl& decl() const { return decl_; }
  const CursorSpec& spec() const { return spec_; }
  int key() const { return key_; }                   // the key whose index walks the order, or 0
  bool uniqueOrder() const { return uniqueOrder_; }  // no two rows tie: the order is a unique key's parts

 private:
  static int NotOpen();
  int Fetch(int dir);
  void DropRows();
  int Read(RecordImage& image, int dir);

  const FileDecl& decl_;
  CursorSpec spec_;
  std::string label_;
  std::string tag_;  // the order, as positions name it
  int key_ = 0;
  bool uniqueOrder_ = false;
  bool attached_ = true;
  Bound next_, prev_;
  bool fromLast_ = false;  // next_ and prev_ are "beyond the last row read"
  int64_t lastId_ = 0;
  std::vector<SqlValue> lastVals_;
  int batchCount_ = 0, batchPos_ = 0;
  int batchDir_ = 0;
  int batchSize_ = kFirstBatch;
  int firstBatch_ = kFirstBatch;
};

}  // namespace rt
