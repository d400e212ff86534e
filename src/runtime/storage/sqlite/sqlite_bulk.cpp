// The keyed-file driver's bulk load: the records go into a new database
// beside the empty file, in one transaction with no journal worth the
// name (a crash only loses a file nobody has seen) and no index; the rows are written by a
// thread of the load's own, a batch at a time, while the caller reads and
// checks the next ones; every key is built by one sort once the rows are
// in (a unique one checks the rows as it is built, so nothing the size of
// the load is held in memory), then the database is synced and renamed
// over the empty file.  The
// empty file is
// locked exclusively all along (flock, as the driver's own opens lock it,
// on a handle of the file: see sqlite_handles.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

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

class SqliteBulkLoad final : public DriverBulkLoad {
 public:
  SqliteBulkLoad(const FileDecl& decl, std::string path) : decl_(decl), path_(std::move(path)) {
    label_ = decl_.Name() + " (" + path_ + ")";
  }
  ~SqliteBulkLoad() override {
    StopWriter(true);
    insert_ = Stmt();
    if (db_) sqlite3_close_v2(db_);
    if (writeback_ >= 0) ::close(writeback_);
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
      rc = Exec(db_, "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; PRAGMA cache_size = -16384;"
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
    }
    ClearError();
    return ErrNone;
  }

  int Add(const RecordImage& image) override {
    // The row waits in a batch for the writer (a failure of the writer
    // shows at the next hand-over).
    Batch& b = filling_;
    size_t size = decl_.Layout().Size();
    b.records.insert(b.records.end(), image.record, image.record + size);
    bool nulls = image.nulls && image.nulls->find('1') != std::string::npos;
    bool blobs = image.blobs && std::any_of(image.blobs->begin(), image.blobs->end(),
                                            [](const std::string& v) { return !v.empty(); });
    if (nulls || blobs || !b.extras.empty()) {
      b.extras.resize(b.rows);
      b.extras.push_back({nulls ? *image.nulls : std::string(), blobs ? *image.blobs : std::vector<std::string>()});
    }
    if (++b.rows == kBatchRows) {
      if (int code = Hand(); code != ErrNone) return code;
    }
    ClearError();
    return ErrNone;
  }

  int Finish(const std::function<void(int built, int keys)>& keyBuilt) override {
    if (int code = WriterFailure(); code != ErrNone) return code;
    int rc = SQLITE_OK;
    if (!writer_.joinable()) {
      // Too few rows to be worth a thread: written here.
      rc = WriteBatch(filling_);
    } else {
      if (filling_.rows > 0) {
        if (int code = Hand(); code != ErrNone) return code;
      }
      StopWriter(false);
      rc = writeRc_;
    }
    if (rc != SQLITE_OK) return Fail(rc, db_, label_, "loading records into");
    insert_ = Stmt();
    rc = Exec(db_, "COMMIT");
    // Each key is built by SQLite's sorter, which sorts runs of the size of
    // the page cache and merges them.  One run of a hundred megabytes makes
    // every step of its merge a cache miss, so a million rows sort slower
    // per row than a hundred thousand; runs of a few megabytes stay in the
    // processor's caches.  Runs go to temporary files (the sorter uses its
    // worker threads only then), sorted on the worker threads while the
    // read of the records goes on.  Where the temporary folder is full or
    // cannot be written, the key is sorted in memory after all.
    if (rc == SQLITE_OK) rc = Exec(db_, "PRAGMA temp_store = FILE; PRAGMA cache_size = -4096");
    if (rc == SQLITE_OK) writeback_ = ::open(tmp_.c_str(), O_RDONLY | O_CLOEXEC);
    StartWriteback();
    int keys = decl_.KeyCount();
    bool inMemory = false;
    for (int k = 1; k <= keys && rc == SQLITE_OK; ++k) {
      rc = BuildKey(k);
      int failure = rc & 0xFF;
      if (!inMemory && (failure == SQLITE_FULL || failure == SQLITE_IOERR || failure == SQLITE_CANTOPEN)) {
        inMemory = true;
        rc = Exec(db_, "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -131072");
        if (rc == SQLITE_OK) rc = BuildKey(k);
      }
      if (rc == SQLITE_OK && keyBuilt) keyBuilt(k, keys);
      StartWriteback();
    }
    if (rc == SQLITE_OK) rc = Exec(db_, "PRAGMA journal_mode = WAL");
    if (rc != SQLITE_OK) return Fail(rc, db_, label_, "building the keys of");
    sqlite3_close_v2(db_);
    db_ = nullptr;
    if (writeback_ >= 0 ? ::fsync(writeback_) != 0 : !SyncPath(tmp_, O_RDONLY)) {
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

  std::vector<int64_t> Refused() const override { return refused_; }

 private:
  // A unique key is checked by its index: where rows share its values the
  // index cannot be built, and then every such row but the first is left
  // out and named, and the index built over the rest.
  int BuildKey(int k) {
    int rc = Exec(db_, CreateIndexSql(decl_, k));
    if (decl_.Key(k)->duplicates || (rc & 0xFF) != SQLITE_CONSTRAINT) return rc;
    std::string values;
    for (const OrderPart& p : KeyOrder(decl_, k)) values += (values.empty() ? "" : ", ") + OrderExpr(decl_, p);
    Stmt gone(db_, "DELETE FROM records WHERE id IN (SELECT id FROM (SELECT id, row_number() OVER (PARTITION BY " +
                       values + " ORDER BY id) AS later FROM records) WHERE later > 1) RETURNING id");
    if (!gone.ok()) return gone.prepareResult();
    while ((rc = sqlite3_step(gone.get())) == SQLITE_ROW) refused_.push_back(sqlite3_column_int64(gone.get(), 0) - 1);
    if (rc != SQLITE_DONE) return rc;
    gone = Stmt();
    std::sort(refused_.begin(), refused_.end());
    return Exec(db_, CreateIndexSql(decl_, k));
  }

  // Rows for the writer: the record images one after the other, and the
  // null flags and blobs of each where the caller has them.
  struct Extras {
    std::string nulls;
    std::vector<std::string> blobs;
  };
  struct Batch {
    size_t rows = 0;
    std::vector<std::byte> records;
    std::vector<Extras> extras;  // empty, or one per row
    void Clear() {
      rows = 0;
      records.clear();
      extras.clear();
    }
  };
  // Big enough that handing a batch over costs little a row, and few
  // enough waiting that they take a megabyte or so.
  static constexpr size_t kBatchRows = 1024;
  static constexpr size_t kBatchesWaiting = 8;

  // Hands the filled batch to the writer (started by the first), waiting
  // while too many wait already.
  int Hand() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return waiting_.size() < kBatchesWaiting || writeRc_ != SQLITE_OK; });
      if (writeRc_ == SQLITE_OK) {
        waiting_.push_back(std::move(filling_));
        if (!spare_.empty()) {
          filling_ = std::move(spare_.back());
          spare_.pop_back();
        } else {
          filling_ = Batch();
        }
        filling_.Clear();
      }
    }
    changed_.notify_all();
    if (int code = WriterFailure(); code != ErrNone) return code;
    if (!writer_.joinable()) writer_ = std::thread([this] { Write(); });
    return ErrNone;
  }

  // The writer's thread: every batch handed over, in order, until told to
  // end (after the last) or to stop (at once); the first failure ends it.
  // It touches the connection only while it runs, and sets no thread's
  // error state: the caller reports its failure (WriterFailure).
  void Write() {
    for (;;) {
      Batch b;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return !waiting_.empty() || ending_ || stopping_; });
        if (stopping_ || waiting_.empty()) return;
        b = std::move(waiting_.front());
        waiting_.pop_front();
      }
      int rc = WriteBatch(b);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        b.Clear();
        spare_.push_back(std::move(b));
        if (rc != SQLITE_OK) writeRc_ = rc;
      }
      changed_.notify_all();
      if (rc != SQLITE_OK) return;
    }
  }

  int WriteBatch(const Batch& b) {
    sqlite3_stmt* s = insert_.get();
    const auto& layout = decl_.Layout();
    size_t size = layout.Size();
    int n = layout.FieldCount();
    for (size_t r = 0; r < b.rows; ++r) {
      const std::byte* record = b.records.data() + r * size;
      const Extras* x = b.extras.empty() ? nullptr : &b.extras[r];
      for (int i = 1; i <= n; ++i) {
        // Null flags as the driver's own writes keep them: key fields never NULL.
        bool null = x && static_cast<int>(x->nulls.size()) >= i && x->nulls[i - 1] == '1' && !keyField_[i];
        if (null) sqlite3_bind_null(s, i);
        else Bind(s, i, FieldToSql(record, *layout.Field(i)));
      }
      for (int k = 1; k <= decl_.BlobCount(); ++k) {
        if (x && static_cast<int>(x->blobs.size()) >= k) {
          const auto& v = x->blobs[k - 1];
          sqlite3_bind_blob(s, n + k, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        } else {
          sqlite3_bind_zeroblob(s, n + k, 0);
        }
      }
      int rc = sqlite3_step(s);
      sqlite3_reset(s);
      if (rc != SQLITE_DONE) return rc;
    }
    return SQLITE_OK;
  }

  // Has the system start writing what SQLite wrote so far, so that the
  // sync at the end waits for little; the index builds go on meanwhile.
  void StartWriteback() {
#ifdef __linux__
    if (writeback_ >= 0) ::sync_file_range(writeback_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  }

  // The writer's failure, reported on the caller's thread once the writer
  // has ended; ErrNone while it writes on.
  int WriterFailure() {
    int rc;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      rc = writeRc_;
    }
    if (rc == SQLITE_OK) return ErrNone;
    if (writer_.joinable()) writer_.join();
    return Fail(rc, db_, label_, "loading records into");
  }

  // Ends the writer: after the batches waiting, or at once (`now`).
  void StopWriter(bool now) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      (now ? stopping_ : ending_) = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) writer_.join();
  }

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
  std::vector<int64_t> refused_;  // numbered as Add took them
  // The loaded file for its writeback and sync, closed only after the
  // connection (closing a descriptor drops the process's locks on a file).
  int writeback_ = -1;
  Batch filling_;  // the rows Add takes next
  std::thread writer_;
  std::mutex mutex_;  // guards what follows
  std::condition_variable changed_;
  std::deque<Batch> waiting_;  // for the writer, oldest first
  std::vector<Batch> spare_;   // written, for reuse
  bool ending_ = false, stopping_ = false;
  int writeRc_ = SQLITE_OK;  // the writer's failure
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
