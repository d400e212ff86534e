#include "runtime/storage/sqlite/sqlite_handles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace rt::sql {
namespace {

struct Identity {
  dev_t dev;
  ino_t ino;
  bool operator<(const Identity& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

struct Kept {
  std::vector<int> idle;  // unlocked, ready for the next holder
  int held = 0;
};

// Descriptors are closed under the mutex: a handle taken meanwhile, and the
// connection opened after it, must come after the close, whose drop of the
// process's locks then finds none of theirs.
std::mutex& TableMutex() {
  static std::mutex m;
  return m;
}

std::map<Identity, Kept>& Table() {
  static auto* table = new std::map<Identity, Kept>;  // outlives every thread's files
  return *table;
}

}  // namespace

FileHandle::FileHandle(FileHandle&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), dev_(o.dev_), ino_(o.ino_), locked_(std::exchange(o.locked_, false)) {}

FileHandle& FileHandle::operator=(FileHandle&& o) noexcept {
  if (this != &o) {
    Release();
    fd_ = std::exchange(o.fd_, -1);
    dev_ = o.dev_;
    ino_ = o.ino_;
    locked_ = std::exchange(o.locked_, false);
  }
  return *this;
}

int FileHandle::Take(const std::string& path) {
  Release();
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode)) return ELOOP;
  {
    std::lock_guard<std::mutex> lock(TableMutex());
    auto it = Table().find({st.st_dev, st.st_ino});
    if (it != Table().end() && !it->second.idle.empty()) {
      fd_ = it->second.idle.back();
      it->second.idle.pop_back();
      ++it->second.held;
      dev_ = st.st_dev;
      ino_ = st.st_ino;
      return 0;
    }
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno;
  // Filed under what was opened, which a rename since the lstat may have
  // made another file than the one looked up.
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);  // never known to anyone: no connection of this file has it
    return e;
  }
  std::lock_guard<std::mutex> lock(TableMutex());
  ++Table()[{st.st_dev, st.st_ino}].held;
  fd_ = fd;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return 0;
}

bool FileHandle::Lock(bool exclusive) {
  if (fd_ < 0 || flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) return false;
  locked_ = true;
  return true;
}

bool FileHandle::Names(const std::string& path) const {
  struct stat st;
  return fd_ >= 0 && ::stat(path.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
}

void FileHandle::Release() {
  if (fd_ < 0) return;
  if (locked_) flock(fd_, LOCK_UN);
  locked_ = false;
  std::lock_guard<std::mutex> lock(TableMutex());
  auto it = Table().find({dev_, ino_});
  Kept& kept = it->second;
  kept.idle.push_back(std::exchange(fd_, -1));
  if (--kept.held == 0) {
    // No handle left, so no connection of this process has the file open
    // and closing drops no lock of theirs; a file replaced by a rebuild
    // gives its space back.
    for (int fd : kept.idle) ::close(fd);
    Table().erase(it);
  }
}

}  // namespace rt::sql
