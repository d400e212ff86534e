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
  uint8_t ASCEND = 1;
};

struct KeyEntry {
  int KEY = 0;              // the runtime key number
  std::string DESCRIPTION;  // the key's name in messages; blank: its PropName
  std::unique_ptr<std::vector<KeyComponentEntry>> FIELDS;
  uint8_t AUTOINC = 0;      // 1-based component that numbering fills; 0 none
  uint8_t DUPS = 0;
  uint8_t NOCASE = 0;
};

// One piece of a saved record buffer.
struct SavedBufferEntry {
  int32_t ID = 0;
  std::unique_ptr<std::string> BUFFER;
};

struct SavedFileState {
  uint16_t BUFFER = 0;  // the record buffer saved with the state
  uint16_t ID = 0;
  uint8_t AUTOINCDONE = 0;
  long STATE = 0;       // the runtime's saved state (GETSTATE)
  std::string POS;      // current record, by the primary key when there is one
};

struct FieldDescription {
  std::string TAG;
  rt::AnyRef FLD;
  std::string FTYPE;
  std::string FPICTURE;
};

class FileAccess : public rt::FileCallback {
 public:
  FileAccess() = default;
  ~FileAccess() override;
  FileAccess(const FileAccess&) = delete;
  FileAccess& operator=(const FileAccess&) = delete;

  // FILECALLBACKINTERFACE (slots 0, 1).
  bool BeforeDriverCall(int op, const rt::DriverParams& params, std::string& errorCode,
                        std::string& errorText) override;
  bool AfterDriverCall(int op, const rt::DriverParams& params, std::string& errorCode,
                       std::string& errorText) override;

  virtual void Dispose();                               // 2
  virtual void RegisterFields();                        // 3
  virtual Severity UndoAutoNumber(RelationLinks* relations);  // 4
  virtual Severity CloseFile();                         // 5
  virtual bool SameAsSavedBuffer(uint16_t id);          // 6
  virtual Severity GetByKey(int key);                   // 7
  virtual void Prepare();                               // 8
  virtual void Setup(rt::File* file, ErrorReporter* reporter);  // 9
  virtual Severity AddRecord();                         // 10
  virtual void Shutdown();                              // 11
  virtual Severity ReadNext();                          // 12
  virtual Severity OpenFile();                          // 13
  virtual Severity ReadPrevious();                      // 14
  virtual Severity AssignAutoNumber();                  // 15
  virtual void InitFields();                            // 16
  virtual Severity PrepareRecord(bool keepBuffer);      // 17
  virtual void RestoreRecordBuffer(uint16_t& id, bool restore);  // 18
  virtual uint16_t SaveRecordBuffer();                  // 19
  virtual Severity ReportError(int number);             // 20
  virtual Severity ReportLastError();                   // 21
  virtual Severity ReportErrorWithText(int number, std::string_view text);  // 22
  virtual Severity TryGetByKey(int key);                // 23
  virtual Severity TryAddRecord();                      // 24
  virtual Severity TryReadNext();                       // 25
  virtual Severity TryOpenFile();                       // 26
  virtual Severity TryReadPrevious();                   // 27
  virtual Severity TryAssignAutoNumber();               // 28
  virtual Severity TryChangeRecord();                   // 29
  virtual Severity ChangeRecord();                      // 30
  virtual Severity ClaimFile(int useType);              // 31
  virtual Severity CheckField(int field);               // 32
  virtual Severity TryCheckField(int field);            // 33
  virtual Severity CheckFieldRule(int field, bool report);  // 34
  virtual Severity CheckFields(int first, int last, int* failed);  // 35
  virtual Severity CheckRecord(int* failed);            // 36
  virtual Severity RemoveRecord(bool ask);              // 37
  virtual bool IsRecordDeleted();                       // 38
  virtual bool OnBeforeOperation(int op, const rt::DriverParams& params, std::string& errorCode,
                                 std::string& errorText);  // 39
  virtual bool OnAfterOperation(int op, const rt::DriverParams& params, std::string& errorCode,
                                std::string& errorText);   // 40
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
  rt::FileCallback* FILECALLBACKINTERFACE = nullptr;
  FileAccess* ALIASEDFILE = nullptr;
  RecordRef BUFFER;
  std::unique_ptr<std::vector<SavedBufferEntry>> BUFFERS;
  uint8_t CREATE = 0;
  ErrorReporter* ERRORS = nullptr;
  std::unique_ptr<std::vector<FieldDescription>> FIELDS;
  rt::File* FILE = nullptr;
  rt::AnyRef FILENAME;
  std::string FILENAMEVALUE;
  uint8_t HASAUTOINC = 0;
  uint8_t INUSEFILE = 0;
  uint8_t INCALLBACK = 0;
  uint8_t INCLOSE = 0;
  uint8_t INRESTORE = 0;
  uint8_t INVIEW = 0;
  uint8_t USED = 0;
  int32_t OPENED = 0;
  uint8_t ATEOF = 0;
  uint8_t AUTOINCDONE = 0;
  int32_t LASTERROR = 0;
  uint8_t LAZYOPEN = 0;
  int16_t LOCKRECOVER = 0;
  uint8_t OPENMODE = 0;
  uint8_t PRIMARYKEY = 0;
  std::unique_ptr<std::vector<SavedFileState>> SAVED;
  uint8_t SKIPHELDRECORDS = 0;
  uint8_t CLEANEDUP = 0;
  std::unique_ptr<std::vector<KeyEntry>> KEYS;
  uint8_t BLOBCHANGED = 0;
  std::unique_ptr<std::string> PREVIOUSBUFFER;
  uint8_t SAVEPREVIOUSBUFFER = 0;
  uint8_t INITIALIZED = 0;
  uint8_t KILLED = 0;
  IFILEOPENSERVER* OPENER = nullptr;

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
  Severity Number(bool report);
  // The first key (declaration order) that the buffer would duplicate, or
  // nullptr; its name is noted with the reporter.
  const KeyEntry* NoteDuplicateKey();
  std::string KeyName(const KeyEntry& key) const;
  int BlobCount() const;
  int FieldCount() const;
  KeyEntry* current_ = nullptr;  // SelectKey's choice

 private:
  Severity FailOpen(int number, bool report);
  std::string SavedPiece(uint16_t id) const;
};

}  // namespace kit
