#include "runtime/ini/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "runtime/core/data_folder.h"
#include "runtime/core/error_state.h"
#include "runtime/ini/ini_faults.h"

namespace rt {
namespace {

// Settings files are small; anything this big is not one, and rewriting it
// through memory would be unwise.
constexpr off_t kMaxFileSize = 16 * 1024 * 1024;

std::atomic<int> g_fault{static_cast<int>(IniWriteStep::None)};
std::atomic<int> g_lockTimeoutMs{2000};

bool FaultAt(IniWriteStep step) { return g_fault.load() == static_cast<int>(step); }

// What identifies one version of a file's contents: a rename gives a new
// inode, an edit in place a new time or size.
struct FileKey {
  dev_t dev = 0;
  ino_t ino = 0;
  long long mtimeNs = 0;
  off_t size = 0;
  bool operator==(const FileKey&) const = default;
};

FileKey KeyOf(const struct stat& st) {
  FileKey k;
  k.dev = st.st_dev;
  k.ino = st.st_ino;
  k.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  k.size = st.st_size;
  return k;
}

struct CacheSlot {
  FileKey key;
  std::shared_ptr<const IniDocument> doc;
};

// Parsed files by path, so that a window restoring a dozen entries reads
// the file once.  Small and bounded: a program has a handful of settings
// files.
class DocumentCache {
 public:
  std::shared_ptr<const IniDocument> Find(const std::string& path, const FileKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = slots_.find(path);
    if (it == slots_.end() || !(it->second.key == key)) return nullptr;
    return it->second.doc;
  }
  void Store(const std::string& path, const FileKey& key, std::shared_ptr<const IniDocument> doc) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (slots_.size() >= 32 && slots_.find(path) == slots_.end()) slots_.clear();
    slots_[path] = CacheSlot{key, std::move(doc)};
  }
  void Forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.erase(path);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, CacheSlot> slots_;
};

DocumentCache& Cache() {
  static DocumentCache cache;
  return cache;
}

// One writer at a time in this process; the file lock below covers other
// processes.  (flock alone would also exclude our own threads, but by
// polling.)
std::mutex& WriterMutex() {
  static std::mutex m;
  return m;
}

int ErrorCodeFor(int err) {
  return (err == ENOENT || err == ENOTDIR) ? ErrNotFound : ErrAccessDenied;
}

bool Fail(int err, const std::string& what, const std::string& path) {
  SetError(ErrorCodeFor(err), what + " settings file \"" + path + "\": " + std::strerror(err));
  return false;
}

// Writing through a symbolic link would let whoever made the link choose
// which file we rewrite (and we may run with more rights than they have),
// so a settings file or its lock that is a link is refused, never followed.
// A settings file that is a link is not read either: settings read from a
// file they can never be saved to would be kept for ever, silently.
bool RefuseLink(const std::string& path, const std::string& name) {
  SetError(ErrAccessDenied, "The settings file \"" + path + "\" is not used: " + name +
                                " is a symbolic link, and settings are never read or written through a link; "
                                "replace the link by the file itself");
  return false;
}

bool IsLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file; on Failed, err holds the reason.
ReadResult ReadWhole(const std::string& path, std::string& text, FileKey& key, struct stat& st,
                     int& err, int extraFlags = 0) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | extraFlags);
  if (fd < 0) {
    err = errno;
    return err == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  }
  ReadResult result = ReadResult::Ok;
  if (fstat(fd, &st) != 0) {
    err = errno;
    result = ReadResult::Failed;
  } else if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    result = ReadResult::Failed;
  } else if (st.st_size > kMaxFileSize) {
    err = EFBIG;
    result = ReadResult::Failed;
  } else {
    key = KeyOf(st);
    text.clear();
    text.reserve(static_cast<size_t>(st.st_size));
    char buf[16384];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err = errno;
        result = ReadResult::Failed;
        break;
      }
      if (n == 0) break;
      text.append(buf, static_cast<size_t>(n));
      if (text.size() > static_cast<size_t>(kMaxFileSize)) {
        err = EFBIG;
        result = ReadResult::Failed;
        break;
      }
    }
  }
  close(fd);
  return result;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Holds the cross-process lock on "<file>.lock" for its lifetime.
class FileLock {
 public:
  ~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }

  bool Acquire(const std::string& path) {
    std::string lockPath = path + ".lock";
    fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ < 0 && errno == ELOOP) return RefuseLink(path, "its lock file " + lockPath);
    if (fd_ < 0) return Fail(errno, "Cannot lock", path);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_lockTimeoutMs.load());
    for (;;) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK && errno != EINTR) return Fail(errno, "Cannot lock", path);
      if (std::chrono::steady_clock::now() >= deadline) {
        SetError(ErrAccessDenied, "Settings file \"" + path + "\" is locked by another program");
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  int fd_ = -1;
};

// Writes text to a temporary file beside path and renames it over path.
// On failure the temporary is gone and path is as it was.
bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode, FileKey& key) {
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = FaultAt(IniWriteStep::CreateTemp) ? (errno = EACCES, -1) : mkstemp(tmp.data());
  if (fd < 0) return Fail(errno, "Cannot write", path);

  auto abandon = [&](int err) {
    close(fd);
    unlink(tmp.c_str());
    return Fail(err, "Cannot write", path);
  };
  if (fchmod(fd, mode) != 0) return abandon(errno);
  if (FaultAt(IniWriteStep::WriteTemp)) return abandon(ENOSPC);
  if (!WriteAll(fd, text)) return abandon(errno ? errno : EIO);
  if (FaultAt(IniWriteStep::SyncTemp)) return abandon(EIO);
  if (fsync(fd) != 0) return abandon(errno);
  struct stat st;
  if (fstat(fd, &st) != 0) return abandon(errno);
  key = KeyOf(st);
  if (close(fd) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return Fail(err, "Cannot write", path);
  }
  int renamed = FaultAt(IniWriteStep::Rename) ? (errno = EACCES, -1) : rename(tmp.c_str(), path.c_str());
  if (renamed != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return Fail(err, "Cannot write", path);
  }
  // Make the rename itself durable; the old or the new file is whole
  // either way, so a failure here is not worth failing the write.
  int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

bool BadName(const char* what, std::string_view name, std::string_view file) {
  SetError(ErrBadParameter, std::string("Cannot write settings file \"") + std::string(file) +
                                "\": invalid " + what + " \"" + std::string(name) + "\"");
  return false;
}

}  // namespace

void SetIniWriteFault(IniWriteStep step) { g_fault.store(static_cast<int>(step)); }
void SetIniLockTimeoutMs(int ms) { g_lockTimeoutMs.store(ms < 0 ? 0 : ms); }

std::string GetIni(std::string_view section, std::string_view entry, std::string_view defaultValue,
                   std::string_view file) {
  std::string path = ResolveDataPath(file);
  if (IsLink(path)) {
    RefuseLink(path, "it");
    return std::string(defaultValue);
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      ClearError();
    } else {
      Fail(errno, "Cannot read", path);
    }
    return std::string(defaultValue);
  }
  std::shared_ptr<const IniDocument> doc = Cache().Find(path, KeyOf(st));
  if (!doc) {
    std::string text;
    FileKey key;
    int err = 0;
    switch (ReadWhole(path, text, key, st, err, O_NOFOLLOW)) {
      case ReadResult::Missing:
        ClearError();
        return std::string(defaultValue);
      case ReadResult::Failed:
        if (err == ELOOP) {
          RefuseLink(path, "it");
          return std::string(defaultValue);
        }
        Fail(err, "Cannot read", path);
        return std::string(defaultValue);
      case ReadResult::Ok:
        break;
    }
    auto parsed = std::make_shared<const IniDocument>(IniDocument::Parse(text));
    Cache().Store(path, key, parsed);
    doc = parsed;
  }
  ClearError();
  std::optional<std::string> value = doc->Get(section, entry);
  return value ? *value : std::string(defaultValue);
}

std::string IniFileRefusal(std::string_view file) {
  std::string path = ResolveDataPath(file);
  if (!IsLink(path)) return {};
  RefuseLink(path, "it");
  std::string why = ErrorTextNow();
  ClearError();
  return why;
}

bool UpdateIniFile(std::string_view file, const std::function<bool(IniDocument&)>& edit) {
  if (file.empty()) {
    SetError(ErrBadParameter, "No settings file name given");
    return false;
  }
  std::string path = ResolveDataPath(file);
  if (IsLink(path)) return RefuseLink(path, "it");
  std::lock_guard<std::mutex> inProcess(WriterMutex());
  FileLock lock;
  if (!lock.Acquire(path)) return false;

  std::string text;
  FileKey key;
  struct stat st;
  int err = 0;
  mode_t mode = 0644;
  bool existed = false;
  // Not through a link made since the check above either.
  switch (ReadWhole(path, text, key, st, err, O_NOFOLLOW)) {
    case ReadResult::Missing:
      text.clear();
      break;
    case ReadResult::Failed:
      if (err == ELOOP) return RefuseLink(path, "it");
      // Rewriting a file we could not read would lose what is in it.
      return Fail(err, "Cannot read", path);
    case ReadResult::Ok:
      mode = st.st_mode & 07777;
      existed = true;
      break;
  }
  IniDocument doc = IniDocument::Parse(text);
  if (!edit(doc)) {
    ClearError();
    return true;
  }
  std::string newText = doc.Text();
  if (existed && newText == text) {
    ClearError();
    return true;
  }
  FileKey newKey;
  if (!ReplaceFile(path, newText, mode, newKey)) {
    Cache().Forget(path);
    return false;
  }
  Cache().Store(path, newKey, std::make_shared<const IniDocument>(std::move(doc)));
  ClearError();
  return true;
}

bool PutIni(std::string_view section, std::string_view entry, std::string_view value,
            std::string_view file) {
  if (!IniDocument::ValidSectionName(section)) return BadName("section name", section, file);
  if (!IniDocument::ValidEntryName(entry)) return BadName("entry name", entry, file);
  if (!IniDocument::ValidValue(value)) return BadName("value for entry", entry, file);
  return UpdateIniFile(file, [&](IniDocument& doc) {
    std::optional<std::string> old = doc.Get(section, entry);
    // An unchanged value need not touch the file.  (The raw text may still
    // differ by surrounding blanks; those do not survive a read anyway.)
    if (old && *old == value) return false;
    return doc.Set(section, entry, value);
  });
}

bool PutIni(std::string_view section, std::string_view entry, std::string_view file) {
  return UpdateIniFile(file, [&](IniDocument& doc) { return doc.Remove(section, entry); });
}

}  // namespace rt
