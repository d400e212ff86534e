// FileAccess: life cycle, error reporting, counted and physical opens.
#include "data/file_access.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "data/busy_cursor.h"
#include "data/file_registry.h"
#include "data/open_tracker.h"
#include "errors/error_reporter.h"
#include "errors/message_numbers.h"
#include "runtime/core/error_state.h"
#include "runtime/data/expr/bindings.h"
#include "runtime/storage/driver.h"
#include "runtime/storage/file.h"
#include "runtime/storage/properties.h"

namespace kit {
namespace {

std::string Clipped(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Not one of the default table's: registered the first time it is needed,
// in the one reporter all threads share.  Only for a while, and no fault
// of this station's, so a notice: the window that wanted the file closes
// and the program goes on.
void RegisterFileInUseMessage(ErrorReporter* errors) {
  if (errors == nullptr) return;
  ErrorEntryCopy entry;
  if (errors->CopyErrorEntry(kMsgFileInUse, entry) == SevBenign) return;
  errors->RegisterError(kMsgFileInUse,
                        "%File is in use by another station (an import or a rebuild); try again when it has finished",
                        "File In Use", SevNotify, "");
}

}  // namespace

FileAccess::~FileAccess() {
  if (INITIALIZED && !KILLED) FileAccess::Shutdown();
  // A prepared object that was never set up is still registered.
  if (FileRegistry* r = FindThreadFileRegistry()) r->UnregisterFileAccess(this);
}

// ---------------------------------------------------------------------------
// Errors

void FileAccess::SetLastError(int number) {
  // The runtime's error state is captured at once, before a later call can replace it.
  if (ERRORS) ERRORS->CaptureRuntimeError();
  LASTERROR = number;
}

// Without a reporter nothing is shown and the answer is SevNotify, so failures still reach the
// caller.
Severity FileAccess::ReportLastError() {
  if (!ERRORS) return SevNotify;
  ERRORS->NoteFile(DisplayName());
  return ERRORS->HandleError(static_cast<uint16_t>(LASTERROR));
}

Severity FileAccess::ReportError(int number) {
  SetLastError(number);
  return ReportLastError();
}

Severity FileAccess::ReportErrorWithText(int number, std::string_view text) {
  if (!ERRORS) return SevNotify;
  ERRORS->NoteFile(DisplayName());
  return ERRORS->RaiseWithText(static_cast<uint16_t>(number), text);
}

// A FILENAME reference wins because it follows a name that changes while running; FILENAMEVALUE is
// the copy taken in Setup.
std::string FileAccess::DisplayName() const {
  if (!FILENAME.IsNull()) return Clipped(FILENAME.Text());
  return Clipped(FILENAMEVALUE);
}

// ---------------------------------------------------------------------------
// Life cycle

void FileAccess::Prepare() {
  OPENED = 0;
  // With lazy opening, OpenFile only counts, and the physical open waits until ClaimFile needs the
  // file.
  LAZYOPEN = 1;
  KILLED = 0;
  ThreadFileRegistry().RegisterFileAccess(this);
}

void FileAccess::Setup(rt::File* file, ErrorReporter* reporter) {
  ERRORS = reporter;
  FILE = file;
  if (OPENER) OPENER->Release();  // set up a second time: the old tracker goes
  OPENER = SelectOpenTracker(file);
  KEYS = std::make_unique<std::vector<KeyEntry>>();
  BUFFERS = std::make_unique<std::vector<SavedBufferEntry>>();
  SAVED = std::make_unique<std::vector<SavedFileState>>();
  FIELDS = std::make_unique<std::vector<FieldDescription>>();
  current_ = nullptr;
  SKIPHELDRECORDS = 0;
  OPENMODE = rt::OpenReadWrite | rt::DenyNone;
  CREATE = 1;
  LOCKRECOVER = 10;
  PRIMARYKEY = 0;
  if (file) {
    FILENAMEVALUE = file->Property(rt::PropName);
    if (!BUFFER.address) BUFFER = RecordRef{file->Record(), &file->Decl().Layout(), file->RecordSize()};
  }
  CLEANEDUP = 0;
  INITIALIZED = 1;
  KILLED = 0;
  FILECALLBACKINTERFACE = this;
  if (file) file->RegisterCallback(FILECALLBACKINTERFACE);
}

void FileAccess::Shutdown() {
  if (!INITIALIZED || KILLED) return;
  CleanUp();
  if (FILE) FILE->UnregisterCallback(FILECALLBACKINTERFACE);
  KILLED = 1;
  INITIALIZED = 0;
}

void FileAccess::Dispose() {
  if (!KILLED) Shutdown();
  FILENAME = rt::AnyRef();
}

void FileAccess::CleanUp() {
  if (CLEANEDUP) return;
  // Set first so that a repeated call does nothing. The files are closed while the tracker still
  // exists, and saved states are freed through FILE before their list goes.
  CLEANEDUP = 1;
  while (OPENED > 0) CloseFile();
  if (FileRegistry* r = FindThreadFileRegistry()) r->UnregisterFileAccess(this);
  KEYS.reset();
  current_ = nullptr;
  PREVIOUSBUFFER.reset();
  BUFFERS.reset();
  if (SAVED && FILE) {
    for (const auto& s : *SAVED) FILE->FreeState(s.STATE);
  }
  SAVED.reset();
  FIELDS.reset();
  if (OPENER) OPENER->Release();
  OPENER = nullptr;
  FILENAME = rt::AnyRef();
}

void FileAccess::RegisterFields() {
  if (BUFFER.address && BUFFER.layout) rt::BIND(*BUFFER.layout, BUFFER.address);
}

// ---------------------------------------------------------------------------
// Opening and closing

Severity FileAccess::ClaimFile(int useType) {
  INUSEFILE = 1;
  Severity result = SevBenign;
  if (useType == UseEnsureOpen) {
    if (LAZYOPEN && OPENED < 1) {
      if (USED) {
        CountedOpen(true, false);
      } else {
        // The forced open counts once more; taking that back leaves one
        // counted open and the physical open.
        ++OPENED;
        // OPENED is already 1 here, so the ClaimFile call inside PhysicalOpen does nothing; at 0
        // the two would call each other endlessly. The count goes 0, 1, 2, 1 on success and
        // returns to 0 on failure.
        CountedOpen(true, true);
        --OPENED;
      }
    }
  } else {
    if (useType != UseCheckOnly) ThreadFileRegistry().RecordUse(this, useType);
    if (LAZYOPEN && !USED) {
      if (OPENED < 1) {
        result = ReportError(kMsgFileUsedBeforeOpen);
      } else {
        // Values the caller placed in the record before the first physical open must survive it.
        uint16_t id = SaveRecordBuffer();
        result = PhysicalOpen(true);
        RestoreRecordBuffer(id, true);
      }
    }
  }
  INUSEFILE = 0;
  return result;
}

Severity FileAccess::OpenFile() { return CountedOpen(true, false); }
Severity FileAccess::TryOpenFile() { return CountedOpen(false, false); }

// Only the first open of a file that is not lazy, or a forced one, touches the disk. A failed
// physical open is not counted, so it needs no CloseFile.
Severity FileAccess::CountedOpen(bool report, bool force) {
  ThreadFileRegistry().NoteOpen(this);
  RegisterFields();
  if (force || (!LAZYOPEN && OPENED == 0)) {
    Severity r = PhysicalOpen(report);
    if (r != SevBenign) return r;
  }
  ++OPENED;
  return SevBenign;
}

Severity FileAccess::FailOpen(int number, bool report) {
  SetLastError(number);
  return report ? ReportLastError() : SevNotify;
}

int FileAccess::OpenWhenFree() {
  constexpr std::chrono::milliseconds kLookAgain{100};
  const auto until = std::chrono::steady_clock::now() + inUseWait_;
  int code = rt::ErrFileInUse;
  BusyCursor busy;
  while (code == rt::ErrFileInUse) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::milliseconds::zero()) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kLookAgain));
    code = OPENER->OpenShared(OPENMODE);
  }
  return code;
}

Severity FileAccess::PhysicalOpen(bool report) {
  if (ClaimFile(UseEnsureOpen) != SevBenign) return FailOpen(kMsgFileOpenError, report);
  for (int attempt = 0; attempt < 2; ++attempt) {
    int code = OPENER ? OPENER->OpenShared(OPENMODE) : static_cast<int>(rt::ErrFileNotOpen);
    if (code == rt::ErrAccessDenied && FILE) {
      // Another station may hold a lock that the driver can recover.
      FILE->Send("Recover=" + std::to_string(LOCKRECOVER));
      code = OPENER->OpenShared(OPENMODE);
    }
    // Held by another station, not refused: neither a permissions problem
    // (no read-only retry) nor a reason to end the program.
    if (code == rt::ErrFileInUse) code = OpenWhenFree();
    switch (code) {
      case rt::ErrNone:
        USED = 1;
        ATEOF = 0;
        AUTOINCDONE = 0;
        return SevBenign;
      case rt::ErrFileInUse:
        RegisterFileInUseMessage(ERRORS);
        return FailOpen(kMsgFileInUse, report);
      case rt::ErrAccessDenied:
        if (!rt::OpenWrites(OPENMODE)) return FailOpen(kMsgFileOpenError, report);
        OPENMODE &= rt::OpenSharingMask;  // read-only from now on
        ReportError(kMsgAccessDeniedReadOnly);
        continue;
      case rt::ErrNotFound:
        if (!CREATE) return FailOpen(kMsgFileOpenError, report);
        if (FILE && FILE->Create() == rt::ErrNone) continue;
        {
          const bool noRoom = rt::FileErrorCodeNow() == rt::kDiskFullCode;
          // Another station may have made it at the same moment, and have it
          // open already: then it is there to open.
          int again = OPENER ? OPENER->OpenShared(OPENMODE) : static_cast<int>(rt::ErrFileNotOpen);
          // No room on the disk to make it: it reads as empty and refuses
          // every write, so a full disk ends no window that only reads.
          if (again != rt::ErrNone && noRoom) again = OPENER->OpenShared(OPENMODE | rt::OpenEmptyWhenFull);
          if (again == rt::ErrNone) {
            USED = 1;
            ATEOF = 0;
            AUTOINCDONE = 0;
            return SevBenign;
          }
        }
        return FailOpen(kMsgFileCreationError, report);
      case rt::ErrInvalidKeyFile:
        SetLastError(kMsgInvalidKey);
        if (!report) return SevNotify;
        ReportLastError();
        if (FILE && FILE->Build() == rt::ErrNone) continue;
        return ReportError(kMsgKeyNotBuilt);
      default:
        return FailOpen(kMsgFileOpenError, report);
    }
  }
  return FailOpen(kMsgFileOpenError, report);
}

// Undoes one counted open, and the last one closes the file. An extra call leaves the count at 0.
Severity FileAccess::CloseFile() {
  ++INCLOSE;
  if (FileRegistry* r = FindThreadFileRegistry()) r->NoteClose(this);
  if (OPENED != 0) {
    --OPENED;
    if (OPENED == 0) {
      // Only a physical open is closed: a shared tracker counts the opens
      // of every thread, and a lazily opened file may never have opened.
      if (INITIALIZED && USED && OPENER) OPENER->CloseShared();
      // Cleared so that the next use makes a new physical open.
      USED = 0;
    }
  }
  --INCLOSE;
  return SevBenign;
}

}  // namespace kit
