/*
 * Carries out the operations of a file instance. Most wrap their work in a lambda and pass it to
 * Run, so that Announce can let the registered callbacks see or refuse it. The body then hands the
 * driver a RecordImage pointing at the instance's own buffers, which the driver works on directly.
 * driverFile_ is held from a successful Open until Close, and the sequence's cursor, made on
 * demand, must not outlive it. Logout, Commit and Rollback share a per-thread list of files, from
 * which Close and the destructor remove their own. Results are returned as codes, with the details
 * in the thread's error state.
 */
#include "runtime/storage/file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "runtime/core/data_folder.h"
#include "runtime/core/per_thread.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file_error.h"
#include "runtime/storage/properties.h"

namespace rt {
namespace {

// A copy of the thread's error state, taken before calls that may overwrite it (callbacks,
// rollbacks, further adds) and put back afterwards, so that the caller sees the error that
// mattered.
struct SavedError {
  int code;
  std::string text, fileCode, fileText;
  static SavedError Now() { return {ErrorCodeNow(), ErrorTextNow(), FileErrorCodeNow(), FileErrorTextNow()}; }
  void Put() const {
    // A driver's own code or text marks a file error, which has to go back through SetFileError to
    // keep those two fields; a plain error has only the code and text.
    if (!fileCode.empty() || !fileText.empty()) {
      SetFileError(code, fileCode, fileText);
    } else {
      SetError(code, text);
    }
  }
};

// The calling thread's transaction.  Held through a plain pointer, and
// freed by a thread-end hook, because file instances end at thread end too
// and must find it either alive or gone, never half destroyed.
std::vector<File*>*& TransactionSlot() {
  thread_local std::vector<File*>* files = nullptr;
  return files;
}

// Makes the list on first use. The hook is registered together with the list, and it nulls the
// slot after deleting, so a file destroyed later in the thread's end finds null instead of a
// dangling pointer.
std::vector<File*>& Transaction() {
  auto& slot = TransactionSlot();
  if (!slot) {
    slot = new std::vector<File*>();
    OnThreadEnd([] {
      delete TransactionSlot();
      TransactionSlot() = nullptr;
    });
  }
  return *slot;
}

// Looks at the slot rather than calling Transaction(), which would make a new list, and register a
// new hook, for a thread that has none or is already ending.
void LeaveTransaction(File* f) {
  if (auto* t = TransactionSlot()) t->erase(std::remove(t->begin(), t->end(), f), t->end());
}

}  // namespace

void ForgetThreadInstance(const FileDecl* decl);  // thread_files.cpp

bool IsInsertOp(int op) { return op == OpAdd || op == OpAddWithLength || op == OpAppend || op == OpAppendWithLength; }
bool IsDeleteOp(int op) { return op == OpDelete; }
bool IsUpdateOp(int op) { return op == OpPut || op == OpPutWithLength || op == OpPutPosition; }
bool IsReadOp(int op) {
  switch (op) {
    case OpGetKey: case OpGetPosition: case OpNext: case OpPrevious:
    case OpReget: case OpRegetKey: case OpNextSkip: case OpPreviousSkip: return true;
    default: return false;
  }
}

// What GetState keeps. The buffers can be restored at any time, but the cursor and pointer mean
// something only within the open they were taken from, which openGeneration identifies.
struct File::State {
  std::unique_ptr<DriverCursor> cursor;
  int cursorKey = -1;
  long openGeneration = 0;  // the open the cursor and pointer belong to
  RecordPointer pointer;
  std::vector<std::byte> record;
  std::vector<std::string> blobs;
  std::string nulls;
};

// The buffers get their sizes before Clear runs, because Clear writes each field in place through
// record_.data().
File::File(const FileDecl& decl) : decl_(decl) {
  record_.resize(decl_.Layout().Size());
  blobs_.resize(decl_.BlobCount());
  nulls_.assign(decl_.Layout().FieldCount(), '0');
  Clear(ClearTo::Blank);
}

// The end is announced while the buffers, saved states and driver file still exist. Emptying
// callbacks_ next makes the Close below run unannounced, and the saved cursors are released before
// the driver file they came from.
File::~File() {
  DriverParams p;
  p.SetWord(DriverParams::kInstanceEnd, 0);
  Run(OpInstanceEnd, [] { return static_cast<int>(ErrNone); }, false, &p);
  callbacks_.clear();
  states_.clear();
  if (IsOpen()) Close();
  // Close has done this for an open file; here it also covers one that was not open, so the list
  // never keeps a pointer to a destroyed instance.
  LeaveTransaction(this);
  if (decl_.Threaded()) ForgetThreadInstance(&decl_);
}

AnyRef File::Field(int number) {
  const FieldDesc* f = decl_.Layout().Field(number);
  return f ? AnyRef::InRecord(record_.data(), *f) : AnyRef();
}

// Nothing is copied: the image points into this instance, so what a driver writes through it lands
// in the buffers at once. It must not be used after the instance is gone. After NoMemo, loadBlobs
// is false.
RecordImage File::Image() {
  RecordImage img;
  img.record = record_.data();
  img.blobs = &blobs_;
  img.nulls = &nulls_;
  img.loadBlobs = !noMemo_;
  return img;
}

bool File::ReadOnly() const { return driverFile_ && driverFile_->ReadOnly(); }

int File::NotOpen(std::string_view what) const {
  return FailWith(ErrFileNotOpen, "", std::string(what) + ": " + decl_.Name() + " is not open");
}

int File::NeedOpen() const { return IsOpen() ? ErrNone : ErrFileNotOpen; }

// Runs the operation between the callbacks' before and after calls. With no callbacks it goes
// straight to the body, without preparing parameters or saving errors. The return value is the
// body's code, or the refusal's if a callback said no.
int File::Announce(int op, bool byView, DriverParams* params, int (*thunk)(void*), void* body) {
  if (callbacks_.empty()) return thunk(body);
  DriverParams local;
  // Without parameters from the caller, a local set is used, so that the before and after calls of
  // one operation share the same object.
  DriverParams& p = params ? *params : local;
  if (byView) p.SetWord(DriverParams::kViewFlag, 1);
  if (IsInsertOp(op) || IsUpdateOp(op)) p.SetWord(DriverParams::kRecordLength, static_cast<int32_t>(record_.size()));
  if (IsUpdateOp(op) && driverFile_) p.SetWord(DriverParams::kVersion, static_cast<int32_t>(driverFile_->Current().version));
  // A listener may unregister itself or others meanwhile, so the calls go
  // to a copy of the list: on the stack for the usual few, since every
  // record a view reads comes through here.
  constexpr size_t kFew = 8;
  FileCallback* few[kFew];
  std::vector<FileCallback*> many;
  std::span<FileCallback* const> listeners;
  // Up to eight listeners fit the array; a ninth moves the copy to the heap. The span hides the
  // difference from the loops below.
  if (callbacks_.size() <= kFew) {
    std::copy(callbacks_.begin(), callbacks_.end(), few);
    listeners = {few, callbacks_.size()};
  } else {
    many = callbacks_;
    listeners = many;
  }
  std::string code = "0", text;
  auto stillRegistered = [this](FileCallback* cb) {
    return std::find(callbacks_.begin(), callbacks_.end(), cb) != callbacks_.end();
  };
  for (auto* cb : listeners) {
    // The copy may hold a callback that an earlier one has just unregistered and perhaps
    // destroyed, so each is looked up in the live list before it is called.
    if (!stillRegistered(cb)) continue;
    // A refusal ends the operation at once: the body does not run, and no after call is made, not
    // even to listeners that had already agreed.
    if (!cb->BeforeDriverCall(op, p, code, text)) {
      int c = std::atoi(code.c_str());
      // A callback that refuses without giving a positive number still has to produce an error:
      // "37" returns 37, while an untouched "0" or a word becomes ErrNotSupported.
      if (c <= 0) c = ErrNotSupported;
      return FailWith(c, code, text.empty() ? "A file callback refused the operation on " + decl_.Name() : text);
    }
  }
  int rc = thunk(body);
  // After calls may run file operations of their own and change the error state. Saving it here
  // and putting it back below leaves the caller with the body's error, and rc is returned whatever
  // they do.
  SavedError saved = SavedError::Now();
  code = std::to_string(rc);
  text = saved.text;
  for (auto* cb : listeners) {
    if (!stillRegistered(cb)) continue;
    cb->AfterDriverCall(op, p, code, text);
  }
  saved.Put();
  return rc;
}

void File::RegisterCallback(FileCallback* callback) {
  // Null and repeated registrations are ignored, so a callback is called once per operation and
  // one UnregisterCallback removes it.
  if (callback && std::find(callbacks_.begin(), callbacks_.end(), callback) == callbacks_.end()) {
    callbacks_.push_back(callback);
  }
}

void File::UnregisterCallback(FileCallback* callback) {
  callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), callback), callbacks_.end());
}

// ---------------------------------------------------------------------------
// Opening

int File::Open(int mode) {
  if (IsOpen()) {
    return FailWith(ErrAlreadyOpen, "", decl_.Name() + " is already open in this thread");
  }
  int rc = Run(OpOpen, [&] { return DriverFor(decl_).Open(decl_, mode, &driverFile_); });
  if (rc == ErrNone) {
    // A new number for each successful open keeps RestoreState from bringing back a cursor or
    // current record that belongs to an earlier one.
    ++openGeneration_;
    cursor_.reset();
    cursorKey_ = -1;
    // Replayed in the order they were sent. Their results do not decide the open: it still returns
    // ErrNone, and ClearError below removes any error they left.
    for (const auto& c : pendingSends_) driverFile_->Send(c, nullptr);
    pendingSends_.clear();
    ClearError();
  } else {
    // IsOpen() tests this pointer, so anything a failed open left in it has to go.
    driverFile_.reset();
  }
  return rc;
}

int File::Close() {
  if (!IsOpen()) return NotOpen("CLOSE");
  return Run(OpClose, [&] {
    LeaveTransaction(this);
    // The cursor was opened from the driver file and is released before it. The driver file is
    // dropped even when its Close reports an error, so the instance counts as closed either way.
    cursor_.reset();
    cursorKey_ = -1;
    int rc = driverFile_->Close();
    driverFile_.reset();
    return rc;
  });
}

int File::Create() {
  return Run(OpCreate, [&] { return DriverFor(decl_).Create(decl_); });
}

int File::Build() { return Build(nullptr); }

int File::Build(const BuildProgress& progress) {
  if (IsOpen()) {
    return FailWith(ErrAlreadyOpen, "", "BUILD needs " + decl_.Name() + " closed; it is open in this thread");
  }
  return Run(OpBuild, [&] { return DriverFor(decl_).BuildKeys(decl_, progress); });
}

// ---------------------------------------------------------------------------
// Sequences

DriverCursor* File::CursorFor(int key, int* code) {
  if (!IsOpen()) {
    *code = NotOpen("SET");
    return nullptr;
  }
  if (key < 0 || key > decl_.KeyCount()) {
    *code = FailWith(ErrBadParameter, "", decl_.Name() + " has no key number " + std::to_string(key));
    return nullptr;
  }
  if (!cursor_ || cursorKey_ != key) {
    CursorSpec wanted;
    if (key > 0) wanted.order = KeyOrderOf(decl_, key);
    cursor_ = driverFile_->OpenCursor(std::move(wanted), code);
    // After a failed open the key goes back to -1, matching the empty cursor.
    cursorKey_ = cursor_ ? key : -1;
    if (!cursor_) return nullptr;
    // BUFFER's page size outlives any one cursor, so a new one has to be told of it; 0 leaves the
    // driver's choice alone.
    if (readAhead_) cursor_->SetReadAhead(readAhead_);
  }
  *code = ErrNone;
  return cursor_.get();
}

int File::Set() { return Set(0); }

int File::Set(int key) {
  return Run(OpSet, [&] {
    int code;
    DriverCursor* c = CursorFor(key, &code);
    return c ? c->SetStart() : code;
  });
}

int File::SetFromRecord(int key, int components) {
  return Run(OpSet, [&] {
    int code;
    if (key == 0) return FailWith(ErrBadParameter, "", "SET from the record needs a key");
    DriverCursor* c = CursorFor(key, &code);
    if (!c) return code;
    // A negative count means the whole key: for a key of three components, -1 becomes 3, while 2
    // is passed on as it is.
    int n = components < 0 ? static_cast<int>(decl_.Key(key)->components.size()) : components;
    return c->SetFrom(Image(), n);
  });
}

int File::Reset(int key, std::string_view position) {
  return Run(OpReset, [&] {
    int code;
    DriverCursor* c = CursorFor(key, &code);
    return c ? c->Reset(position) : code;
  });
}

// NoMemo holds for a single read. The flag is dropped whatever the code, so a failed read uses it
// up too.
void File::AfterRead(int) { noMemo_ = false; }

int File::Next() {
  return Run(OpNext, [&] {
    int code = ErrNone;
    // NEXT without a SET starts in file order. Since Close drops the cursor, an existing one
    // implies an open file; a closed file gets its error from CursorFor, and then NoMemo stays in
    // force because no read took place.
    DriverCursor* c = cursor_ ? cursor_.get() : CursorFor(0, &code);
    if (!c) return code;
    RecordImage img = Image();
    code = c->Next(img);
    AfterRead(code);
    return code;
  });
}

int File::Previous() {
  return Run(OpPrevious, [&] {
    int code = ErrNone;
    DriverCursor* c = cursor_ ? cursor_.get() : CursorFor(0, &code);
    if (!c) return code;
    RecordImage img = Image();
    code = c->Previous(img);
    AfterRead(code);
    return code;
  });
}

// ---------------------------------------------------------------------------
// Direct reads

int File::Get(int key) {
  return Run(OpGetKey, [&] {
    if (!IsOpen()) return NotOpen("GET");
    RecordImage img = Image();
    int code = driverFile_->Get(key, img);
    AfterRead(code);
    return code;
  });
}

int File::GetAt(std::string_view position) {
  return Run(OpGetPosition, [&] {
    if (!IsOpen()) return NotOpen("GET");
    std::string_view p = position;
    while (!p.empty() && p.back() == ' ') p.remove_suffix(1);
    // Trailing blanks are gone by now, so "0  " counts as "0", and a position of blanks counts as
    // empty. Neither reads anything: the buffer stays and only the current record is forgotten.
    if (p.empty() || p == "0") {
      // No record: DUPLICATE then compares the buffer with every record.
      driverFile_->Current() = RecordPointer{};
      ClearError();
      return static_cast<int>(ErrNone);
    }
    RecordImage img = Image();
    int code = driverFile_->GetAt(p, img);
    AfterRead(code);
    return code;
  });
}

int File::Reget(std::string_view position) {
  return Run(OpReget, [&] {
    if (!IsOpen()) return NotOpen("REGET");
    RecordImage img = Image();
    // Unlike GetAt, the position goes to the driver untrimmed, and "0" has no special meaning
    // here.
    int code = driverFile_->GetAt(position, img);
    AfterRead(code);
    return code;
  });
}

std::string File::Position() const { return IsOpen() ? driverFile_->Position(0) : ""; }
std::string File::Position(int key) const { return IsOpen() ? driverFile_->Position(key) : ""; }

// ---------------------------------------------------------------------------
// Writes

int File::Add() {
  return Run(OpAdd, [&] {
    if (!IsOpen()) return NotOpen("ADD");
    RecordImage img = Image();
    return driverFile_->Add(img);
  });
}

bool File::NumbersOnAdd() const { return IsOpen() && driverFile_->NumbersOnAdd(); }

int File::AddNumbered(int field) {
  // Whole numbers only: a decimal's stored form is not its value.
  const FieldDesc* f = decl_.Layout().Field(field);
  // Tested before Run, so an unsuitable field or driver announces nothing. A closed file also ends
  // here, because NumbersOnAdd() is false for it.
  if (!NumbersOnAdd() || !f || !(f->type == FieldType::Long || f->type == FieldType::Short ||
                                 f->type == FieldType::UShort || f->type == FieldType::Byte)) {
    return ErrNotSupported;
  }
  return Run(OpAdd, [&] {
    // Asked again because before callbacks run between the test above and this body, and one of
    // them may have closed the file.
    if (!IsOpen()) return NotOpen("ADD");
    RecordImage img = Image();
    return driverFile_->AddNumbered(img, field);
  });
}

int DriverFile::AddNumbered(RecordImage&, int) { return ErrNotSupported; }

// The plain path for a driver without a faster one: each image is added in turn and a refusal does
// not stop the rest. For results 0, 40, 0, 43 all four codes are recorded, and the error state
// ends up describing the 40.
void DriverFile::AddBatch(std::vector<RecordImage>& images, std::vector<int>* codes) {
  codes->clear();
  SavedError first{ErrNone, "", "", ""};
  for (auto& image : images) {
    codes->push_back(Add(image));
    if (codes->back() != ErrNone && first.code == ErrNone) first = SavedError::Now();
  }
  if (first.code != ErrNone) first.Put();
}

int File::AddBatch(const std::vector<std::string>& records, std::vector<int>* codes) {
  return Run(OpAdd, [&] {
    if (!IsOpen()) return NotOpen("ADD");
    std::vector<RecordImage> images(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      // Sizes are compared for the whole batch before the driver sees any of it, so one wrong
      // length means no record is added, and `codes` is left untouched.
      if (records[i].size() != record_.size()) {
        return FailWith(ErrBadParameter, "", "A record of a batch for " + decl_.Name() + " is " +
                                                 std::to_string(records[i].size()) + " bytes, not " +
                                                 std::to_string(record_.size()) + "; nothing was added");
      }
      // The driver only reads these images.
      images[i].record = reinterpret_cast<std::byte*>(const_cast<char*>(records[i].data()));
    }
    driverFile_->AddBatch(images, codes);
    int code = ErrNone;
    // Takes the first code that is not ErrNone: 0, 40, 43 gives 40.
    for (size_t i = 0; i < codes->size() && code == ErrNone; ++i) code = (*codes)[i];
    if (code == ErrNone) ClearError();
    return code;
  });
}

int File::Put() {
  return Run(OpPut, [&] {
    if (!IsOpen()) return NotOpen("PUT");
    RecordImage img = Image();
    return driverFile_->Put(img);
  });
}

int File::Delete() {
  return Run(OpDelete, [&] {
    if (!IsOpen()) return NotOpen("DELETE");
    return driverFile_->Delete();
  });
}

// Answers false both when there is no duplicate and when the check could not be made; the error
// state tells these apart. Key 0 tries the unique keys in order and stops at the first duplicate
// or error.
bool File::Duplicate(int key) {
  bool dup = false;
  Run(OpDuplicate, [&] {
    if (!IsOpen()) return NotOpen("DUPLICATE");
    RecordImage img = Image();
    if (key != 0) return driverFile_->Duplicate(key, img, &dup);
    for (int k = 1; k <= decl_.KeyCount() && !dup; ++k) {
      if (decl_.Key(k)->duplicates) continue;
      int code = driverFile_->Duplicate(k, img, &dup);
      if (code != ErrNone) return code;
    }
    return static_cast<int>(ErrNone);
  });
  return dup;
}

int File::Watch() {
  return Run(OpWatch, [&] {
    if (!IsOpen()) return NotOpen("WATCH");
    // Reads nothing itself; it only sets a flag on the driver file's current record.
    driverFile_->Current().watchArmed = true;
    ClearError();
    return static_cast<int>(ErrNone);
  });
}

int File::Buffer(int pageSize, int behind, int ahead, int timeout) {
  return Run(OpBuffer, [&] {
    // `behind`, `ahead` and `timeout` are checked for sign and otherwise have no effect. The page
    // size is kept even while the file is closed, and CursorFor hands it to cursors opened later.
    if (pageSize < 0 || behind < 0 || ahead < 0 || timeout < 0) {
      return FailWith(ErrBadParameter, "", "BUFFER takes sizes of zero or more");
    }
    readAhead_ = pageSize;
    if (cursor_) cursor_->SetReadAhead(readAhead_);
    ClearError();
    return static_cast<int>(ErrNone);
  });
}

int File::Flush() {
  return Run(OpFlush, [&] {
    if (!IsOpen()) return NotOpen("FLUSH");
    driverFile_->EndReads();
    ClearError();
    return static_cast<int>(ErrNone);
  });
}

// An open file passes the command straight to the driver. A closed one stores a copy, since the
// view may not last until Open, and answers ErrNone with an empty reply, the text not yet having
// been looked at.
int File::Send(std::string_view command, std::string* reply) {
  return Run(OpSend, [&] {
    if (IsOpen()) return driverFile_->Send(command, reply);
    // Settings sent before OPEN (the lock-recovery time) apply to it.
    pendingSends_.emplace_back(command);
    if (reply) reply->clear();
    ClearError();
    return static_cast<int>(ErrNone);
  });
}

// ---------------------------------------------------------------------------
// Buffer operations

void File::Clear(ClearTo how) {
  const auto& layout = decl_.Layout();
  for (int i = 1; i <= layout.FieldCount(); ++i) AnyRef::InRecord(record_.data(), *layout.Field(i)).Clear(how);
  for (auto& b : blobs_) b.clear();
  nulls_.assign(layout.FieldCount(), '0');
}

void File::NoMemo() { noMemo_ = true; }

std::string File::GetNulls() const { return nulls_; }

int File::SetNulls(std::string_view flags) {
  // A shorter text is allowed: the remaining fields become '0', as do blanks. With four fields, "1
  // 1" gives "1010". A refused text leaves the flags as they were and is not announced.
  if (flags.size() > nulls_.size() || flags.find_first_not_of("01 ") != std::string_view::npos) {
    return FailWith(ErrBadParameter, "", "SETNULLS takes one 0 or 1 per field of " + decl_.Name());
  }
  return Run(OpSetNulls, [&] {
    nulls_.assign(decl_.Layout().FieldCount(), '0');
    for (size_t i = 0; i < flags.size(); ++i) nulls_[i] = flags[i] == '1' ? '1' : '0';
    ClearError();
    return static_cast<int>(ErrNone);
  });
}

long File::GetState() {
  auto s = std::make_unique<State>();
  // Cloned, so that reading on with the file's own sequence does not move the saved one.
  if (cursor_) s->cursor = cursor_->Clone();
  s->cursorKey = cursorKey_;
  // -1 marks a state taken while closed; openGeneration_ starts at 0 and only grows, so the two
  // never match.
  s->openGeneration = driverFile_ ? openGeneration_ : -1;
  if (driverFile_) {
    // A saved state is a whole record, whatever RESTORESTATE is followed by.
    RecordImage img = Image();
    // Has to come before the copies below: the image points at the live buffers, so whatever the
    // driver fills in there becomes part of the saved state.
    driverFile_->CompleteRecord(img);
    s->pointer = driverFile_->Current();
  }
  s->record = record_;
  s->blobs = blobs_;
  s->nulls = nulls_;
  long id = nextState_++;
  states_[id] = std::move(s);
  ClearError();
  return id;
}

int File::RestoreState(long state) {
  auto it = states_.find(state);
  if (it == states_.end()) return FailWith(ErrBadParameter, "", "RESTORESTATE: no such saved state");
  return Run(OpRestoreState, [&] {
    State& s = *it->second;
    // If the file was closed or reopened since the state was saved, only the buffers come back,
    // and the present sequence and current record stay as they are.
    if (driverFile_ && openGeneration_ == s.openGeneration) {
      // Cloned once more so that the saved cursor keeps its place and the same state can be
      // restored again.
      cursor_ = s.cursor ? s.cursor->Clone() : nullptr;
      cursorKey_ = cursor_ ? s.cursorKey : -1;
      driverFile_->RestoreCurrent(s.pointer);
    }
    record_ = s.record;
    blobs_ = s.blobs;
    nulls_ = s.nulls;
    ClearError();
    return static_cast<int>(ErrNone);
  });
}

void File::FreeState(long state) { states_.erase(state); }

// ---------------------------------------------------------------------------
// Properties and blobs

std::string File::Property(int prop, int index) const {
  switch (prop) {
    case PropFileRecord: return std::string(reinterpret_cast<const char*>(record_.data()), record_.size());
    case PropBlobValue: {
      // The sign of the index is ignored: -2 and 2 both name the second blob, blobs_[1]. A number
      // out of range gives an empty text.
      int n = index < 0 ? -index : index;
      return n >= 1 && n <= static_cast<int>(blobs_.size()) ? blobs_[n - 1] : "";
    }
    case PropFileLogout: {
      auto* t = TransactionSlot();
      return t && std::find(t->begin(), t->end(), this) != t->end() ? "1" : "";
    }
    default: return decl_.Property(prop, index);
  }
}

int File::SetProperty(int prop, int index, std::string_view value) {
  // Callbacks learn from this text which property is being set, as the operation code is the same
  // for all of them.
  DriverParams p;
  p.SetText(std::to_string(prop));
  return Run(
      OpPropertySet,
      [&] {
        switch (prop) {
          case PropFileRecord:
            // Copies no more than the buffer holds. A shorter value replaces only the first bytes
            // and leaves the rest, without padding.
            std::memcpy(record_.data(), value.data(), std::min(value.size(), record_.size()));
            break;
          case PropBlobValue: {
            int n = index < 0 ? -index : index;
            if (n < 1 || n > static_cast<int>(blobs_.size())) {
              return FailWith(ErrBadParameter, "", decl_.Name() + " has no blob number " + std::to_string(n));
            }
            blobs_[n - 1] = std::string(value);
            break;
          }
          // Accepted so that callbacks hear of it; no buffer changes.
          case PropBlobChanged: break;
          default:
            return FailWith(ErrNotSupported, "", "Property " + std::to_string(prop) + " of " + decl_.Name() +
                                                     " cannot be set");
        }
        ClearError();
        return static_cast<int>(ErrNone);
      },
      false, &p);
}

const std::string& File::Blob(int number) const {
  // The method returns a reference, so a number out of range needs an empty string that outlives
  // the call.
  static const std::string kNone;
  return number >= 1 && number <= static_cast<int>(blobs_.size()) ? blobs_[number - 1] : kNone;
}

int File::SetBlob(int number, std::string_view bytes) {
  return Run(OpBlobWrite, [&] {
    if (number < 1 || number > static_cast<int>(blobs_.size())) {
      return FailWith(ErrBadParameter, "", decl_.Name() + " has no blob number " + std::to_string(number));
    }
    blobs_[number - 1] = std::string(bytes);
    ClearError();
    return static_cast<int>(ErrNone);
  });
}

// ---------------------------------------------------------------------------
// Files and transactions

int Driver::BuildKeys(const FileDecl& decl, const BuildProgress&) { return Build(decl); }

// The answer for drivers that do not override it; the report is not touched.
int Driver::Check(const FileDecl& decl, FileCheck*) {
  return FailWith(ErrNotSupported, "", "The driver of " + decl.Name() + " cannot check its files");
}

int CheckFile(const FileDecl& decl, FileCheck* out) {
  *out = FileCheck{};
  return DriverFor(decl).Check(decl, out);
}

bool FileExists(std::string_view name) {
  struct stat st;
  // Asks only whether stat succeeds, so a folder of that name counts as well.
  return ::stat(ResolveDataPath(name).c_str(), &st) == 0;
}

// Begins a transaction on each file in turn. A file joins the list only once its Begin has
// succeeded, so when a later one fails, the list holds exactly those that must be rolled back, and
// the thread ends up with no transaction.
int Logout(int timeoutSeconds, const std::vector<File*>& files) {
  auto& t = Transaction();
  if (!t.empty()) return FailWith(56, "", "LOGOUT: this thread already has a transaction; COMMIT or ROLLBACK it first");
  for (File* f : files) {
    if (!f || !f->IsOpen()) {
      // Called on the driver directly, so callbacks that heard a file's LOGOUT are not told of
      // this undoing.
      for (File* g : t) g->driverFile()->Rollback();
      t.clear();
      return FailWith(ErrFileNotOpen, "", "LOGOUT: " + (f ? f->Decl().Name() : std::string("a file")) + " is not open");
    }
    // The driver takes milliseconds: 5 seconds becomes 5000, and a negative timeout counts as 0,
    // no waiting.
    int rc = f->Run(OpLogout, [&] { return f->driverFile()->Begin(std::max(0, timeoutSeconds) * 1000); });
    if (rc != ErrNone) {
      // Kept aside because the rollbacks may replace the error that explains why LOGOUT failed.
      SavedError e = SavedError::Now();
      for (File* g : t) g->driverFile()->Rollback();
      t.clear();
      e.Put();
      return rc;
    }
    t.push_back(f);
  }
  ClearError();
  return ErrNone;
}

int Commit() {
  auto& t = Transaction();
  if (t.empty()) return FailWith(ErrBadParameter, "", "COMMIT without LOGOUT");
  int first = ErrNone;
  SavedError err{};
  // Once one file could not commit, the files after it are rolled back
  // rather than committed, so that as little as possible of a failed
  // transaction stays.
  for (File* f : std::vector<File*>(t)) {
    if (first != ErrNone) {
      f->driverFile()->Rollback();
      continue;
    }
    int rc = f->Run(OpCommit, [&] { return f->driverFile()->Commit(); });
    if (rc != ErrNone) {
      first = rc;
      // Saved before the rollback below can overwrite it; put back once the list is empty.
      err = SavedError::Now();
      f->driverFile()->Rollback();
    }
  }
  t.clear();
  if (first != ErrNone) {
    err.Put();
    return first;
  }
  ClearError();
  return ErrNone;
}

// Unlike Commit, a failure changes nothing for the files after it: each is still rolled back, and
// the first error code is returned. The list is emptied either way, so the thread can LOGOUT
// again.
int Rollback() {
  auto& t = Transaction();
  if (t.empty()) return FailWith(ErrBadParameter, "", "ROLLBACK without LOGOUT");
  int first = ErrNone;
  for (File* f : std::vector<File*>(t)) {
    int rc = f->Run(OpRollback, [&] { return f->driverFile()->Rollback(); });
    if (rc != ErrNone && first == ErrNone) first = rc;
  }
  t.clear();
  if (first == ErrNone) ClearError();
  return first;
}

}  // namespace rt
