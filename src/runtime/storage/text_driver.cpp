// The text-file driver: one record per line.  ADD appends the record's
// bytes without their trailing blanks and a line end in a single write to
// a descriptor opened for appending, so stations that append to the same
// file at once never split each other's lines.  Files are shared with
// everybody (deny none); there are no keys.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/core/error_state.h"
#include "runtime/storage/driver.h"
#include "runtime/storage/file_error.h"
#include "runtime/storage/position.h"

namespace rt {
namespace {


int NotSupported(const FileDecl& decl, std::string_view what) {
  return FailWith(ErrNotSupported, "",
                  std::string(what) + " is not supported by the text-file driver (" + decl.Name() + ")");
}

// The errno arrives as a value because building the message makes library calls that could change
// the global one. ENOENT becomes ErrNotFound, the three permission codes ErrAccessDenied, and
// anything else, such as ENOSPC, ErrDriver.
int OsFail(const FileDecl& decl, const std::string& path, std::string_view doing, int e) {
  int code = e == ENOENT ? ErrNotFound : (e == EACCES || e == EPERM || e == EROFS) ? ErrAccessDenied : ErrDriver;
  return FailWith(code, std::strerror(e),
                  "Error " + std::string(doing) + " the text file " + decl.Name() + " (" + path + "): " +
                      std::strerror(e));
}

int LinkRefused(const FileDecl& decl, const std::string& path) {
  return FailWith(ErrAccessDenied, "ELOOP",
                  "The text file " + decl.Name() + " (" + path +
                      ") is a symbolic link; it is not written through a link (replace the link by the file itself)");
}

class TextFile;

// Keeps its place as byte offsets of its own, so cursors over one file do not move each other.
// They do share the file's current record, which every successful read replaces. The file pointer
// is not owned, so the file must outlive its cursors and their clones.
class TextCursor final : public DriverCursor {
 public:
  explicit TextCursor(TextFile* f) : file_(f) {}
  int SetStart() override { offset_ = 0; ClearError(); return ErrNone; }
  int SetFrom(const RecordImage&, int) override;
  int Reset(std::string_view position) override;
  int Next(RecordImage& image) override;
  int Previous(RecordImage&) override;
  // Positions are offsets plus one, which leaves 0 free to mean that nothing was read yet: the
  // first line, at offset 0, has id 1.
  std::string Position() const override { return last_ ? EncodePosition("F", last_, {}) : ""; }
  void Flush() override {}
  std::unique_ptr<DriverCursor> Clone() const override { return std::make_unique<TextCursor>(*this); }

 private:
  TextFile* file_;
  int64_t offset_ = 0;  // where the next line starts
  int64_t last_ = 0;    // 1 + the offset of the line read last
};

class TextFile final : public DriverFile {
 public:
  TextFile(const FileDecl& decl, std::string path, int fd, bool readOnly)
      : decl_(decl), path_(std::move(path)), fd_(fd), readOnly_(readOnly) {}
  ~TextFile() override { Close(); }

  // Setting the descriptor to -1 lets the destructor call this again after an explicit close
  // without closing a number the system may have reused.
  int Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ClearError();
    return ErrNone;
  }
  bool ReadOnly() const override { return readOnly_; }
  std::unique_ptr<DriverCursor> OpenCursor(CursorSpec wanted, int* code) override {
    if (!wanted.order.empty() || !wanted.condition.empty()) {
      *code = NotSupported(decl_, "An ordered or filtered read");
      return nullptr;
    }
    *code = ErrNone;
    ClearError();
    return std::make_unique<TextCursor>(this);
  }
  int Get(int, RecordImage&) override { return NotSupported(decl_, "GET by key"); }
  // Undoes the plus one of Position: id 41 reads the line at offset 40. The start of the following
  // line is dropped, so no cursor moves, but the line becomes the file's current record.
  int GetAt(std::string_view position, RecordImage& image) override {
    auto d = DecodePosition(position);
    if (!d) return FailWith(ErrBadParameter, "", "Not a position of the text file " + decl_.Name());
    int64_t next;
    return ReadLine(d->id - 1, image, &next);
  }
  std::string Position(int) const override { return cur_.id ? EncodePosition("F", cur_.id, {}) : ""; }

  // Trailing blanks and NUL bytes are cut: a 4-byte record "AB  " is written as "AB" and a line
  // end, 3 bytes, and an all-blank record as a line end alone. Reading pads with blanks, so
  // trailing NULs come back as blanks.
  int Add(RecordImage& image) override {
    if (readOnly_) return FailWith(ErrAccessDenied, "", decl_.Name() + " is open read-only; the line was not written");
    size_t n = decl_.Layout().Size();
    const char* p = reinterpret_cast<const char*>(image.record);
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
    std::string line(p, n);
    line += '\n';
    ssize_t w = ::write(fd_, line.data(), line.size());
    // A short write sets no errno, so ENOSPC is reported in its place, which OsFail turns into
    // ErrDriver.
    if (w != static_cast<ssize_t>(line.size())) return OsFail(decl_, path_, "writing to", w < 0 ? errno : ENOSPC);
    ClearError();
    return ErrNone;
  }
  int Put(RecordImage&) override { return NotSupported(decl_, "PUT"); }
  int Delete() override { return NotSupported(decl_, "DELETE"); }
  int Duplicate(int, const RecordImage&, bool* d) override {
    *d = false;
    ClearError();
    return ErrNone;
  }
  int Send(std::string_view, std::string* reply) override {
    if (reply) reply->clear();
    ClearError();
    return ErrNone;
  }
  int Begin(int) override { return NotSupported(decl_, "LOGOUT"); }
  int Commit() override { return NotSupported(decl_, "COMMIT"); }
  int Rollback() override { return NotSupported(decl_, "ROLLBACK"); }
  RecordPointer& Current() override { return cur_; }
  void RestoreCurrent(const RecordPointer& p) override { cur_ = p; }
  void EndReads() override {}

  // Reads the line at `offset` into the record; *next is where the next
  // line starts.
  int ReadLine(int64_t offset, RecordImage& image, int64_t* next) {
    size_t size = decl_.Layout().Size();
    std::string line;
    char buf[4096];
    int64_t at = offset;
    bool any = false;
    while (true) {
      ssize_t got = ::pread(fd_, buf, sizeof buf, at);
      if (got < 0) return OsFail(decl_, path_, "reading", errno);
      if (got == 0) break;
      any = true;
      const char* nl = static_cast<const char*>(std::memchr(buf, '\n', static_cast<size_t>(got)));
      if (nl) {
        line.append(buf, nl - buf);
        at += (nl - buf) + 1;
        *next = at;
        return Fill(line, offset, image, size);
      }
      line.append(buf, static_cast<size_t>(got));
      at += got;
    }
    // Only a first read of zero bytes means the end. An empty line still delivers its line end, so
    // it counts as a record, all blanks.
    if (!any) {
      SetError(ErrNoMoreRecords);
      return ErrNoMoreRecords;
    }
    *next = at;  // a last line without its line end
    return Fill(line, offset, image, size);
  }

 private:
  // Fits the line to the record: with a size of 10, "ABC" gets 7 blanks after it, and a 12-byte
  // line loses its last 2 bytes. The caller has already found the next line from the full length,
  // so the cut part is not read as another record.
  int Fill(const std::string& line, int64_t offset, RecordImage& image, size_t size) {
    size_t n = std::min(size, line.size());
    std::memcpy(image.record, line.data(), n);
    std::memset(image.record + n, ' ', size - n);
    cur_.id = offset + 1;
    ClearError();
    return ErrNone;
  }

  // Held by reference, so the declaration must outlive the open file.
  const FileDecl& decl_;
  std::string path_;
  int fd_;
  bool readOnly_;
  RecordPointer cur_;
};

int TextCursor::SetFrom(const RecordImage&, int) { return SetStart(); }

// Goes to the line itself, not past it, so the following Next reads that line again.
int TextCursor::Reset(std::string_view position) {
  auto d = DecodePosition(position);
  if (!d) return FailWith(ErrBadParameter, "", "Not a position of a text file");
  offset_ = d->id - 1;
  ClearError();
  return ErrNone;
}

// The cursor moves only after a successful read. At the end of the file it stays put, so a later
// Next tries the same offset again and finds a line appended meanwhile.
int TextCursor::Next(RecordImage& image) {
  int64_t next = offset_;
  int code = file_->ReadLine(offset_, image, &next);
  if (code == ErrNone) {
    last_ = offset_ + 1;
    offset_ = next;
  }
  return code;
}

int TextCursor::Previous(RecordImage&) {
  return FailWith(ErrNotSupported, "", "PREVIOUS is not supported by the text-file driver");
}

class TextFileDriver final : public Driver {
 public:
  std::string PathOf(const FileDecl& decl) const override {
    return decl.ExternalName().empty() ? decl.Name() : decl.ExternalName();
  }
  int Open(const FileDecl& decl, int mode, std::unique_ptr<DriverFile>* out) override {
    std::string path = PathOf(decl);
    // Writing opens with O_RDWR because the same descriptor also serves the reads in ReadLine.
    bool write = OpenWrites(mode);
    // A log written through a symbolic link would append to whatever the
    // link's maker chose; such a file is only ever read.
    int fd = ::open(path.c_str(), (write ? O_RDWR | O_APPEND | O_NOFOLLOW : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
      // Saved at once, since the calls that build the messages may overwrite errno.
      int e = errno;
      if (e == ELOOP) return LinkRefused(decl, path);
      if (e == ENOENT) return FailWith(ErrNotFound, "ENOENT", "The text file " + decl.Name() + " (" + path + ") does not exist");
      return OsFail(decl, path, "opening", e);
    }
    *out = std::make_unique<TextFile>(decl, path, fd, !write);
    ClearError();
    return ErrNone;
  }
  // O_TRUNC empties a file that already exists. The descriptor is closed again, so the file still
  // has to be opened before use.
  int Create(const FileDecl& decl) override {
    std::string path = PathOf(decl);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == ELOOP) return LinkRefused(decl, path);
    if (fd < 0) return OsFail(decl, path, "creating", errno);
    ::close(fd);
    ClearError();
    return ErrNone;
  }
  int Build(const FileDecl& decl) override { return NotSupported(decl, "BUILD"); }
};

}  // namespace

Driver& TextDriver() {
  static TextFileDriver driver;
  return driver;
}

// Every kind other than Text goes to the keyed driver.
Driver& DriverFor(const FileDecl& decl) {
  return decl.Driver() == DriverKind::Text ? TextDriver() : KeyedDriver();
}

}  // namespace rt
