// One station, several threads on one file.  SQLite's locks are POSIX
// locks, which belong to the process: closing any descriptor of the file
// drops them all, those of a connection another thread keeps open
// included.  Without its shared lock another station takes itself for the
// file's last user when it closes, and removes the log under the living
// connection; what that connection commits afterwards nobody else sees, and
// the file reads as malformed.
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "runtime/storage/bulk_load.h"
#include "storage_fixture.h"

namespace rt::test {
namespace {

using SqliteLocksTest = StorageTest;

// Does this process hold a POSIX lock (SQLite's kind) on the file?  Asked
// of the kernel by a child process, to which a lock of ours is another's:
// reading /proc/locks instead misses entries now and then while other
// processes take and drop locks, since the kernel hands that list out a
// page at a time.  The child only opens, asks and exits, which is safe
// beside this process's threads.
bool HoldsPosixLock(const std::string& path) {
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock ask = {};
    ask.l_type = F_WRLCK;
    ask.l_whence = SEEK_SET;  // the whole file
    bool held = fd >= 0 && ::fcntl(fd, F_GETLK, &ask) == 0 && ask.l_type != F_UNLCK && ask.l_pid == parent;
    ::_exit(held ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another station: the sqlite3 shell, which opens the file, runs `sql`
// and closes its connection (the last one, unless it sees ours).
std::string OtherStation(const std::string& path, const std::string& sql) {
  std::string command = "sqlite3 -bail '" + path + "' '" + sql + "' 2>&1";
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST_F(SqliteLocksTest, AnotherThreadsOpenAndCloseLeaveTheOpenConnectionItsLocks) {
  auto inv = InventoryDecl();
  const std::string path = Path("PIDETAIL.sqlite");
  struct Case {
    const char* what;
    std::function<void()> act;  // on another thread of this station
  };
  const Case cases[] = {
      {"an open, a read and a close",
       [&] {
         File& g = inv->Instance();
         ASSERT_EQ(g.Open(), 0) << FileErrorTextNow();
         g.Set(kSortKey);
         EXPECT_EQ(g.Next(), 0);
         EXPECT_EQ(g.Close(), 0);
       }},
      {"an exclusive open, refused",
       [&] { EXPECT_EQ(inv->Instance().Open(OpenExclusive), ErrFileInUse); }},
      {"a check of the file",
       [&] {
         FileCheck check;
         EXPECT_EQ(CheckFile(*inv, &check), 0) << FileErrorTextNow();
         EXPECT_TRUE(check.problems.empty());
       }},
      {"a bulk load, refused",
       [&] {
         std::unique_ptr<BulkLoad> load;
         EXPECT_EQ(BulkLoad::Start(inv->Instance(), &load), ErrFileInUse);
       }},
      {"a rebuild of the keys, refused", [&] { EXPECT_EQ(inv->Instance().Build(), ErrFileInUse); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    File& f = Ready(*inv);
    int rows = 0;
    for (; rows < 20; ++rows) AddItem(f, rows + 1, "S" + std::to_string(rows + 1));
    ASSERT_TRUE(HoldsPosixLock(path)) << "the open connection locks the file";
    std::thread([&] {
      c.act();
      EndThreadFiles();
    }).join();
    EXPECT_TRUE(HoldsPosixLock(path)) << "the connection that stays open keeps its lock";
    // The other station closes, and must find the connection here still
    // using the file's log.
    EXPECT_EQ(OtherStation(path, "SELECT count(*) FROM records"), std::to_string(rows));
    AddItem(f, rows + 1, "S" + std::to_string(rows + 1));
    ++rows;
    EXPECT_EQ(OtherStation(path, "SELECT count(*) FROM records"), std::to_string(rows))
        << "the other station sees what was committed here since";
    f.Set(kSortKey);
    int read = 0;
    while (f.Next() == 0) ++read;
    EXPECT_EQ(read, rows);
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(OtherStation(path, "PRAGMA integrity_check; SELECT count(*) FROM records"),
              "ok\n" + std::to_string(rows));
  }
}

// How many descriptors of this process name `target` (a replaced file:
// its path and " (deleted)").
int DescriptorsOf(const std::string& target) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path(), ec).string() == target) ++n;
  }
  return n;
}

// The descriptors a handle gives back are used again, not piled up, and a
// file's go once nobody here has it open, also those of a file a rebuild
// replaced (whose space they would keep taken).
TEST_F(SqliteLocksTest, DescriptorsAreUsedAgainAndClosedWithTheLastUser) {
  auto inv = InventoryDecl();
  const std::string path = Path("PIDETAIL.sqlite");
  File& f = Ready(*inv);
  AddItem(f, 1, "S1");
  auto openAndClose = [&] {
    std::thread([&] {
      EXPECT_EQ(inv->Instance().Open(), 0) << FileErrorTextNow();
      EndThreadFiles();
    }).join();
  };
  openAndClose();
  const int kept = DescriptorsOf(path);
  for (int i = 0; i < 20; ++i) openAndClose();
  EXPECT_EQ(DescriptorsOf(path), kept) << "the descriptors given back are used again";
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(DescriptorsOf(path), 0);
  ASSERT_EQ(f.Build(), 0) << FileErrorTextNow();
  EXPECT_EQ(DescriptorsOf(path + " (deleted)"), 0);
  EXPECT_EQ(DescriptorsOf(path), 0);
}

}  // namespace
}  // namespace rt::test
