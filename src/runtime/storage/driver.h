// The seam between the generic file layer (rt::File, rt::View) and the
// drivers that store files.  A driver opens a declared file; an open file
// reads and writes record images and hands out cursors that walk it in an
// order.  Every operation returns a runtime error code and, on failure,
// leaves the reason in the thread's error state (error_state.h).
//
// Threads: one Driver serves every thread and keeps no state of a file;
// a DriverFile and its cursors belong to the thread whose file instance
// opened them (FileDecl::Instance) and are used by that thread alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/storage/file_decl.h"
#include "runtime/storage/sql_value.h"

namespace rt {

// Open modes (OPEN's second argument): the access in the low two bits, the
// sharing in the high four; a mode is one of each, or'ed.
inline constexpr int OpenReadOnly = 0x00;
inline constexpr int OpenReadWrite = 0x02;
inline constexpr int DenyAll = 0x10;
inline constexpr int DenyWrite = 0x20;
inline constexpr int DenyNone = 0x40;
inline constexpr int OpenAccessMask = 0x03;
inline constexpr int OpenSharingMask = 0xF0;
// A file a bulk load or a key rebuild has to itself.
inline constexpr int OpenExclusive = OpenReadWrite | DenyAll;
// Or'ed into a mode after Create failed for want of room (its file error
// code then is kDiskFullCode): a file still missing opens as an empty one
// that refuses every write, saying the disk is full, as a file on a full
// disk reads as it lies there.  A driver without files of its own on a
// disk never sees it.
inline constexpr int OpenEmptyWhenFull = 0x100;
inline constexpr std::string_view kDiskFullCode = "disk full";

inline bool OpenWrites(int mode) { return (mode & OpenAccessMask) != OpenReadOnly; }
// Deny-all and deny-write opens exclude other opens; the others share.
inline bool OpenExcludesOthers(int mode) {
  const int share = mode & OpenSharingMask;
  return share == DenyAll || share == DenyWrite;
}

// The instance's record buffer, blob contents and null flags, as a driver
// reads and writes them.
struct RecordImage {
  std::byte* record = nullptr;
  std::vector<std::string>* blobs = nullptr;  // one entry per declared blob
  std::string* nulls = nullptr;               // one '0' or '1' per field
  bool loadBlobs = true;                      // false after NOMEMO
};

// One component of an order: a field, its direction, and whether text
// compares case-insensitively.
struct OrderPart {
  int field = 0;
  bool ascending = true;
  bool noCase = false;
};

// What a cursor walks: an order (the row id breaks ties and ends every
// order), an optional SQL condition with its bound values, and an optional
// test run on each row after it is in the record buffer.
struct CursorSpec {
  std::vector<OrderPart> order;
  std::string condition;               // over columns f1..fn; "" for none
  std::vector<SqlValue> conditionArgs;  // bound to ?1.. of `condition`
  std::function<bool()> accept;        // null: every row
  bool byView = false;
  // The fields a read must bring into the buffer (a view's projection);
  // empty: all.  A driver may read more; the order's fields and every
  // key's are always read, so positions and DUPLICATE stay right.
  std::vector<int> fields;
};

class DriverCursor {
 public:
  virtual ~DriverCursor() = default;
  // Before the first row (NEXT) and after the last (PREVIOUS).
  virtual int SetStart() = 0;
  // At the values of the first `components` order parts in `image`: NEXT
  // reads the first row at or after them, PREVIOUS the last at or before.
  virtual int SetFrom(const RecordImage& image, int components) = 0;
  // NEXT and PREVIOUS both read the row at `position` first.
  virtual int Reset(std::string_view position) = 0;
  virtual int Next(RecordImage& image) = 0;      // ErrNoMoreRecords past the end
  virtual int Previous(RecordImage& image) = 0;  // ErrNoMoreRecords before the start
  // The last row read, in this cursor's order; "" when none.
  virtual std::string Position() const = 0;
  // Ends any read-ahead; the next read seeks afresh.
  virtual void Flush() = 0;
  // Rows to read ahead when a read has to seek (BUFFER's page size; 0:
  // the driver's own choice again).
  virtual void SetReadAhead(int) {}
  virtual std::unique_ptr<DriverCursor> Clone() const = 0;
};

// The record that PUT, DELETE and WATCH act on.
struct RecordPointer {
  int64_t id = 0;          // 0: none
  int64_t version = 0;
  bool watchArmed = false;  // WATCH seen; the next read starts watching
  bool watching = false;    // PUT checks `version`
  bool partial = false;     // read through a projection: some fields blank
};

class DriverFile {
 public:
  virtual ~DriverFile() = default;
  virtual int Close() = 0;
  virtual bool ReadOnly() const = 0;
  virtual std::unique_ptr<DriverCursor> OpenCursor(CursorSpec wanted, int* code) = 0;
  // The first row (in key order) whose key fields equal those in `image`.
  virtual int Get(int key, RecordImage& image) = 0;
  // By a position from any cursor, or from Position().
  virtual int GetAt(std::string_view position, RecordImage& image) = 0;
  // The current row's position in key's order (0: file order).
  virtual std::string Position(int key) const = 0;
  virtual int Add(RecordImage& image) = 0;
  virtual int Put(RecordImage& image) = 0;
  virtual int Delete() = 0;
  // Would `image` duplicate key's values in a row other than the current?
  virtual int Duplicate(int key, const RecordImage& image, bool* duplicate) = 0;
  // SEND: a driver command, its name in any case, blanks around it ignored.
  // The keyed-file drivers know:
  //   "Recover=n"      seconds to wait for another station's lock (up to six
  //                    digits); `reply` n, ErrBadParameter for anything else
  //   "QUICKSCAN=on"   many rows are about to be read in a row (SQLite gives
  //   "QUICKSCAN=off"  them a larger page cache); `reply` "on" or "off"
  //   "SKIPDAMAGED=on" (SQLite) key-order reads step over unreadable
  //   "SKIPDAMAGED=off"  records; counting starts again; `reply` "on"/"off"
  //   "SKIPPED"        (SQLite) the records stepped over since; `reply` the count
  // Anything else is ErrNotSupported.  The text driver takes every command
  // and does nothing.
  virtual int Send(std::string_view command, std::string* reply) = 0;
  virtual int Begin(int timeoutMs) = 0;
  virtual int Commit() = 0;
  virtual int Rollback() = 0;
  virtual RecordPointer& Current() = 0;
  // Makes a saved pointer current again (RESTORESTATE).
  virtual void RestoreCurrent(const RecordPointer& pointer) = 0;
  // Ends every cursor's read-ahead (before writes and transactions).
  virtual void EndReads() = 0;
  // Adds the records in order as Add would, one result each in `codes`
  // (an import).  A driver may send them all at once (PostgreSQL's COPY);
  // when that is refused it adds them one by one, so each refusal is the
  // record's own.  Afterwards no record is current.
  // The first refusal's text is left in the error state.
  virtual void AddBatch(std::vector<RecordImage>& images, std::vector<int>* codes);
  // Add, with `field` set to one past the highest value stored in it (1
  // when none) in the same statement; the image gets the number tried,
  // added or refused.  Only where NumbersOnAdd says so.
  virtual bool NumbersOnAdd() const { return false; }
  virtual int AddNumbered(RecordImage& image, int field);
  // Whether another connection (another station, or another thread of
  // this one) committed a change to the file since the last call; cheap
  // enough to ask several times a second.  Never an error.
  virtual bool ChangedElsewhere() { return false; }
  // Fills the fields a projected read left blank (and the program has not
  // set since) from the stored row, so that what is saved or written next
  // is the whole record.  PUT and ADD do it themselves.
  virtual int CompleteRecord(RecordImage&) { return 0; }
};

// Told now and then how far a long operation got: what it is doing, and
// how much of how much of that is done.
using BuildProgress = std::function<void(const std::string& step, int64_t done, int64_t total)>;

// What a check of a file found.
struct FileCheck {
  int64_t records = 0;          // records read
  bool recordsDamaged = false;  // some records cannot be read: restore a backup
  bool keysDamaged = false;     // the records are whole; BUILD repairs the rest
  std::vector<std::string> problems;  // the storage engine's findings, a few
};

// Many records loaded into an empty file in one go (an import); see
// bulk_load.h for the promises.  Add answers ErrDuplicateKey, writing
// nothing of the row, when it would duplicate a unique key; any other
// failure ends the load.  Destroyed without a successful Finish, the load
// is abandoned and the file stays as it was.
class DriverBulkLoad {
 public:
  virtual ~DriverBulkLoad() = default;
  virtual int Add(const RecordImage& image) = 0;
  // Builds the keys (telling `keyBuilt` after each), makes the records
  // durable and puts them in place of the empty file.
  virtual int Finish(const std::function<void(int built, int keys)>& keyBuilt) = 0;
  // After Finish: the rows (numbered from 0 in the order Add took them)
  // that a unique key refused only as its index was built, the first of
  // equal rows staying in.  A driver that refuses them in Add has none.
  virtual std::vector<int64_t> Refused() const { return {}; }
};

class Driver {
 public:
  virtual ~Driver() = default;
  // `mode`: an access and a sharing (OpenReadWrite | DenyNone, above).
  virtual int Open(const FileDecl& decl, int mode, std::unique_ptr<DriverFile>* out) = 0;
  // An empty file; an existing one is emptied.
  virtual int Create(const FileDecl& decl) = 0;
  // Rebuilds the keys of a file nobody has open.
  virtual int Build(const FileDecl& decl) = 0;
  // The same, telling `progress` how far it got.
  virtual int BuildKeys(const FileDecl& decl, const BuildProgress& progress);
  virtual std::string PathOf(const FileDecl& decl) const = 0;
  // Reads the whole file and checks it; the file may be open elsewhere.
  virtual int Check(const FileDecl& decl, FileCheck* out);
  // Starts a bulk load into the file, which must be empty (or missing) and
  // open nowhere: ErrNotSupported when the driver has none or the file
  // holds records, ErrFileInUse when another station has it open.
  virtual int BulkLoad(const FileDecl& decl, std::unique_ptr<DriverBulkLoad>* out);
};

// The order a key defines; text components of a no-case key get noCase.
std::vector<OrderPart> KeyOrderOf(const FileDecl& decl, int key);

// The keyed-file driver chosen (database.h): SQLite or PostgreSQL.
Driver& KeyedDriver();
Driver& SqliteDriver();
Driver& PostgresDriver();
Driver& TextDriver();
Driver& DriverFor(const FileDecl& decl);

}  // namespace rt
