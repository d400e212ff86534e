/*
 * Opens and closes files for access objects, either directly through a private tracker or by count
 * through one shared tracker per file. SelectOpenTracker picks the kind; its caller is the first
 * user, at USAGE 0, and Retain and Release count the others. Looking up and retaining a shared
 * tracker happens under the table's section, as does its last release, so a tracker found there
 * cannot be deleted before it is retained.
 */
#include "data/open_tracker.h"

#include <map>

#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"
#include "runtime/storage/properties.h"

namespace kit {
namespace {

std::map<rt::File*, SharedFileOpenTracker*>& Table() {
  static auto* table = new std::map<rt::File*, SharedFileOpenTracker*>();
  return *table;
}

bool OpenSucceeded(int code) { return code == rt::ErrNone || code == rt::ErrAlreadyOpen; }

}  // namespace

CriticalSectionLock& OpenTrackerTableLock() {
  static auto* lock = new CriticalSectionLock();
  return *lock;
}

// ---------------------------------------------------------------------------

void FileOpenTracker::Dispose() {}

void FileOpenTracker::Setup(rt::File* file) { MYFILE = file; }

uint8_t FileOpenTracker::OpenShared(int mode) {
  if (!MYFILE) return rt::ErrFileNotOpen;
  int code = MYFILE->Open(mode);
  return OpenSucceeded(code) ? 0 : static_cast<uint8_t>(code);
}

uint8_t FileOpenTracker::CloseShared() {
  if (!MYFILE) return 0;
  return static_cast<uint8_t>(MYFILE->Close());
}

void FileOpenTracker::Retain() { ++USAGE; }

// After two Retains USAGE is 2: two Releases bring it to 0 and the third deletes the tracker.
void FileOpenTracker::Release() {
  if (USAGE == 0) {
    Dispose();
    delete this;
  } else {
    --USAGE;
  }
}

// ---------------------------------------------------------------------------

SharedFileOpenTracker::SharedFileOpenTracker() : CSECT(new CriticalSectionLock()) {}

SharedFileOpenTracker::~SharedFileOpenTracker() { delete CSECT; }

void SharedFileOpenTracker::Dispose() {
  delete CSECT;
  // Null, so that the destructor does not delete the section a second time.
  CSECT = nullptr;
}

void SharedFileOpenTracker::Setup(rt::File* file) {
  MYFILE = file;
  FILEUSAGECOUNT = 0;
}

// Only an open that finds the count at 0 reaches the file; the mode of later ones is ignored. A
// failure leaves the count at 0, so the next call tries again.
uint8_t SharedFileOpenTracker::OpenShared(int mode) {
  CriticalScope hold(*CSECT);
  if (FILEUSAGECOUNT == 0) {
    int code = MYFILE ? MYFILE->Open(mode) : rt::ErrFileNotOpen;
    if (!OpenSucceeded(code)) return static_cast<uint8_t>(code);
  }
  ++FILEUSAGECOUNT;
  return 0;
}

uint8_t SharedFileOpenTracker::CloseShared() {
  CriticalScope hold(*CSECT);
  if (FILEUSAGECOUNT > 0) {
    if (FILEUSAGECOUNT == 1 && MYFILE) {
      int code = MYFILE->Close();
      if (code != rt::ErrNone) return static_cast<uint8_t>(code);  // the next close tries again
    }
    --FILEUSAGECOUNT;
  }
  return 0;
}

void SharedFileOpenTracker::Retain() {
  CriticalScope hold(*CSECT);
  ++USAGE;
}

void SharedFileOpenTracker::Release() {
  CriticalScope table(OpenTrackerTableLock());
  CriticalScope hold(*CSECT);
  if (USAGE == 0) {
    Table().erase(MYFILE);
    // Left by hand, because Dispose deletes the section being held.
    hold.Leave();
    Dispose();
    delete this;
  } else {
    --USAGE;
  }
}

// ---------------------------------------------------------------------------

IFILEOPENSERVER* SelectOpenTracker(rt::File* file) {
  CriticalScope table(OpenTrackerTableLock());
  // A null file gets a private tracker too, whose OpenShared answers ErrFileNotOpen.
  if (!file || !file->Property(rt::PropFileThreaded).empty()) {
    auto* t = new FileOpenTracker();
    t->Setup(file);
    return t;
  }
  auto it = Table().find(file);
  if (it != Table().end()) {
    it->second->Retain();  // before the section is left: nobody can dispose it meanwhile
    return it->second;
  }
  auto* t = new SharedFileOpenTracker();
  t->Setup(file);
  Table()[file] = t;
  return t;
}

// The tracker is not retained, so the pointer is good only while some user still holds it.
SharedFileOpenTracker* FindSharedTracker(rt::File* file) {
  CriticalScope table(OpenTrackerTableLock());
  auto it = Table().find(file);
  return it == Table().end() ? nullptr : it->second;
}

void OpenTrackerTableStart() {
  CriticalScope table(OpenTrackerTableLock());
  Table().clear();
}

// Deletes the trackers whatever their USAGE, so no user may call one afterwards.
void OpenTrackerTableStop() {
  CriticalScope table(OpenTrackerTableLock());
  for (auto& [file, tracker] : Table()) {
    tracker->Dispose();
    delete tracker;
  }
  Table().clear();
}

}  // namespace kit
