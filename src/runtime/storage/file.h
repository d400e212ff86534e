// A file instance: one thread's view of a declared file, with its own
// record buffer, blobs, null flags, current record and read sequence.
//
// Every operation returns the runtime error code and leaves it, with a
// text a user can act on, in the thread's error state (ERRORCODE, ERROR,
// FILEERRORCODE, FILEERROR).  Codes: 0 done, 2 file missing, 5 access
// denied (a read/write open of a file that can only be read; open it with
// access bits 0 instead), 33 no more records, 35 no record with these key
// values, 37 not open, 40 duplicate key, 43 held by another station, 46
// keys damaged (BUILD repairs them), 52 already open, 80 not supported by
// the driver, 89 changed by another station since WATCH.
//
// Each driver operation is announced to the registered callbacks before
// and after it runs (file_callback.h).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/data/any_ref.h"
#include "runtime/storage/driver.h"
#include "runtime/storage/file_callback.h"
#include "runtime/storage/file_decl.h"

namespace rt {

class File {
 public:
  explicit File(const FileDecl& decl);  // FileDecl::Instance makes them
  ~File();                              // announces OpInstanceEnd, closes
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  const FileDecl& Decl() const { return decl_; }
  std::byte* Record() { return record_.data(); }
  const std::byte* Record() const { return record_.data(); }
  size_t RecordSize() const { return record_.size(); }
  AnyRef Field(int number);  // a null reference when out of range

  // Opening.  Mode: an access and a sharing (the Open... and Deny...
  // constants of driver.h).
  int Open(int mode = OpenReadWrite | DenyNone);
  int Close();
  int Create();  // a new, empty file (an existing one is emptied)
  int Build();   // rebuilds the keys; the file must be closed everywhere
  int Build(const BuildProgress& progress);
  bool IsOpen() const { return driverFile_ != nullptr; }
  bool ReadOnly() const;

  // Read sequences.  Key 0 is file order.
  int Set();                                   // file order, from the start
  int Set(int key);                            // key order, from its start
  int SetFromRecord(int key, int components = -1);  // at the buffer's key values
  int Reset(int key, std::string_view position);    // NEXT re-reads that record
  int Next();
  int Previous();

  // Direct reads.
  int Get(int key);                        // the record with the buffer's key values
  int GetAt(std::string_view position);    // "0" forgets the current record
  int Reget(std::string_view position);
  std::string Position() const;            // of the current record, file order
  std::string Position(int key) const;     // of the current record, key order

  // Writes.
  int Add();
  // Adds whole record images (each the size of the record buffer, no blobs,
  // no NULLs) in order, as ADD would, through the driver's fastest path;
  // `codes` gets each one's result.  ErrNone when every one was added, else
  // the first refusal's code (its text in the error state).  Announced to
  // the callbacks as one ADD.  For imports: in bounded batches, each inside
  // LOGOUT/COMMIT.
  int AddBatch(const std::vector<std::string>& records, std::vector<int>* codes);
  // ADD with `field` (a whole number) one past the highest value stored
  // in it (1 in an empty file), found by the driver with the add, without
  // reading a record: the buffer gets the number tried, also when a unique
  // key refused the record (another station took it).  ErrNotSupported,
  // and nothing announced, where the driver cannot (NumbersOnAdd).
  int AddNumbered(int field);
  bool NumbersOnAdd() const;
  int Put();
  int Delete();
  // Would the buffer duplicate key's values in another record?  Also
  // answers for a key that allows duplicates.  Key 0: any unique key.
  bool Duplicate(int key = 0);

  // The next read arms it; a later PUT fails with ErrChangedByOther when
  // another station changed the record meanwhile.
  int Watch();
  // The rows the file's own sequence reads at a time when a read has to
  // seek (`pageSize`; 0: the driver's choice).  A reader that wants one
  // record (the last number of a key) reads no more than that.
  int Buffer(int pageSize, int behind = 0, int ahead = 0, int timeout = 0);
  int Flush();
  // A driver command (DriverFile::Send lists them); `reply` gets the
  // driver's answer.  Sent before OPEN, it is kept and sent after it.
  int Send(std::string_view command, std::string* reply = nullptr);

  void Clear(ClearTo how = ClearTo::Blank);  // record, blobs and null flags
  void NoMemo();                             // the next read skips blobs
  // One '0'/'1' per field.  A null field is stored as NULL, except a key
  // field: keys never hold NULL, so its flag lives in this buffer only.
  std::string GetNulls() const;
  int SetNulls(std::string_view flags);

  // Saved states: sequence, current record, buffer, blobs and null flags.
  long GetState();
  int RestoreState(long state);  // the state stays saved until FreeState
  void FreeState(long state);

  // Properties: the declaration's, plus PropFileRecord (the buffer as
  // text), PropBlobValue (index -n or n: blob n), PropFileLogout.
  std::string Property(int prop, int index = 0) const;
  int SetProperty(int prop, int index, std::string_view value);
  const std::string& Blob(int number) const;
  int SetBlob(int number, std::string_view bytes);

  void RegisterCallback(FileCallback* callback);
  void UnregisterCallback(FileCallback* callback);

  // For views and transactions.
  DriverFile* driverFile() { return driverFile_.get(); }
  RecordImage Image();
  // Runs `body` as driver operation `op`, announced to the callbacks.
  template <class Body>
  int Run(int op, Body&& body, bool byView = false, DriverParams* params = nullptr);
  int NotOpen(std::string_view what) const;

 private:
  struct State;
  int Announce(int op, bool byView, DriverParams* params, int (*thunk)(void*), void* body);
  int NeedOpen() const;
  DriverCursor* CursorFor(int key, int* code);
  void AfterRead(int code);
  std::vector<std::string> pendingSends_;  // SEND before OPEN, replayed after

  const FileDecl& decl_;
  std::vector<std::byte> record_;
  std::vector<std::string> blobs_;
  std::string nulls_;
  bool noMemo_ = false;
  std::unique_ptr<DriverFile> driverFile_;
  std::unique_ptr<DriverCursor> cursor_;  // the file's own sequence
  int cursorKey_ = -1;
  int readAhead_ = 0;  // BUFFER's page size, 0: the driver's
  std::vector<FileCallback*> callbacks_;
  std::map<long, std::unique_ptr<State>> states_;
  long nextState_ = 1;
  long openGeneration_ = 0;  // counts successful opens
};

template <class Body>
int File::Run(int op, Body&& body, bool byView, DriverParams* params) {
  return Announce(
      op, byView, params, [](void* b) { return (*static_cast<std::remove_reference_t<Body>*>(b))(); },
      static_cast<void*>(&body));
}

// Checks the file of `decl` (which need not be open): which records and
// keys are whole.  ErrNotSupported for a driver that cannot check.
int CheckFile(const FileDecl& decl, FileCheck* out);

// Is there a file of that name (resolved against the data folder)?
bool FileExists(std::string_view name);

// Transactions of the calling thread.  LOGOUT starts one over the given
// open files, waiting up to `timeoutSeconds` for other stations' writes;
// COMMIT keeps and ROLLBACK undoes every change made since.  Each file is
// its own database: a crash keeps or loses each file's changes whole.
int Logout(int timeoutSeconds, const std::vector<File*>& files);
int Commit();
int Rollback();

}  // namespace rt
