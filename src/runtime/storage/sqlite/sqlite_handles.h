// Descriptors of the data files, kept in one table for the process.
//
// SQLite locks a file with POSIX locks, which belong to the process, not to
// a descriptor: closing any descriptor of the file drops every such lock
// the process holds on it, those of a connection another thread has open
// included.  A connection that lost its shared lock looks gone to the other
// stations; the last of them to close removes the log beneath it, and the
// file reads as malformed thereafter.  So the driver never closes a
// descriptor of a data file while one of its connections may have the file
// open: it takes its descriptors from this table and gives them back, and
// the table closes those of a file only once no handle of it is held.
// Every connection the driver opens on a data file lives inside a handle
// of that file (the station's lock, or for a check a handle without one).
#pragma once

#include <sys/types.h>

#include <string>

namespace rt::sql {

class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle() { Release(); }
  FileHandle(FileHandle&& o) noexcept;
  FileHandle& operator=(FileHandle&& o) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // A descriptor of the file at `path`, opened to read, never through a
  // link.  Answers 0 or the errno of the failed open (ELOOP for a link).
  int Take(const std::string& path);

  // flock() without waiting: locks belong to the open file description, so
  // every holder has a descriptor of its own and two holders in one process
  // exclude each other as two processes do.  SQLite's POSIX locks are
  // separate and unaffected.
  bool Lock(bool exclusive);

  // Does `path` still name the file this handle holds?
  bool Names(const std::string& path) const;

  // Unlocks and gives the descriptor back to the table.
  void Release();

  bool held() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool locked_ = false;
};

}  // namespace rt::sql
