// The keyed-file driver's bulk load: the records go into a new database
// beside the empty file, in one transaction with no journal worth the
// name (a crash only loses a file nobody has seen) and no index; unique
// keys are checked in memory as rows come; every key is built by one sort
// once the rows are in, then the database is synced and renamed over the
// empty file.  The empty file is
// locked exclusively all along (flock, as the driver's own opens lock it,
// on a handle of the file: see sqlite_handles.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "runtime/core/error_state.h"
#include "runtime/storage/write_refusals.h"
#include "runtime/storage/file_error.h"
#include "runtime/storage/sqlite/sqlite_bulk.h"
#include "runtime/storage/sqlite/sqlite_db.h"
#include "runtime/storage/sqlite/sqlite_handles.h"
#include "runtime/storage/sqlite/sqlite_schema.h"

namespace rt::sql {
namespace {

bool SyncPath(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The integers seen, for a unique key of one integer field (the common
// case): open addressing over a flat table, one cache line a probe.
class IntSet {
 public:
  bool Contains(int64_t v) const {
    if (slots_.empty()) return false;
    size_t mask = slots_.size() - 1;
    for (size_t i = Hash(v) & mask; used_[i]; i = (i + 1) & mask) {
      if (slots_[i] == v) return true;
    }
    return false;
  }
  void Insert(int64_t v) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    size_t mask = slots_.size() - 1;
    size_t i = Hash(v) & mask;
    while (used_[i] && slots_[i] != v) i = (i + 1) & mask;
    if (!used_[i]) ++count_;
    used_[i] = 1;
    slots_[i] = v;
  }

 private:
  static size_t Hash(int64_t v) {
    uint64_t x = static_cast<uint64_t>(v) + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return static_cast<size_t>(x ^ (x >> 31));
  }
  void Grow() {
    std::vector<int64_t> slots;
    std::vector<uint8_t> used;
    slots.swap(slots_);
    used.swap(used_);
    slots_.assign(std::max<size_t>(1024, slots.size() * 2), 0);
    used_.assign(slots_.size(), 0);
    count_ = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
      if (used[i]) Insert(slots[i]);
    }
  }
  std::vector<int64_t> slots_;
  std::vector<uint8_t> used_;
  size_t count_ = 0;
};

class SqliteBulkLoad final : public DriverBulkLoad {
 public:
  SqliteBulkLoad(const FileDecl& decl, std::string path) : decl_(decl), path_(std::move(path)) {
    label_ = decl_.Name() + " (" + path_ + ")";
  }
  ~SqliteBulkLoad() override {
    insert_ = Stmt();
    if (db_) sqlite3_close_v2(db_);
    if (!tmp_.empty()) {
      ::unlink(tmp_.c_str());
      ::unlink((tmp_ + "-journal").c_str());
      ::unlink((tmp_ + "-wal").c_str());
      ::unlink((tmp_ + "-shm").c_str());
    }
    lock_.Release();
  }

  int Start() {
    int e = lock_.Take(path_);
    if (e == ELOOP) {
      return FailWith(ErrAccessDenied, "symbolic link",
                      "The data file " + label_ + " is a symbolic link, and data files are never opened through a link");
    }
    if (e != 0 && e != ENOENT) {
      return FailWith(ErrAccessDenied, std::strerror(e), "The data file " + label_ + " could not be opened: " +
                                                             std::strerror(e));
    }
    if (lock_.held() && !lock_.Lock(true)) {
      return FailWith(ErrFileInUse, "locked", InUseText(label_, true));
    }
    if (lock_.held()) {
      int code = CheckEmpty();
      if (code != ErrNone) return code;
      RemoveStaleLoads();
    }
    // A name nobody can guess, made anew here: a link planted under a name
    // the load was known to use would have the rows written through it.
    // SQLite takes the empty file as an empty database.
    std::string tmp = path_ + ".load-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
      int e = errno;
      return FailWith(ErrAccessDenied, std::strerror(e),
                      "The records cannot be loaded into " + label_ + ": the folder " + FolderOf(path_) +
                          " cannot be written to (" + std::strerror(e) + ")");
    }
    ::fchmod(fd, 0644);  // as a data file made by the driver; the empty file's own mode replaces it at the end
    ::close(fd);
    tmp_ = tmp;
    int rc = sqlite3_open_v2(tmp_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_extended_result_codes(db_, 1);
      // A rollback journal in memory: a failed row is still undone, and the
      // pages the load appends are never copied.  The file is synced once,
      // before it takes the real name.
      rc = Exec(db_, "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA cache_size = -131072;"
                     "PRAGMA threads = 4");
    }
    if (rc == SQLITE_OK) rc = Exec(db_, CreateTableSql(decl_));
    if (rc == SQLITE_OK) rc = Exec(db_, "BEGIN");
    if (rc == SQLITE_OK) {
      int n = decl_.Layout().FieldCount();
      std::string sql = "INSERT INTO records(ver";
      for (int i = 1; i <= n; ++i) (sql += ',') += FieldColumn(i);
      for (int b = 1; b <= decl_.BlobCount(); ++b) (sql += ',') += BlobColumn(b);
      sql += ") VALUES(1";
      for (int i = 0; i < n + decl_.BlobCount(); ++i) sql += ",?";
      sql += ")";
      insert_ = Stmt(db_, sql);
      if (!insert_.ok()) rc = insert_.prepareResult();
    }
    if (rc != SQLITE_OK) return Fail(rc, db_, label_, "loading");
    keyField_.assign(decl_.Layout().FieldCount() + 1, false);
    for (int k = 1; k <= decl_.KeyCount(); ++k) {
      for (const auto& c : decl_.Key(k)->components) keyField_[c.field] = true;
      if (!decl_.Key(k)->duplicates) {
        UniqueKey u{k, KeyOrder(decl_, k), {}, {}, false};
        u.integer = u.order.size() == 1 && SqlKindOf(*decl_.Layout().Field(u.order[0].field)) == SqlKind::Integer;
        unique_.push_back(std::move(u));
      }
    }
    ClearError();
    return ErrNone;
  }

  int Add(const RecordImage& image) override {
    // Unique keys are checked here, as their index would; every index is
    // built after the rows are in, by one sort each.
    values_.resize(unique_.size());
    ints_.resize(unique_.size());
    for (size_t u = 0; u < unique_.size(); ++u) {
      UniqueKey& key = unique_[u];
      bool seen;
      if (key.integer) {
        SqlValue v = FieldToSql(image.record, *decl_.Layout().Field(key.order[0].field));
        ints_[u] = std::get<int64_t>(v);
        seen = key.ints.Contains(ints_[u]);
      } else {
        values_[u] = KeyValue(key, image);
        seen = key.seen.count(values_[u]) != 0;
      }
      if (seen) {
        return FailWith(ErrDuplicateKey, "duplicate",
                        "Adding the record would duplicate key " + decl_.Key(key.key)->label + " of " +
                            decl_.Name() + ", which allows no duplicates; nothing was written");
      }
    }
    for (size_t u = 0; u < unique_.size(); ++u) {
      if (unique_[u].integer) unique_[u].ints.Insert(ints_[u]);
      else unique_[u].seen.insert(std::move(values_[u]));
    }
    sqlite3_stmt* s = insert_.get();
    const auto& layout = decl_.Layout();
    int n = layout.FieldCount();
    for (int i = 1; i <= n; ++i) {
      // Null flags as the driver's own writes keep them: key fields never NULL.
      bool null = image.nulls && static_cast<int>(image.nulls->size()) >= i && (*image.nulls)[i - 1] == '1' &&
                  !keyField_[i];
      if (null) sqlite3_bind_null(s, i);
      else Bind(s, i, FieldToSql(image.record, *layout.Field(i)));
    }
    for (int b = 1; b <= decl_.BlobCount(); ++b) {
      if (image.blobs && static_cast<int>(image.blobs->size()) >= b) {
        const auto& v = (*image.blobs)[b - 1];
        sqlite3_bind_blob(s, n + b, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_zeroblob(s, n + b, 0);
      }
    }
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc == SQLITE_DONE) {
      ClearError();
      return ErrNone;
    }
    return Fail(rc, db_, label_, "loading records into");
  }

  int Finish(const std::function<void(int built, int keys)>& keyBuilt) override {
    insert_ = Stmt();
    int rc = Exec(db_, "COMMIT");
    // Each key is built by SQLite's sorter, which sorts runs of the size of
    // the page cache and merges them.  One run of a hundred megabytes makes
    // every step of its merge a cache miss, so a million rows sort slower
    // per row than a hundred thousand; runs of a few megabytes stay in the
    // processor's caches.  Runs go to temporary files (the sorter uses its
    // worker threads only then), sorted on the worker threads while the
    // read of the records goes on.  Where the temporary folder is full or
    // cannot be written, the key is sorted in memory after all.
    if (rc == SQLITE_OK) rc = Exec(db_, "PRAGMA temp_store = FILE; PRAGMA cache_size = -4096");
    int keys = decl_.KeyCount();
    bool inMemory = false;
    for (int k = 1; k <= keys && rc == SQLITE_OK; ++k) {
      rc = Exec(db_, CreateIndexSql(decl_, k));
      int failure = rc & 0xFF;
      if (!inMemory && (failure == SQLITE_FULL || failure == SQLITE_IOERR || failure == SQLITE_CANTOPEN)) {
        inMemory = true;
        rc = Exec(db_, "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -131072");
        if (rc == SQLITE_OK) rc = Exec(db_, CreateIndexSql(decl_, k));
      }
      if (rc == SQLITE_OK && keyBuilt) keyBuilt(k, keys);
    }
    if (rc == SQLITE_OK) rc = Exec(db_, "PRAGMA journal_mode = WAL");
    if (rc != SQLITE_OK) return Fail(rc, db_, label_, "building the keys of");
    sqlite3_close_v2(db_);
    db_ = nullptr;
    if (!SyncPath(tmp_, O_RDONLY)) {
      return FailWith(ErrDriver, std::strerror(errno), "The loaded records of " + label_ +
                                                           " could not be made durable: " + std::strerror(errno));
    }
    // The loaded file takes the empty one's permissions, as its replacement.
    struct stat old;
    if (lock_.held() && ::fstat(lock_.fd(), &old) == 0) ::chmod(tmp_.c_str(), old.st_mode & 07777);
    // The empty file's log goes with it; nobody has it open (the lock).
    ::unlink((path_ + "-wal").c_str());
    ::unlink((path_ + "-shm").c_str());
    if (::rename(tmp_.c_str(), path_.c_str()) != 0) {
      int e = errno;
      return FailWith(ErrAccessDenied, std::strerror(e),
                      "The loaded records could not be put in place of " + label_ + ": " + std::strerror(e));
    }
    tmp_.clear();
    SyncPath(FolderOf(path_), O_RDONLY | O_DIRECTORY);
    ClearError();
    return ErrNone;
  }

 private:
  // What a load that crashed left beside the file; with the file locked no
  // other load of it can be running.
  void RemoveStaleLoads() {
    std::string folder = FolderOf(path_);
    std::string prefix = path_.substr(path_.rfind('/') + 1) + ".load-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* e = ::readdir(dir)) {
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) ::unlink((folder + "/" + e->d_name).c_str());
    }
    ::closedir(dir);
  }

  struct UniqueKey {
    int key;
    std::vector<OrderPart> order;
    std::unordered_set<std::string> seen;  // the values loaded, as the index compares them
    IntSet ints;                           // the same for one integer field
    bool integer;
  };

  // The key's values in `image` as one string that is equal exactly when
  // the index would call the values equal (NOCASE folds ASCII letters).
  std::string KeyValue(const UniqueKey& key, const RecordImage& image) const {
    std::string out;
    for (const OrderPart& p : key.order) {
      SqlValue v = FieldToSql(image.record, *decl_.Layout().Field(p.field));
      if (const int64_t* i = std::get_if<int64_t>(&v)) {
        char bytes[1 + sizeof *i] = {'i'};
        std::memcpy(bytes + 1, i, sizeof *i);
        out.append(bytes, sizeof bytes);
      } else if (const std::string* t = std::get_if<std::string>(&v)) {
        uint32_t n = static_cast<uint32_t>(t->size());
        char bytes[1 + sizeof n] = {'t'};
        std::memcpy(bytes + 1, &n, sizeof n);
        out.append(bytes, sizeof bytes);
        for (char c : *t) out += p.noCase && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      } else {
        out += 'n';
      }
    }
    return out;
  }

  int CheckEmpty() {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    bool empty = false;
    if (rc == SQLITE_OK) {
      Stmt s(db, "SELECT 1 FROM records LIMIT 1");
      rc = s.ok() ? sqlite3_step(s.get()) : s.prepareResult();
      empty = rc == SQLITE_DONE;
      if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    int code = rc == SQLITE_OK ? ErrNone : Fail(rc, db, label_, "reading");
    sqlite3_close_v2(db);
    if (code != ErrNone) return code;
    if (!empty) return FailWith(ErrNotSupported, "", label_ + " holds records; a bulk load needs an empty file");
    return ErrNone;
  }

  const FileDecl& decl_;
  std::string path_, label_, tmp_;
  FileHandle lock_;  // held while the load lasts, and with it CheckEmpty's connection
  sqlite3* db_ = nullptr;
  Stmt insert_;
  std::vector<bool> keyField_;
  std::vector<UniqueKey> unique_;
  std::vector<std::string> values_;
  std::vector<int64_t> ints_;
};

}  // namespace

int StartBulkLoad(const FileDecl& decl, const std::string& path, std::unique_ptr<DriverBulkLoad>* out) {
  auto load = std::make_unique<SqliteBulkLoad>(decl, path);
  int code = load->Start();
  if (code != ErrNone) return code;
  *out = std::move(load);
  return ErrNone;
}

}  // namespace rt::sql
