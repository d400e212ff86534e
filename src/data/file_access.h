// FileAccess: one keyed data file as one thread sees it.  Every other part
// of the kit reaches a file only through its access object, which
//
//   - opens and closes it by counting, and opens it physically only when a
//     real operation first needs it (lazy open), mapping every open
//     failure to a numbered error (file missing -> create it, write access
//     denied -> retry read-only, keys damaged -> rebuild them);
//   - knows the file's keys with their components;
//   - saves and restores the record buffer (with blobs and null flags) and
//     the whole file state around nested uses;
//   - performs the record operations, each in a reporting form that hands
//     its failure to the error reporter and a Try form that only keeps it
//     in LASTERROR;
//   - numbers new records of auto-numbered keys;
//   - hears the driver's notifications around every file operation and
//     passes them to overridable hooks.
//
// Calling order: the creator fills BUFFER, FILE, ERRORS and the name and
// calls Prepare; Setup and DeclareKey before the first use; then any mix of
// OpenFile/CloseFile pairs and record operations; then Shutdown (or
// Dispose).
//
// The virtual operations are declared in the order of the class's
// operation table, which subclasses keep; the two driver notifications
// (rt::FileCallback) come first.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_open_server.h"
#include "data/use_type.h"
#include "kit/severity.h"
#include "runtime/data/any_ref.h"
#include "runtime/storage/file_callback.h"

namespace rt {
class File;
}

namespace kit {

class ErrorReporter;
class RelationLinks;

// A component of a declared key.
struct KeyComponentEntry {
  rt::AnyRef FIELD;       // the component's field inside BUFFER
  std::string FIELDNAME;  // label, or "UPPER(label)" for text of a no-case key
  uint8_t ASCEND = 1;  // 1: the component sorts ascending
};

struct KeyEntry {
  int KEY = 0;              // the runtime key number
  std::string DESCRIPTION;  // the key's name in messages; blank: its PropName
  std::unique_ptr<std::vector<KeyComponentEntry>> FIELDS;  // the key's components, in key order
  uint8_t AUTOINC = 0;      // 1-based component that numbering fills; 0 none
  uint8_t DUPS = 0;  // 1: the key allows duplicates
  uint8_t NOCASE = 0;  // 1: the key is case-insensitive
};

// One piece of a saved record buffer.
struct SavedBufferEntry {
  int32_t ID = 0;  // the buffer's id
  std::unique_ptr<std::string> BUFFER;  // the saved bytes (record, blobs and null flags)
};

struct SavedFileState {
  uint16_t BUFFER = 0;  // the record buffer saved with the state
  uint16_t ID = 0;  // the state's id
  uint8_t AUTOINCDONE = 0;  // AUTOINCDONE when it was saved
  long STATE = 0;       // the runtime's saved state (GETSTATE)
  std::string POS;      // current record, by the primary key when there is one
};

struct FieldDescription {
  std::string TAG;  // the field's label
  rt::AnyRef FLD;  // the field
  std::string FTYPE;  // its type
  std::string FPICTURE;  // its picture
};

class FileAccess : public rt::FileCallback {
 public:
  FileAccess() = default;
  ~FileAccess() override;
  FileAccess(const FileAccess&) = delete;
  FileAccess& operator=(const FileAccess&) = delete;

  // FILECALLBACKINTERFACE (slots 0, 1), called by the file around every
  // driver operation.
  // 0: at the end of the file's instance, cleans up; then OnBeforeOperation.
  bool BeforeDriverCall(int op, const rt::DriverParams& params, std::string& errorCode,
                        std::string& errorText) override;
  // 1: notes a blob change, keeps the previous buffer; then OnAfterOperation.
  bool AfterDriverCall(int op, const rt::DriverParams& params, std::string& errorCode,
                       std::string& errorText) override;

  // 2: Shutdown unless done already, and the name let go.
  virtual void Dispose();
  // 3: binds the buffer's fields for expressions (every counted open does it).
  virtual void RegisterFields();
  // 4: deletes a record auto-numbering inserted ahead, through `relations` when given.
  virtual Severity UndoAutoNumber(RelationLinks* relations);
  // 5: one counted close; the last one closes the file.
  virtual Severity CloseFile();
  // 6: whether buffer and blobs equal what SaveRecordBuffer kept under `id`.
  virtual bool SameAsSavedBuffer(uint16_t id);
  // 7: the record whose key fields match the buffer's; reports a failure.
  virtual Severity GetByKey(int key);
  // 8: registers the object with the thread's registry, nothing open yet.
  virtual void Prepare();
  // 9: the file, the reporter, the open tracker and the defaults (OPENMODE...).
  virtual void Setup(rt::File* file, ErrorReporter* reporter);
  // 10: checks and inserts the buffer (numbering it when a key is auto-numbered).
  virtual Severity AddRecord();
  // 11: the clean-up: closes every counted open, frees the lists and the tracker.
  virtual void Shutdown();
  // 12: the next record in the current sequence; 33 sets ATEOF quietly.
  virtual Severity ReadNext();
  // 13: one counted open; the first opens the file, mapping its failures.
  virtual Severity OpenFile();
  // 14: the previous record in the current sequence.
  virtual Severity ReadPrevious();
  // 15: numbers the auto-numbered key (highest + 1) and inserts the record ahead.
  virtual Severity AssignAutoNumber();
  // 16: hook: the initial values of a new record's fields; nothing here.
  virtual void InitFields();
  // 17: a new record in the buffer (cleared unless `keepBuffer`), numbered.
  virtual Severity PrepareRecord(bool keepBuffer);
  // 18: the buffer saved under `id` back (when `restore`); the entry freed, `id` 0.
  virtual void RestoreRecordBuffer(uint16_t& id, bool restore);
  // 19: keeps a copy of buffer, blobs and null flags; answers its id.
  virtual uint16_t SaveRecordBuffer();
  // 20: LASTERROR := `number`, reported with this file noted; the reporter's Severity.
  virtual Severity ReportError(int number);
  // 21: reports LASTERROR.
  virtual Severity ReportLastError();
  // 22: reports message `number` with `text` for its %Message (LASTERROR unchanged).
  virtual Severity ReportErrorWithText(int number, std::string_view text);
  // 23-29: the Try forms of 7, 10, 12, 13, 14, 15 and 30: LASTERROR set, nothing reported.
  virtual Severity TryGetByKey(int key);                // 23
  virtual Severity TryAddRecord();                      // 24
  virtual Severity TryReadNext();                       // 25
  virtual Severity TryOpenFile();                       // 26
  virtual Severity TryReadPrevious();                   // 27
  virtual Severity TryAssignAutoNumber();               // 28
  virtual Severity TryChangeRecord();                   // 29
  // 30: checks the buffer and rewrites the current record; another station's
  // change (message 7) re-reads theirs into the buffer.
  virtual Severity ChangeRecord();
  // 31: what every operation does first: opens lazily, records the use's scope.
  virtual Severity ClaimFile(int useType);
  // 32: CheckFieldRule of one field, reporting.
  virtual Severity CheckField(int field);
  // 33: the same without reporting.
  virtual Severity TryCheckField(int field);
  // 34: hook: the rule of one field; every value passes here.
  virtual Severity CheckFieldRule(int field, bool report);
  // 35: CheckField over first..last; the first failing field into `failed`.
  virtual Severity CheckFields(int first, int last, int* failed);
  // 36: CheckFields over the whole record.
  virtual Severity CheckRecord(int* failed);
  // 37: deletes the current record, after asking message 11 when `ask`.
  virtual Severity RemoveRecord(bool ask);
  // 38: hook: whether the current record counts as deleted; never here.
  virtual bool IsRecordDeleted();
  // 39, 40: route a driver notification to the hooks below, except for
  // operations nested inside a view's.
  virtual bool OnBeforeOperation(int op, const rt::DriverParams& params, std::string& errorCode,
                                 std::string& errorText);  // 39
  virtual bool OnAfterOperation(int op, const rt::DriverParams& params, std::string& errorCode,
                                std::string& errorText);   // 40
  // 41-46: hooks before and after a delete, an insert and an update; false
  // before one skips it with `errorCode`.  All answer true here.
  virtual bool OnBeforeDelete(std::string& errorCode, std::string& errorText);  // 41
  virtual bool OnAfterDelete(std::string& errorCode, std::string& errorText);   // 42
  virtual bool OnBeforeInsert(int op, int32_t recordLength, std::string& errorCode,
                              std::string& errorText);                          // 43
  virtual bool OnAfterInsert(std::string& errorCode, std::string& errorText);   // 44
  virtual bool OnBeforeUpdate(int32_t version, int32_t recordLength, std::string& errorCode,
                              std::string& errorText);                          // 45
  virtual bool OnAfterUpdate(std::string& errorCode, std::string& errorText);   // 46

  // Keys.
  void DeclareKey(int key, std::string_view description, int autoNumberComponent = 0);
  void SelectKey(int key);
  int KeyComponentCount(int key);
  rt::AnyRef KeyComponentField(int key, int n);
  std::string KeyComponentName(int key, int n);
  bool KeyComponentAscending(int key, int n);
  // Components first..last get their lowest (high false) or highest value
  // in key order: the first or the last position of the key.
  void ClearKeyFields(int key, int first, int last, bool high);
  // "A,-B": the components from `first` (0 and 1 both mean all), descending
  // ones marked "-".  At most 511 characters; empty for key 0.
  std::string KeyOrderText(int key, int first = 0);

  // File states.
  uint16_t SaveFileState();
  void RestoreFileState(uint16_t& id, bool restore);
  // The two-object forms: what `from` saved goes into this object's file
  // and buffer (alias files; both describe the same record).
  void RestoreRecordBufferFrom(FileAccess& from, uint16_t& id, bool restore);

  // Errors.
  void SetLastError(int number);
  void SetErrorReporter(ErrorReporter* reporter) { ERRORS = reporter; }
  std::string DisplayName() const;

  int32_t OpenCount() const { return OPENED; }
  bool IsOpen() const { return INITIALIZED && OPENED > 0; }
  bool HitEnd() const { return ATEOF != 0; }
  // The current record's position, by the primary key when there is one.
  std::string CurrentPosition();
  Severity TryReread(std::string_view position);

  // The record buffer in BUFFER as a whole, and a field of it (1-based).
  rt::AnyRef BufferField(int field) const;
  // Puts a value into a field of the record buffer.  A value the field
  // cannot hold (a quantity beyond its digits, text longer than it) is
  // not stored as another value: the field keeps what it had and error 18
  // ("Range Error") names the field and its range, reported or, in the
  // Try form, only kept in LASTERROR.  SevNotify then; SevProgram for no
  // such field.
  Severity AssignField(int field, std::string_view text);
  Severity TryAssignField(int field, std::string_view text);

  // Fields, in declaration order.
  rt::FileCallback* FILECALLBACKINTERFACE = nullptr;  // this object as the driver's notification interface for FILE
  FileAccess* ALIASEDFILE = nullptr;  // for an alias file, the file it is an alias of; else null
  RecordRef BUFFER;  // the file's record buffer
  std::unique_ptr<std::vector<SavedBufferEntry>> BUFFERS;  // record buffers saved by SaveRecordBuffer
  uint8_t CREATE = 0;  // 1: an open that finds the file missing creates it
  ErrorReporter* ERRORS = nullptr;  // where failures are reported
  std::unique_ptr<std::vector<FieldDescription>> FIELDS;  // field descriptions; made empty by Setup, nothing in this program fills it
  rt::File* FILE = nullptr;  // the runtime file (this thread's instance)
  rt::AnyRef FILENAME;  // optional variable with the file's name; wins over FILENAMEVALUE
  std::string FILENAMEVALUE;  // the file's name in messages
  uint8_t HASAUTOINC = 0;  // 1: some declared key is auto-numbered
  uint8_t INUSEFILE = 0;  // 1 while ClaimFile runs
  uint8_t INCALLBACK = 0;  // counts the clean-ups the driver triggers
  uint8_t INCLOSE = 0;  // counts CloseFile calls in progress
  uint8_t INRESTORE = 0;  // designed state; nothing in this program sets it
  uint8_t INVIEW = 0;  // 1 while a view operation runs on the file
  uint8_t USED = 0;  // 1: the file is physically open for this object
  int32_t OPENED = 0;  // counted (logical) opens
  uint8_t ATEOF = 0;  // 1: the last sequential read ran off the end
  uint8_t AUTOINCDONE = 0;  // 1: the record in the buffer is numbered and pre-inserted
  int32_t LASTERROR = 0;  // the last failure, a message number (errors/message_numbers.h)
  uint8_t LAZYOPEN = 0;  // 1: the physical open waits for the first real use
  int16_t LOCKRECOVER = 0;  // seconds the driver waits for a lock (its Recover command)
  uint8_t OPENMODE = 0;  // the runtime open mode (access and sharing bits)
  uint8_t PRIMARYKEY = 0;  // position in KEYS of the primary key; 0 none
  std::unique_ptr<std::vector<SavedFileState>> SAVED;  // file states saved by SaveFileState
  uint8_t SKIPHELDRECORDS = 0;  // 1: sequential reads skip records another station holds
  uint8_t CLEANEDUP = 0;  // 1: the clean-up has run
  std::unique_ptr<std::vector<KeyEntry>> KEYS;  // the declared keys
  uint8_t BLOBCHANGED = 0;  // 1: a blob was written since the last record write
  std::unique_ptr<std::string> PREVIOUSBUFFER;  // the record as last read (when SAVEPREVIOUSBUFFER)
  uint8_t SAVEPREVIOUSBUFFER = 0;  // 1: keep PREVIOUSBUFFER up to date
  uint8_t INITIALIZED = 0;  // 1 from Setup until Shutdown
  uint8_t KILLED = 0;  // 1 once Shutdown has run
  IFILEOPENSERVER* OPENER = nullptr;  // the open tracker that opens and closes the file physically

 protected:
  // The clean-up that Shutdown and the driver's end-of-instance call run,
  // once.
  void CleanUp();
  // Counted open behind OpenFile and TryOpenFile.
  Severity CountedOpen(bool report, bool force);
  Severity PhysicalOpen(bool report);
  Severity Read(bool forward, bool report);
  Severity Add(bool report);
  Severity Change(bool report);
  // Fills the auto-numbered field with the next free number; `insert`
  // also adds the record (retrying with the next number if another
  // station took this one).
  Severity Number(bool report, bool insert);
  // The first key (declaration order) that the buffer would duplicate, or
  // nullptr; its name is noted with the reporter.
  const KeyEntry* NoteDuplicateKey();
  std::string KeyName(const KeyEntry& key) const;
  int BlobCount() const;
  int FieldCount() const;
  KeyEntry* current_ = nullptr;  // SelectKey's choice

 public:
  // Numbers new records only when they are added: preparing one (and
  // AssignAutoNumber) shows the number it expects and writes nothing, so
  // no half-made record is seen by other stations or left by a crash.
  void SetNumberWhenAdded(bool on) { numberWhenAdded_ = on; }
  // The number the last add of this object gave its record (0: none yet).
  int64_t LastAutoNumber() const { return lastAutoNumber_; }
  // How long a physical open waits for another station's hold on the
  // whole file (an import into it, a rebuild) to end before it reports
  // kMsgFileInUse: such a hold ends by itself.
  static constexpr std::chrono::milliseconds kInUseWait{5000};
  void SetInUseWait(std::chrono::milliseconds wait) { inUseWait_ = wait; }

 private:
  Severity FailOpen(int number, bool report);
  // Opens again and again while the file is in use by another station, up
  // to inUseWait_; the last open's code.
  int OpenWhenFree();
  std::chrono::milliseconds inUseWait_ = kInUseWait;
  std::string SavedPiece(uint16_t id) const;
  bool numberWhenAdded_ = false;
  int64_t lastAutoNumber_ = 0;
};

}  // namespace kit
