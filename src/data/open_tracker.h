// Open trackers: the objects that open and close a file physically for
// FileAccess objects.
//
// A threaded file (one instance per thread) gives every access object a
// private FileOpenTracker.  A file shared by all threads has one
// SharedFileOpenTracker for the whole process, found through the
// process-wide OpenTrackerTable; it counts the physical opens of all
// threads, so the file is opened once and closed when the last user lets go.
//
// Lock order: the table's section is always taken before a tracker's CSECT.
#pragma once

#include <cstdint>

#include "data/file_open_server.h"
#include "window/sync/critical_section_lock.h"

namespace rt {
class File;
}

namespace kit {

class FileOpenTracker : public IFILEOPENSERVER {
 public:
  FileOpenTracker() = default;
  virtual ~FileOpenTracker() = default;
  FileOpenTracker(const FileOpenTracker&) = delete;
  FileOpenTracker& operator=(const FileOpenTracker&) = delete;

  virtual void Dispose();              // nothing to free
  virtual void Setup(rt::File* file);  // MYFILE := file

  uint8_t OpenShared(int mode) override;
  uint8_t CloseShared() override;
  void Retain() override;
  void Release() override;  // the last release deletes the tracker

  rt::File* MYFILE = nullptr;  // the file it opens and closes
  int32_t USAGE = 0;  // users beyond the first
};

class SharedFileOpenTracker : public IFILEOPENSERVER {
 public:
  SharedFileOpenTracker();
  virtual ~SharedFileOpenTracker();
  SharedFileOpenTracker(const SharedFileOpenTracker&) = delete;
  SharedFileOpenTracker& operator=(const SharedFileOpenTracker&) = delete;

  virtual void Dispose();              // disposes CSECT
  virtual void Setup(rt::File* file);  // MYFILE := file, FILEUSAGECOUNT := 0

  // Each holds CSECT for its whole run.
  uint8_t OpenShared(int mode) override;
  uint8_t CloseShared() override;
  void Retain() override;
  // Holds the table's section, then CSECT; the last user removes the
  // table entry and deletes the tracker.
  void Release() override;

  rt::File* MYFILE = nullptr;  // the file it opens and closes
  int32_t USAGE = 0;  // users beyond the first
  CriticalSectionLock* CSECT = nullptr;  // serialises its opens and closes across threads
  int32_t FILEUSAGECOUNT = 0;  // physical opens not yet closed, all threads
};

// The tracker for an access object of `file`, chosen under the table's
// section: a new private tracker for a threaded file, else the file's
// shared tracker (retained) or a new one entered in the table.
IFILEOPENSERVER* SelectOpenTracker(rt::File* file);

// The process-wide table, for the file access module's process handlers
// and for tests.
void OpenTrackerTableStart();  // empties the table
void OpenTrackerTableStop();   // frees every tracker still in it
SharedFileOpenTracker* FindSharedTracker(rt::File* file);
CriticalSectionLock& OpenTrackerTableLock();

}  // namespace kit
