// Faults on real files: other stations, crashes, damage, denied access.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "storage_fixture.h"

namespace rt::test {
namespace {

// Drops trailing spaces only, so a padded "OTHER   " compares equal to "OTHER" and a text of
// nothing but spaces becomes empty. Leading and inner spaces stay.
std::string Clip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Runs `body` in a child process and returns its exit status (the child
// leaves with _exit, never through the parent's destructors).
template <class Body>
int InChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) {
    int code = 100;
    code = body();
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status, so the signal number is moved past the 0 to 255
  // an exit status can hold: SIGKILL, number 9, comes back as 1009 and cannot be mistaken for a
  // body's return value.
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// Works on the file through SQLite itself, past File, to bring about states that File would not
// make. An ASSERT here returns from this helper alone; the calling test goes on with the failure
// recorded.
void RawExec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

using FaultTest = StorageTest;
using SqliteFileFaultTest = StorageTest;  // damage done to the SQLite files themselves

TEST_F(FaultTest, WatchThenPutFailsWhenAnotherThreadChangedTheRecord) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  AddItem(f, 1, "ORIGINAL");
  f.Clear();
  f.Field(kSort).SetText("1");
  // Watch has to come before the read it covers: the Get that follows notes which state of the
  // record a later Put may overwrite.
  ASSERT_EQ(f.Watch(), 0);
  ASSERT_EQ(f.Get(kSortKey), 0);
  std::string pos = f.Position(kSortKey);
  // Instance() gives each thread a File of its own, so this plays the second station with its own
  // buffer. It is joined at once, so its Put is done before ours is tried.
  std::thread([&] {
    File& other = d->Instance();
    ASSERT_EQ(other.Open(), 0) << FileErrorTextNow();
    other.Field(kSort).SetText("1");
    ASSERT_EQ(other.Get(kSortKey), 0);
    other.Field(kSku).SetText("OTHER");
    ASSERT_EQ(other.Put(), 0) << FileErrorTextNow();
  }).join();
  f.Field(kSku).SetText("MINE");
  EXPECT_EQ(f.Put(), ErrChangedByOther);
  EXPECT_NE(FileErrorTextNow().find("Another station"), std::string::npos);
  // The other station's values are intact; a fresh watched read may write.
  ASSERT_EQ(f.Watch(), 0);
  // The saved position brings back the same record with its present values. Without this second
  // watched read, the Put would still be judged against the state seen before the other change.
  ASSERT_EQ(f.Reget(pos), 0);
  EXPECT_EQ(Clip(f.Field(kSku).Text()), "OTHER");
  f.Field(kSku).SetText("MINE");
  EXPECT_EQ(f.Put(), 0) << FileErrorTextNow();
  EXPECT_EQ(f.Put(), 0) << "our own write does not count as another station's";
}

// A change that does not commit (rolled back, or its COMMIT lost) leaves
// the record as it was, version included: trying the same change again is
// no conflict with another station.
TEST_F(FaultTest, AWatchedChangeThatWasRolledBackCanBeMadeAgain) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  AddItem(f, 1, "ORIGINAL");
  f.Clear();
  f.Field(kSort).SetText("1");
  ASSERT_EQ(f.Watch(), 0);
  ASSERT_EQ(f.Get(kSortKey), 0);
  ASSERT_EQ(Logout(1, {&f}), 0) << FileErrorTextNow();
  f.Field(kSku).SetText("MINE");
  ASSERT_EQ(f.Put(), 0) << FileErrorTextNow();
  ASSERT_EQ(Rollback(), 0);
  ASSERT_EQ(Logout(1, {&f}), 0) << FileErrorTextNow();
  // The buffer still holds "MINE" and there has been no new read. The Put can succeed only if what
  // f remembers of the record's version went back together with the record.
  EXPECT_EQ(f.Put(), 0) << FileErrorTextNow();
  ASSERT_EQ(Commit(), 0) << FileErrorTextNow();
  // The buffer is emptied and the record read again, so "MINE" has to come from the file and not
  // from what the Put left in memory.
  f.Clear();
  f.Field(kSort).SetText("1");
  ASSERT_EQ(f.Get(kSortKey), 0);
  EXPECT_EQ(Clip(f.Field(kSku).Text()), "MINE");
}

TEST_F(FaultTest, WatchThenPutFailsWhenAnotherProcessChangedTheRecord) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  AddItem(f, 7, "PARENT");
  f.Field(kSort).SetText("7");
  ASSERT_EQ(f.Watch(), 0);
  ASSERT_EQ(f.Get(kSortKey), 0);
  // The child's exit status names the step that failed: 1 for the open, 2 for the read, 3 for the
  // write, and 0 when all went well. InChild waits for it, so the change is in the file before the
  // parent's Put.
  int rc = InChild([] {
    auto other = InventoryDecl();  // a declaration of its own: no inherited connection is used
    File& g = other->Instance();
    if (g.Open() != 0) return 1;
    g.Field(kSort).SetText("7");
    if (g.Get(kSortKey) != 0) return 2;
    g.Field(kSku).SetText("CHILD");
    return g.Put() == 0 ? 0 : 3;
  });
  ASSERT_EQ(rc, 0);
  f.Field(kSku).SetText("LOST?");
  EXPECT_EQ(f.Put(), ErrChangedByOther);
  // Reads the record afresh to show that the refused Put wrote nothing over the child's value.
  f.Clear();
  f.Field(kSort).SetText("7");
  ASSERT_EQ(f.Get(kSortKey), 0);
  EXPECT_EQ(Clip(f.Field(kSku).Text()), "CHILD");
}

// SQLite's transaction holds the whole file; the server's holds only the
// lines it wrote, so other stations go on adding and saving other lines
// and beginning transactions of their own.
TEST_F(FaultTest, WritesHeldByAnotherStationsTransactionAnswer43) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  AddItem(f, 1, "ONE");
  ASSERT_EQ(Logout(1, {&f}), 0);
  f.Field(kSku).SetText("ONE-B");
  // The transaction stays open until the Commit after the thread has ended, so record 1 is held
  // during everything the other station tries.
  ASSERT_EQ(f.Put(), 0) << FileErrorTextNow();
  // The codes start at -1, so a call that was not reached cannot pass for one that answered 0.
  int add = -1, put = -1, logout = -1;
  std::string addText, putText;
  std::thread([&] {
    File& other = d->Instance();
    other.Open();
    other.Send("Recover=0");  // do not wait for the lock
    other.Clear();
    other.Field(kSort).SetText("2");
    add = other.Add();
    // The text is copied at once because the calls that follow can replace it.
    addText = FileErrorTextNow();
    other.Clear();
    other.Field(kSort).SetText("1");
    ASSERT_EQ(other.Get(kSortKey), 0) << "reads go on";
    other.Field(kSku).SetText("THEIRS");
    put = other.Put();
    putText = FileErrorTextNow();
    logout = Logout(0, {&other});
    // Where the second transaction was granted it has to be ended here, or the thread would leave
    // with it open.
    if (logout == 0) {
      EXPECT_EQ(Commit(), 0);
    }
  }).join();
  EXPECT_EQ(put, ErrRecordHeld);
  EXPECT_NE(putText.find("locked by another station"), std::string::npos) << putText;
  if (OnPostgres()) {
    EXPECT_EQ(add, 0) << addText;
    EXPECT_EQ(logout, 0);
  } else {
    EXPECT_EQ(add, ErrRecordHeld);
    EXPECT_NE(addText.find("locked by another station"), std::string::npos) << addText;
    EXPECT_EQ(logout, ErrRecordHeld);
  }
  ASSERT_EQ(Commit(), 0);
  f.Clear();
  f.Field(kSort).SetText("1");
  ASSERT_EQ(f.Get(kSortKey), 0);
  // "ONE-B" shows that the held transaction's value was kept and that "THEIRS" did not get in.
  EXPECT_EQ(Clip(f.Field(kSku).Text()), "ONE-B");
}

// A long read sees what another station committed meanwhile: no read
// snapshot outlives the batch it read.
TEST_F(FaultTest, ReadsSeeOtherStationsCommitsFromTheNextBatchOn) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  for (int i = 1; i <= 100; ++i) AddItem(f, i, "S");
  f.Set(kSortKey);
  // The first read fetches the opening batch before the other station makes its changes. Record 50
  // has to lie beyond that batch for the test to hold, and 500 sorts after the last record there
  // was.
  ASSERT_EQ(f.Next(), 0);
  std::thread([&] {
    File& other = d->Instance();
    other.Open();
    other.Clear();
    other.Field(kSort).SetText("500");
    ASSERT_EQ(other.Add(), 0);
    other.Field(kSort).SetText("50");
    ASSERT_EQ(other.Get(kSortKey), 0);
    ASSERT_EQ(other.Delete(), 0);
  }).join();
  // The count starts at 1 for the record already read above. With 50 gone and 500 added, the whole
  // read comes to 100 - 1 + 1 = 100.
  int n = 1, last = 0;
  bool saw50 = false;
  while (f.Next() == 0) {
    ++n;
    last = std::stoi(f.Field(kSort).Text());
    saw50 = saw50 || last == 50;
  }
  EXPECT_EQ(last, 500);
  EXPECT_FALSE(saw50);
  EXPECT_EQ(n, 100);
}

TEST_F(FaultTest, KillNineInsideATransactionKeepsTheCommittedState) {
  auto d = InventoryDecl();
  // Creates the file and closes it again, so the parent holds no open connection when the child is
  // forked.
  Ready(*d).Close();
  int rc = InChild([] {
    auto decl = InventoryDecl();
    File& g = decl->Instance();
    if (g.Open() != 0) return 1;
    if (Logout(1, {&g}) != 0) return 2;
    for (int i = 1; i <= 50; ++i) {
      g.Clear();
      g.Field(kSort).SetText(std::to_string(i));
      g.Field(kSku).SetText("COMMITTED");
      if (g.Add() != 0) return 3;
    }
    // Records 1 to 50 are now permanent. What follows, 4950 more adds and a change to record 1,
    // belongs to a second transaction that is not committed.
    if (Commit() != 0) return 4;
    if (Logout(1, {&g}) != 0) return 5;
    for (int i = 51; i <= 5000; ++i) {
      g.Clear();
      g.Field(kSort).SetText(std::to_string(i));
      g.Field(kSku).SetText("PENDING");
      if (g.Add() != 0) return 6;
    }
    g.Field(kSort).SetText("1");
    g.Get(kSortKey);
    g.Field(kSku).SetText("CHANGED");
    g.Put();
    // SIGKILL cannot be caught, so no destructor, rollback or close runs in the child. The return
    // after it is reached only if the signal could not be sent.
    kill(getpid(), SIGKILL);
    return 7;
  });
  ASSERT_EQ(rc, 1000 + SIGKILL);
  File& f = d->Instance();
  ASSERT_EQ(f.Open(), 0) << FileErrorTextNow();
  f.Set(kSortKey);
  int n = 0;
  while (f.Next() == 0) {
    ++n;
    // This one check covers both kinds of leftover: an added "PENDING" record and the "CHANGED"
    // text in record 1.
    EXPECT_EQ(Clip(f.Field(kSku).Text()), "COMMITTED");
  }
  EXPECT_EQ(n, 50);
  // And the killed station left no lock: a transaction here may write.
  ASSERT_EQ(Logout(1, {&f}), 0) << FileErrorTextNow();
  // Number 51 was also the first uncommitted add, so this would be refused as a duplicate if that
  // record had survived.
  AddItem(f, 51, "AFTER");
  ASSERT_EQ(Commit(), 0) << FileErrorTextNow();
}

TEST_F(SqliteFileFaultTest, NotADatabaseAndTruncatedFilesAnswerWithAClearText) {
  auto d = InventoryDecl();
  {
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the Open.
    std::ofstream(Path("PIDETAIL.sqlite")) << "just some text, not a data file";
  }
  File& f = d->Instance();
  EXPECT_EQ(f.Open(), ErrDriver);
  EXPECT_NE(FileErrorTextNow().find("not a data file"), std::string::npos) << FileErrorTextNow();
  std::filesystem::remove(Path("PIDETAIL.sqlite"));

  // Ready works on this thread's instance, which is the object f already refers to, so f is open
  // from here on.
  Ready(*d);
  for (int i = 1; i <= 2000; ++i) AddItem(f, i, "S" + std::to_string(i));
  f.Close();
  auto size = std::filesystem::file_size(Path("PIDETAIL.sqlite"));
  // The first half, with the file header in it, stays whole. The file still looks like a database
  // but ends before the pages it should have.
  std::filesystem::resize_file(Path("PIDETAIL.sqlite"), size / 2);
  EXPECT_EQ(f.Open(), ErrDriver);
  EXPECT_NE(FileErrorTextNow().find("cut short"), std::string::npos) << FileErrorTextNow();

  // An empty file and a database of someone else's.
  std::filesystem::resize_file(Path("PIDETAIL.sqlite"), 0);
  // SQLite itself takes an empty file for a new, empty database, so this refusal has to come from
  // the check that Open makes.
  EXPECT_EQ(f.Open(), ErrDriver);
  std::filesystem::remove(Path("PIDETAIL.sqlite"));
  // A sound SQLite database, but with none of this program's tables, so it must be turned away for
  // what it holds and not for damage.
  RawExec(Path("PIDETAIL.sqlite"), "CREATE TABLE other(x)");
  EXPECT_EQ(f.Open(), ErrDriver);
  EXPECT_NE(FileErrorTextNow().find("not a data file of this program"), std::string::npos);
}

TEST_F(SqliteFileFaultTest, MissingKeyAnswers46AndBuildRepairsIt) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  // The remainder by 7 gives just seven different SKUs for 20 records, so the rebuilt key has to
  // take duplicates.
  for (int i = 1; i <= 20; ++i) AddItem(f, i, "S" + std::to_string(i % 7));
  f.Close();
  // key2 is the index behind the SKU key. The records are untouched, and the next Open has to
  // notice the missing index and name its key.
  RawExec(Path("PIDETAIL.sqlite"), "DROP INDEX key2");
  EXPECT_EQ(f.Open(), ErrInvalidKeyFile);
  EXPECT_NE(FileErrorTextNow().find("PID:PISKUKEY"), std::string::npos) << FileErrorTextNow();
  ASSERT_EQ(f.Build(), 0) << FileErrorTextNow();
  ASSERT_EQ(f.Open(), 0) << FileErrorTextNow();
  f.Set(kSkuKey);
  int n = 0;
  while (f.Next() == 0) ++n;
  EXPECT_EQ(n, 20);
}

TEST_F(SqliteFileFaultTest, DamagedIndexPagesAnswer46AndBuildRecoversEveryRecord) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  for (int i = 1; i <= 3000; ++i) AddItem(f, i, "SKU" + std::to_string(i));
  f.Close();
  int root = 0, pageSize = 0;
  {
    sqlite3* db = nullptr;
    sqlite3_open(Path("PIDETAIL.sqlite").c_str(), &db);
    sqlite3_stmt* s = nullptr;
    // rootpage is the number of the page where the index's tree begins. A read in that order has
    // to pass through it, whichever value it looks for.
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'key2'", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    root = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &s, nullptr);
    sqlite3_step(s);
    pageSize = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    // SQLite is closed before the bytes are overwritten, so no connection of the test holds the
    // old page.
    sqlite3_close(db);
  }
  {
    int fd = ::open(Path("PIDETAIL.sqlite").c_str(), O_WRONLY);
    std::string junk(pageSize, '\x5A');
    // SQLite numbers pages from 1, so page n starts at (n - 1) * pageSize: with pages of 4096
    // bytes, page 5 starts at byte 16384. Exactly one page is replaced, and the pages of the
    // records stay as they were.
    ASSERT_EQ(pwrite(fd, junk.data(), junk.size(), static_cast<off_t>(root - 1) * pageSize),
              static_cast<ssize_t>(junk.size()));
    ::close(fd);
  }
  ASSERT_EQ(f.Open(), 0) << "the damage is found where it is read";
  f.Set(kSkuKey);
  int code = f.Next();
  EXPECT_EQ(code, ErrInvalidKeyFile) << FileErrorTextNow();
  EXPECT_NE(FileErrorTextNow().find("damaged"), std::string::npos);
  f.Close();
  // The damaged page belongs to the index alone, so the key can be made again from the records,
  // and the count below shows none was lost.
  ASSERT_EQ(f.Build(), 0) << FileErrorTextNow();
  ASSERT_EQ(f.Open(), 0);
  f.Set(kSkuKey);
  int n = 0;
  while (f.Next() == 0) ++n;
  EXPECT_EQ(n, 3000);
}

TEST_F(FaultTest, BuildRefusesWhileTheFileIsOpenElsewhere) {
  auto d = InventoryDecl();
  Ready(*d);
  int code = 0;
  std::string text;
  std::thread([&] {
    // Ready left the file open on the main thread, so the other thread is told it is in use. The
    // same call on the main thread meets its own open file and gets ErrAlreadyOpen instead.
    code = d->Instance().Build();
    text = FileErrorTextNow();
  }).join();
  EXPECT_EQ(code, ErrFileInUse);
  EXPECT_NE(text.find("in use"), std::string::npos) << text;
  EXPECT_EQ(d->Instance().Build(), ErrAlreadyOpen);
}

// Root is never refused by permission bits, so the refusals run in a child
// that gave up root first.
class SqliteAsNobody : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
    // Lets other users enter and list the folder but not write in it; the tests then set the
    // rights they need.
    chmod(dir_.c_str(), 0755);
  }
  template <class Body>
  int Unprivileged(Body body) {
    return InChild([&] {
      // The group is changed first, because after setuid the process may no longer change it. The
      // 99 keeps a failed switch apart from the small step numbers the bodies return.
      if (setgid(65534) != 0 || setuid(65534) != 0) return 99;
      return body();
    });
  }
};

TEST_F(SqliteAsNobody, ReadOnlyFileAnswers5ToReadWriteAndOpensReadOnly) {
  auto d = InventoryDecl();
  File& f = Ready(*d);
  AddItem(f, 1, "ONE");
  f.Close();
  chmod(Path("PIDETAIL.sqlite").c_str(), 0644);
  chmod(dir_.c_str(), 0777);  // the folder may be written, the file not
  int rc = Unprivileged([] {
    auto decl = InventoryDecl();
    File& g = decl->Instance();
    // Mode 0x42 asks to write and is refused; 0x40 asks only to read and is granted on the same
    // file. The later Add shows that a file opened for reading still refuses changes.
    if (g.Open(0x42) != ErrAccessDenied) return 1;
    if (FileErrorTextNow().find("can only be read") == std::string::npos) return 2;
    if (g.Open(0x40) != 0) return 3;
    g.Set(kSortKey);
    if (g.Next() != 0) return 4;
    if (g.Add() != ErrAccessDenied) return 5;
    return 0;
  });
  EXPECT_EQ(rc, 0);
}

TEST_F(SqliteAsNobody, ReadOnlyFolderRefusesCreateWithAClearText) {
  // The folder can be entered and listed but takes no new files. The missing file is therefore
  // reported as not found by Open, and the refusal comes from Create.
  chmod(dir_.c_str(), 0555);
  int rc = Unprivileged([] {
    auto decl = InventoryDecl();
    File& g = decl->Instance();
    if (g.Open() != ErrNotFound) return 1;
    if (g.Create() != ErrAccessDenied) return 2;
    if (FileErrorTextNow().find("cannot be written") == std::string::npos) return 3;
    return 0;
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace rt::test
