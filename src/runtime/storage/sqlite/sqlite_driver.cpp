// The keyed-file driver: opening, creating and rebuilding the databases.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

#include "runtime/core/data_folder.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/write_refusals.h"
#include "runtime/storage/sqlite/sqlite_check.h"
#include "runtime/storage/sqlite/sqlite_bulk.h"
#include "runtime/storage/sqlite/sqlite_file.h"
#include "runtime/storage/sqlite/sqlite_handles.h"
#include "runtime/storage/sqlite/sqlite_schema.h"

namespace rt {
namespace {

using sql::Exec;

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A missing file gives -1, so a caller's `<= 0` covers both a file that is not there and an empty
// one.
long long SizeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// "data/orders.sqlite" gives "data", "orders.sqlite" gives "." and "/orders.sqlite" gives "/", so
// the result can always be handed to access().
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Label(const FileDecl& decl, const std::string& path) { return decl.Name() + " (" + path + ")"; }

std::string DiskFullReason() { return "the disk it is on is full; make room on it"; }

bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A data file that is a symbolic link is opened by no command: whoever made
// the link would choose which file the program writes (and it may run with
// more rights than they have).  Every open also passes SQLite's NOFOLLOW, so
// a link made after this check is refused all the same.
int RefuseLink(const FileDecl& decl, const std::string& path) {
  return FailWith(ErrAccessDenied, "symbolic link",
                  "The data file " + Label(decl, path) +
                      " is a symbolic link, and data files are never opened through a link "
                      "(put the file itself in the data folder)");
}

// SQLite trusts the page count in the header; a file cut short behind its
// back is caught here, before any read, with a text that says so.  Read
// through a handle of the file (sqlite_handles.h), which `handle` then
// holds: a descriptor of our own, closed, would take SQLite's locks away
// from the connections other threads have open on the file.
int CheckHeader(const FileDecl& decl, const std::string& path, sql::FileHandle* handle) {
  if (int e = handle->Take(path)) {
    if (e == ENOENT) return ErrNotFound;
    if (e == ELOOP) return RefuseLink(decl, path);
    return FailWith(ErrAccessDenied, std::strerror(e),
                    "The data file " + Label(decl, path) + " could not be read: " + std::strerror(e));
  }
  unsigned char h[100];
  ssize_t got = ::pread(handle->fd(), h, sizeof h, 0);
  static const char kMagic[] = "SQLite format 3";
  if (got < 100 || std::memcmp(h, kMagic, 16) != 0) {
    return FailWith(ErrDriver, "not a database",
                    "The file " + Label(decl, path) +
                        " is not a data file of this program (it may be damaged or another kind of file)");
  }
  long long pageSize = (h[16] << 8) | h[17];
  if (pageSize == 1) pageSize = 65536;
  bool countValid = std::memcmp(h + 24, h + 92, 4) == 0;
  long long pages = (static_cast<long long>(h[28]) << 24) | (h[29] << 16) | (h[30] << 8) | h[31];
  struct stat st;
  long long size = ::fstat(handle->fd(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  bool walEmpty = SizeOf(path + "-wal") <= 0;
  if (countValid && walEmpty && pages > 0 && size < pages * pageSize) {
    return FailWith(ErrDriver, "truncated",
                    "The data file " + Label(decl, path) + " is damaged: it is cut short (" +
                        std::to_string(size) + " of " + std::to_string(pages * pageSize) +
                        " bytes); restore it from a backup");
  }
  return ErrNone;
}

// Reads the schema and compares it with the declaration.
int CheckSchema(const FileDecl& decl, sqlite3* db, const std::string& path) {
  std::map<std::string, std::string> indexes;
  bool table = false;
  {
    sql::Stmt s(db, "SELECT type, name, sql FROM sqlite_master WHERE tbl_name = 'records'");
    if (!s.ok()) return sql::Fail(s.prepareResult(), db, Label(decl, path), "opening");
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
      std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
      std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
      const unsigned char* text = sqlite3_column_text(s.get(), 2);
      if (type == "table") table = true;
      if (type == "index") indexes[name] = text ? reinterpret_cast<const char*>(text) : "";
    }
    if (rc != SQLITE_DONE) return sql::Fail(rc, db, Label(decl, path), "opening");
  }
  if (!table) {
    return FailWith(ErrDriver, "no records table",
                    "The file " + Label(decl, path) + " is a database but not a data file of this program");
  }
  {
    sql::Stmt s(db, "SELECT name FROM pragma_table_info('records') ORDER BY cid");
    std::vector<std::string> cols;
    while (s.ok() && sqlite3_step(s.get()) == SQLITE_ROW) {
      cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
    }
    std::vector<std::string> want = {"id", "ver"};
    for (int i = 1; i <= decl.Layout().FieldCount(); ++i) want.push_back(FieldColumn(i));
    for (int b = 1; b <= decl.BlobCount(); ++b) want.push_back(BlobColumn(b));
    if (cols != want) {
      return FailWith(47, "record mismatch",
                      "The records of " + Label(decl, path) +
                          " do not match the declaration (fields or blobs differ); the file was not opened");
    }
  }
  for (int k = 1; k <= decl.KeyCount(); ++k) {
    auto it = indexes.find(sql::IndexName(k));
    if (it == indexes.end() || it->second != sql::CreateIndexSql(decl, k)) {
      return FailWith(ErrInvalidKeyFile, "key " + std::to_string(k),
                      "Key " + decl.Key(k)->label + " of " + Label(decl, path) +
                          " is missing or damaged; rebuild the keys (BUILD)");
    }
  }
  return ErrNone;
}

// Deny-all and deny-write opens are exclusive; the rest share.  The lock
// is the handle's flock(), taken on the handle CheckHeader left in
// `handle`, or on a new one.  Once it holds, the file it locks is the file
// the path names (a station that replaces the file holds it exclusively
// until it has), so the connection opened next is on the locked file.
int TakeLock(const FileDecl& decl, const std::string& path, int mode, sql::FileHandle* handle) {
  const bool exclusive = OpenExcludesOthers(mode);
  for (int tries = 0;; ++tries) {
    if (!handle->held()) {
      int e = handle->Take(path);
      if (e == ELOOP) return RefuseLink(decl, path);
      if (e) return FailWith(ErrAccessDenied, std::strerror(e),
                             "The data file " + Label(decl, path) + " could not be opened: " + std::strerror(e));
    }
    if (!handle->Lock(exclusive)) {
      handle->Release();
      return FailWith(ErrFileInUse, "locked", InUseText(Label(decl, path), exclusive));
    }
    if (handle->Names(path) || tries == 3) return ErrNone;
    handle->Release();  // replaced meanwhile: lock the file that is there now
  }
}

// Can this station not make the file's shared-memory file (a read-only
// folder or mount) although the file needs one?
bool NeedsImmutable(const std::string& path) {
  return !Exists(path + "-shm") && ::access(FolderOf(path).c_str(), W_OK) != 0;
}

// In a URI '?' starts the parameters, '#' a fragment and '%' an escape, so these three are written
// as hex: "a#b" becomes "a%23b". Left as they are, they would make SQLite open another name.
std::string ImmutableUri(const std::string& path) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '?' || c == '#' || c == '%') {
      static const char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
      uri += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      uri += c;
    }
  }
  // immutable=1 promises SQLite that the file does not change, so it takes no locks and looks for
  // no changes; SqliteFile::Fail checks that promise when damage is reported.
  return uri + "?mode=ro&immutable=1";
}

// Did the shared-memory file fail, not the file itself?  A reader of a
// log-mode file grows it before its first read, which a full disk refuses
// (SQLite calls that an I/O error).
bool SharedMemoryFailed(sqlite3* db) {
  switch (sqlite3_extended_errcode(db)) {
    case SQLITE_IOERR_SHMSIZE:
    case SQLITE_IOERR_SHMOPEN:
    case SQLITE_IOERR_SHMMAP:
      return true;
    default:
      return false;
  }
}

// Why a station cannot use the shared-memory file: a full disk, or the
// error the system gave.
std::string SharedMemoryReason(sqlite3* db) {
  int e = sqlite3_system_errno(db);
  if (e == ENOSPC || e == EDQUOT) return DiskFullReason();
  return std::string("its shared-memory file cannot be made (") + (e ? std::strerror(e) : "I/O error") + ")";
}

// The file can be read as it lies on disk, without shared memory, only
// when its log holds nothing that is not in it yet.
int RefuseLogWithoutSharedMemory(const FileDecl& decl, const std::string& path, const std::string& why) {
  return FailWith(ErrAccessDenied, "log without shared memory",
                  "The data file " + Label(decl, path) +
                      " has changes in its log file that are not yet in the file, and it cannot be read here: " + why);
}

// Did the create fail for want of room on the disk (the engine's "full",
// or the system's when the file itself could not be made)?
bool NoRoomNow() {
  const std::string& code = FileErrorCodeNow();
  return code.rfind(sqlite3_errstr(SQLITE_FULL), 0) == 0 || code == std::strerror(ENOSPC) ||
         code == std::strerror(EDQUOT);
}

// A file that could not be made for want of room, as a file on a full disk
// is: nothing in it, and every write refused, saying why.  It lives in
// memory only and ends with the open.
int OpenEmptyStandIn(const FileDecl& decl, const std::string& path, std::unique_ptr<DriverFile>* out);

// A log belongs to one particular database file. Left beside a new file of the same name, it would
// be taken for that file's log.
void RemoveSidecars(const std::string& path) {
  ::unlink((path + "-wal").c_str());
  ::unlink((path + "-shm").c_str());
}

// Writes a new database at a temporary name beside `path`; the caller
// renames it into place, so a half-made file never carries the real name.
int MakeDatabase(const FileDecl& decl, const std::string& path, std::string* tmpOut, sqlite3** dbOut) {
  // A name nobody can guess, made anew here (never an existing file or a
  // link someone left under that name); SQLite takes the empty file as an
  // empty database and must not follow a link put there meanwhile.
  std::string tmp = path + ".new-XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) {
    int e = errno;
    return FailWith(ErrAccessDenied, std::strerror(e),
                    "The data file " + Label(decl, path) + " could not be created: the folder " + FolderOf(path) +
                        " cannot be written to (" + std::strerror(e) + ")");
  }
  ::fchmod(fd, 0644);
  ::close(fd);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  if (rc != SQLITE_OK) {
    int code = sql::Fail(rc, db, Label(decl, path), "creating");
    sqlite3_close_v2(db);
    ::unlink(tmp.c_str());
    if (code == ErrAccessDenied) {
      SetFileError(ErrAccessDenied, std::string(FileErrorCodeNow()),
                   "The data file " + Label(decl, path) + " could not be created: the folder " + FolderOf(path) +
                       " cannot be written to");
    }
    return ErrorCodeNow();
  }
  // Nobody sees the file before Finish, which syncs it once before it
  // takes the real name: a sync per statement would only make the making
  // slower (a crash leaves a file of a temporary name).  The journal stays
  // on disk: with it in memory, SqliteLocksTest's refused bulk load and
  // rebuild on another thread left the open connection without its lock
  // about one run in twenty, for a reason not found yet.
  rc = Exec(db, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF");
  if (rc == SQLITE_OK) rc = Exec(db, sql::CreateTableSql(decl));
  if (rc != SQLITE_OK) {
    int code = sql::Fail(rc, db, Label(decl, path), "creating");
    sqlite3_close_v2(db);
    ::unlink(tmp.c_str());
    return code;
  }
  *tmpOut = tmp;
  *dbOut = db;
  return ErrNone;
}

// Runs after the records are in place, so each index is built in one go and not kept up row by
// row. On failure it leaves `db` open and the temporary file on disk for the caller to clear away.
int AddIndexes(const FileDecl& decl, sqlite3* db, const std::string& path, const BuildProgress& progress = nullptr) {
  for (int k = 1; k <= decl.KeyCount(); ++k) {
    // Reports the keys finished so far: with three keys the calls say 0, 1 and 2 of 3.
    if (progress) progress("building the keys (now " + decl.Key(k)->label + ")", k - 1, decl.KeyCount());
    int rc = Exec(db, sql::CreateIndexSql(decl, k));
    if (rc != SQLITE_OK) {
      // These connections do not have extended result codes on, so RuntimeCode would turn a
      // duplicate into ErrDriver; it is recognised here by its primary code.
      if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
        return FailWith(ErrDuplicateKey, "duplicate",
                        "Key " + decl.Key(k)->label + " of " + Label(decl, path) +
                            " cannot be built: several records have the same values and the key allows no duplicates");
      }
      return sql::Fail(rc, db, Label(decl, path), "building the keys of");
    }
  }
  return ErrNone;
}

// Copies old.records into main.records in row order, a slice at a time,
// so that the progress can say how far it is; one transaction in all.
int CopyRecords(sqlite3* db, const std::string& cols, const BuildProgress& progress) {
  constexpr int kSlice = 50000;
  int64_t total = 0;
  {
    sql::Stmt count(db, "SELECT count(*) FROM old.records");
    if (!count.ok()) return count.prepareResult();
    int rc = sqlite3_step(count.get());
    if (rc != SQLITE_ROW) return rc;
    total = sqlite3_column_int64(count.get(), 0);
  }
  int rc = Exec(db, "BEGIN");
  if (rc != SQLITE_OK) return rc;
  // Each slice goes on after the highest id copied, which seeks straight to its start; an OFFSET
  // would step over the earlier rows again each time.
  sql::Stmt slice(db, "INSERT INTO main.records(" + cols + ") SELECT " + cols +
                          " FROM old.records WHERE id > ?1 ORDER BY id LIMIT " + std::to_string(kSlice));
  sql::Stmt last(db, "SELECT max(id) FROM main.records");
  if (!slice.ok() || !last.ok()) {
    Exec(db, "ROLLBACK");
    return slice.ok() ? last.prepareResult() : slice.prepareResult();
  }
  // Starting from the lowest 64-bit number also takes in records whose id is zero or negative.
  int64_t done = 0, after = std::numeric_limits<int64_t>::min();
  for (;;) {
    if (progress) progress("copying the records", done, total);
    slice.Reset();
    sqlite3_bind_int64(slice.get(), 1, after);
    rc = sqlite3_step(slice.get());
    if (rc != SQLITE_DONE) break;
    int copied = sqlite3_changes(db);
    // An empty slice ends the loop. 120000 records go in slices of 50000, 50000 and 20000, and a
    // fourth that copies none sets SQLITE_OK.
    if (copied == 0) {
      rc = SQLITE_OK;
      break;
    }
    done += copied;
    last.Reset();
    // This relies on `cols` carrying the id, so that the highest id in the new table is the last
    // one taken from the old.
    rc = sqlite3_step(last.get());
    if (rc != SQLITE_ROW) break;
    after = sqlite3_column_int64(last.get(), 0);
  }
  // `last` may still stand on its row; both statements are reset so that neither is open when the
  // transaction ends.
  slice.Reset();
  last.Reset();
  if (rc != SQLITE_OK) {
    Exec(db, "ROLLBACK");
    return rc;
  }
  return Exec(db, "COMMIT");
}

bool SyncPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

int Finish(const FileDecl& decl, sqlite3* db, const std::string& tmp, const std::string& path) {
  int rc = Exec(db, "PRAGMA journal_mode = WAL");
  if (rc != SQLITE_OK) {
    int code = sql::Fail(rc, db, Label(decl, path), "creating");
    sqlite3_close_v2(db);
    ::unlink(tmp.c_str());
    return code;
  }
  sqlite3_close_v2(db);
  if (!SyncPath(tmp, O_RDONLY)) {
    int e = errno;
    ::unlink(tmp.c_str());
    RemoveSidecars(tmp);
    return FailWith(ErrDriver, std::strerror(e),
                    "The data file " + Label(decl, path) + " could not be made durable: " + std::strerror(e));
  }
  RemoveSidecars(path);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    RemoveSidecars(tmp);
    return FailWith(ErrAccessDenied, std::strerror(e),
                    "The data file " + Label(decl, path) + " could not be replaced: " + std::strerror(e));
  }
  RemoveSidecars(tmp);
  SyncPath(FolderOf(path), O_RDONLY | O_DIRECTORY);
  return ErrNone;
}

int OpenEmptyStandIn(const FileDecl& decl, const std::string& path, std::unique_ptr<DriverFile>* out) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    rc = Exec(db, sql::CreateTableSql(decl));
  }
  int code = rc == SQLITE_OK ? AddIndexes(decl, db, path) : sql::Fail(rc, db, Label(decl, path), "opening");
  if (code != ErrNone) {
    sqlite3_close_v2(db);
    return code;
  }
  auto file = std::make_unique<sql::SqliteFile>(decl, db, path, true, sql::FileHandle());
  file->RefuseWrites("The data file " + Label(decl, path) + " cannot be written: " + DiskFullReason());
  *out = std::move(file);
  ClearError();
  return ErrNone;
}

class KeyedFileDriver final : public Driver {
 public:
  std::string PathOf(const FileDecl& decl) const override {
    std::string name = decl.ExternalName().empty() ? decl.Name() : decl.ExternalName();
    size_t slash = name.rfind('/');
    // Only a dot after the last slash counts as an extension: "data.d/orders" becomes
    // "data.d/orders.sqlite", while "orders.dat" stays as it is.
    if (name.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) name += ".sqlite";
    return ResolveDataPath(name);
  }

  int Open(const FileDecl& decl, int mode, std::unique_ptr<DriverFile>* out) override {
    std::string path = PathOf(decl);
    bool write = OpenWrites(mode);
    if (IsLink(path)) return RefuseLink(decl, path);
    if (!Exists(path)) {
      if (mode & OpenEmptyWhenFull) return OpenEmptyStandIn(decl, path, out);
      return FailWith(ErrNotFound, "ENOENT", "The data file " + Label(decl, path) + " does not exist");
    }
    sql::FileHandle lock;
    int code = CheckHeader(decl, path, &lock);
    if (code != ErrNone) return code;
    if (write && (::access(path.c_str(), W_OK) != 0 || ::access(FolderOf(path).c_str(), W_OK) != 0)) {
      return FailWith(ErrAccessDenied, "read-only",
                      "The data file " + Label(decl, path) + " can only be read; open it read-only");
    }
    code = TakeLock(decl, path, mode, &lock);
    if (code != ErrNone) return code;
    sqlite3* db = nullptr;
    int flags = (write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    std::string name = path;
    if (!write && NeedsImmutable(path)) {
      // A reader of a log-mode file needs its shared-memory file, which a
      // folder that can only be read does not let SQLite make.  With no
      // log to read and nobody able to write here, the file as it lies on
      // disk is the whole truth: read it without locks or shared memory.
      if (SizeOf(path + "-wal") > 0) {
        return FailWith(ErrAccessDenied, "log in read-only folder",
                        "The data file " + Label(decl, path) +
                            " has changes in its log file that are not yet in the file, and its folder can only "
                            "be read; open it once from a station that may write to the folder");
      }
      name = ImmutableUri(path);
      flags |= SQLITE_OPEN_URI;
    }
    std::string cannotWrite;  // why a file opened to write cannot be written
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK && write && sqlite3_db_readonly(db, "main") == 1) rc = SQLITE_READONLY;
    if (rc == SQLITE_OK) {
      sqlite3_extended_result_codes(db, 1);
      sqlite3_busy_timeout(db, 5000);
      code = CheckSchema(decl, db, path);
      if (code != ErrNone && name == path && SharedMemoryFailed(db)) {
        // A full disk: nothing can be written, so the file as it lies on
        // disk is the whole truth, as in a folder that can only be read.
        // Opened to write, it reads all the same, and each write says why
        // it cannot be made.
        std::string why = SharedMemoryReason(db);
        sqlite3_close_v2(db);
        db = nullptr;
        if (SizeOf(path + "-wal") > 0) {
          code = RefuseLogWithoutSharedMemory(decl, path, why);
        } else {
          name = ImmutableUri(path);
          int readFlags = (flags & ~SQLITE_OPEN_READWRITE) | SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
          rc = sqlite3_open_v2(name.c_str(), &db, readFlags, nullptr);
          if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            code = CheckSchema(decl, db, path);
          } else {
            code = sql::Fail(rc, db, Label(decl, path), "opening");
          }
          if (write) cannotWrite = "The data file " + Label(decl, path) + " cannot be written: " + why;
          write = false;
        }
      }
      // Rows of a key order lie anywhere in the table: a browse paging to
      // and fro reads the same few hundred pages again, so keep them.
      if (code == ErrNone) Exec(db, "PRAGMA cache_size = -16384");
      if (code == ErrNone && write) {
        // A reader that stays long keeps every checkpoint from passing
        // its snapshot, so the log grows meanwhile; once the log starts
        // over it is cut back to this size, so one long report does not
        // leave gigabytes beside the file until the last station closes.
        rc = Exec(db, "PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = " +
                          std::to_string(sql::kLogSizeLimit));
        if (rc != SQLITE_OK) code = sql::Fail(rc, db, Label(decl, path), "opening");
      }
    } else {
      code = sql::Fail(rc, db, Label(decl, path), "opening");
    }
    if (code != ErrNone) {
      sqlite3_close_v2(db);
      return code;
    }
    auto file = std::make_unique<sql::SqliteFile>(decl, db, path, !write, std::move(lock));
    if (name != path) file->MarkImmutable();
    if (!cannotWrite.empty()) file->RefuseWrites(cannotWrite);
    *out = std::move(file);
    ClearError();
    return ErrNone;
  }

  int Create(const FileDecl& decl) override {
    std::string path = PathOf(decl);
    if (IsLink(path)) return RefuseLink(decl, path);
    sql::FileHandle lock;
    int folder = -1;
    if (Exists(path)) {
      int code = TakeLock(decl, path, OpenExclusive, &lock);
      if (code != ErrNone) return code;
    } else {
      // Stations that all find the file missing make it one at a time: a
      // second one putting its empty file in place of the first's would
      // leave the first station writing into a file nobody finds again.
      folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
      if (folder >= 0 && flock(folder, LOCK_EX) != 0) {
        ::close(folder);
        folder = -1;
      }
      if (Exists(path)) {
        if (folder >= 0) ::close(folder);
        ClearError();
        return ErrNone;
      }
    }
    std::string tmp;
    sqlite3* db = nullptr;
    int code = MakeDatabase(decl, path, &tmp, &db);
    if (code == ErrNone) code = AddIndexes(decl, db, path);
    if (code == ErrNone) {
      code = Finish(decl, db, tmp, path);
    } else if (db) {
      sqlite3_close_v2(db);
      ::unlink(tmp.c_str());
    }
    lock.Release();
    if (folder >= 0) ::close(folder);
    if (code == ErrNone) {
      ClearError();
    } else if (NoRoomNow()) {
      code = FailWith(code, kDiskFullCode,
                      "The data file " + Label(decl, path) + " could not be created: " + DiskFullReason());
    }
    return code;
  }

  int Check(const FileDecl& decl, FileCheck* out) override {
    std::string path = PathOf(decl);
    if (IsLink(path)) return RefuseLink(decl, path);
    if (!Exists(path)) return FailWith(ErrNotFound, "ENOENT", "The data file " + Label(decl, path) + " does not exist");
    // Held while the check's connection is open, as every connection's.
    sql::FileHandle handle;
    int code = CheckHeader(decl, path, &handle);
    if (code != ErrNone) {
      out->recordsDamaged = true;
      out->problems.push_back(FileErrorTextNow());
      ClearError();
      return ErrNone;
    }
    std::string name = NeedsImmutable(path) ? ImmutableUri(path) : path;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(db, 5000);
      code = CheckSchema(decl, db, path);
      if (code != ErrNone && name == path && (sqlite3_extended_result_codes(db, 1), SharedMemoryFailed(db))) {
        // A full disk: read the file as it lies there, as Open does.
        std::string why = SharedMemoryReason(db);
        sqlite3_close_v2(db);
        db = nullptr;
        if (SizeOf(path + "-wal") > 0) {
          code = RefuseLogWithoutSharedMemory(decl, path, why);
        } else {
          rc = sqlite3_open_v2(ImmutableUri(path).c_str(), &db,
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW, nullptr);
          code = rc == SQLITE_OK ? CheckSchema(decl, db, path) : sql::Fail(rc, db, Label(decl, path), "checking");
        }
      }
      if (code != ErrNone && (sqlite3_errcode(db) & 0xFF) == SQLITE_CORRUPT) {
        // Not even the list of tables and keys reads.
        out->recordsDamaged = true;
        out->problems.push_back(FileErrorTextNow());
        code = ErrNone;
      } else if (code == ErrInvalidKeyFile) {
        out->keysDamaged = true;
        out->problems.push_back(FileErrorTextNow());
        code = ErrNone;
      }
      if (code == ErrNone && !out->recordsDamaged) sql::CheckDatabase(db, out);
    } else {
      code = sql::Fail(rc, db, Label(decl, path), "checking");
    }
    sqlite3_close_v2(db);
    if (code == ErrNone) ClearError();
    return code;
  }

  int BulkLoad(const FileDecl& decl, std::unique_ptr<DriverBulkLoad>* out) override {
    return sql::StartBulkLoad(decl, PathOf(decl), out);
  }

  // Copies the records into a new database with fresh keys and puts it in
  // place of the old one.  The old file is only read, so a failure leaves
  // it as it was; a damaged index is never read at all.
  int Build(const FileDecl& decl) override { return BuildKeys(decl, nullptr); }

  int BuildKeys(const FileDecl& decl, const BuildProgress& progress) override {
    std::string path = PathOf(decl);
    if (IsLink(path)) return RefuseLink(decl, path);
    if (!Exists(path)) return FailWith(ErrNotFound, "ENOENT", "The data file " + Label(decl, path) + " does not exist");
    sql::FileHandle lock;
    int code = CheckHeader(decl, path, &lock);
    if (code != ErrNone) return code;
    code = TakeLock(decl, path, OpenExclusive, &lock);
    if (code != ErrNone) return code;
    std::string tmp;
    sqlite3* db = nullptr;
    code = MakeDatabase(decl, path, &tmp, &db);
    if (code == ErrNone) {
      sql::Stmt attach(db, "ATTACH DATABASE ?1 AS old");
      int rc = attach.ok() ? SQLITE_OK : attach.prepareResult();
      if (rc == SQLITE_OK) {
        sqlite3_bind_text(attach.get(), 1, path.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(attach.get());
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
      }
      std::string cols = SelectList(decl);
      if (rc == SQLITE_OK) rc = CopyRecords(db, cols, progress);
      if (rc != SQLITE_OK) {
        code = sql::Fail(rc, db, Label(decl, path), "rebuilding");
        if (code == ErrInvalidKeyFile || code == ErrDriver) {
          SetFileError(ErrDriver, std::string(FileErrorCodeNow()),
                       "The records of " + Label(decl, path) +
                           " are damaged and the keys cannot be rebuilt; restore the file from a backup (" +
                           sqlite3_errstr(rc) + ")");
          code = ErrDriver;
        }
      }
      attach = sql::Stmt();
      Exec(db, "DETACH DATABASE old");
      if (code == ErrNone) code = AddIndexes(decl, db, path, progress);
      if (code == ErrNone) {
        code = Finish(decl, db, tmp, path);
      } else {
        sqlite3_close_v2(db);
        ::unlink(tmp.c_str());
        RemoveSidecars(tmp);
      }
    }
    lock.Release();
    if (code == ErrNone) ClearError();
    return code;
  }
};

}  // namespace

// The driver is made at the first call and shared by all callers, which works because it keeps no
// state.
Driver& SqliteDriver() {
  static KeyedFileDriver driver;
  return driver;
}

}  // namespace rt
