// A data folder this station may only read: the files open for reading
// (browse and export work), a read/write open says why it cannot be had,
// and writes are refused with a reason.  We run as root, which ignores
// permission bits, so each check runs in a child process as `nobody`.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <thread>

#include "runtime/storage/view.h"
#include "spoil_page.h"
#include "storage_fixture.h"

namespace rt::test {
namespace {

class ReadOnlyFolderTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    decl_ = InventoryDecl();
    File& f = Ready(*decl_);
    for (int i = 1; i <= 50; ++i) AddItem(f, i, "SKU" + std::to_string(i), i % 5, i % 2 ? "acme" : "Bolt");
    ASSERT_EQ(f.Close(), 0);
  }

  // Leaves the folder and its files readable, and writable by nobody.
  void MakeReadOnly() {
    for (const auto& e : std::filesystem::directory_iterator(dir_)) chmod(e.path().c_str(), 0444);
    chmod(dir_.c_str(), 0555);
  }

  // Runs body in a child as nobody; a failed check there fails the test here.
  // Runs body in a child process as the user nobody; `meanwhile`, given,
  // runs here in the parent while the child does (no thread is started
  // before the fork: a child forked beside a running thread may find a
  // lock that thread held, as under the sanitizers' allocator, and wait
  // for good).
  void AsNobody(const std::function<void()>& body, const std::function<void()>& meanwhile = nullptr) {
    passwd* pw = getpwnam("nobody");
    if (!pw) GTEST_SKIP() << "no user nobody";
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0) _exit(3);
      body();
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    if (meanwhile) meanwhile();
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a check failed in the child (see above)";
  }

  std::unique_ptr<FileDecl> decl_;
};

void ExpectBrowsableNotWritable(const FileDecl& decl, int rows) {
  File& f = decl.Instance();
  EXPECT_EQ(f.Open(OpenReadWrite | DenyNone), ErrAccessDenied);
  EXPECT_NE(FileErrorTextNow().find("can only be read"), std::string::npos) << FileErrorTextNow();
  ASSERT_EQ(f.Open(OpenReadOnly | DenyNone), 0) << FileErrorTextNow();
  EXPECT_TRUE(f.ReadOnly());
  View v(f);
  ASSERT_EQ(v.SetOrder("UPPER(PID:VENDOR),PID:SORTNUMBER"), 0);
  ASSERT_EQ(v.SetFilter("UPPER(PID:VENDOR) = UPPER('BOLT')"), 0);
  ASSERT_EQ(v.Open(), 0) << FileErrorTextNow();
  v.Set();
  int seen = 0;
  while (v.Next() == 0) ++seen;
  EXPECT_EQ(ErrorCodeNow(), ErrNoMoreRecords) << FileErrorTextNow();
  EXPECT_EQ(seen, rows / 2);
  ASSERT_EQ(f.Set(kSortKey), 0);
  ASSERT_EQ(f.Next(), 0) << FileErrorTextNow();
  f.Field(kNewOnHand).SetText("7");
  EXPECT_EQ(f.Put(), ErrAccessDenied);
  EXPECT_NE(FileErrorTextNow().find("read-only"), std::string::npos) << FileErrorTextNow();
  EXPECT_EQ(f.Delete(), ErrAccessDenied);
  f.Field(kSort).SetText("999");
  EXPECT_EQ(f.Add(), ErrAccessDenied);
  v.Close();
  f.Close();
}

TEST_F(ReadOnlyFolderTest, FilesOpenForReadingAndRefuseWrites) {
  MakeReadOnly();
  AsNobody([&] { ExpectBrowsableNotWritable(*decl_, 50); });
}

// Another station (here: this process, before the fork) has the file open
// and writing: its log and shared memory exist, and the read-only station
// sees what it committed.
TEST_F(ReadOnlyFolderTest, AStationThatWritesMeanwhileIsSeen) {
  File& writer = decl_->Instance();
  ASSERT_EQ(writer.Open(), 0);
  AddItem(writer, 51, "SKU51", 1, "Bolt");
  AddItem(writer, 52, "SKU52", 1, "acme");
  MakeReadOnly();
  // The child must not touch its copy of the writer's connection: a
  // declaration of its own gives it an instance of its own.
  AsNobody([&] { ExpectBrowsableNotWritable(*InventoryDecl(), 52); });
}

// A log that a read-only station cannot read is refused with the reason,
// never read past (which would show the file without its last changes).
TEST_F(ReadOnlyFolderTest, ALeftOverLogWithoutSharedMemoryIsRefusedWithTheReason) {
  File& writer = decl_->Instance();
  ASSERT_EQ(writer.Open(), 0);
  AddItem(writer, 51, "SKU51", 1, "Bolt");
  ASSERT_TRUE(std::filesystem::exists(Path("PIDETAIL.sqlite-wal")));
  // As a crash would leave it: the log kept, the shared memory gone.
  std::filesystem::copy_file(Path("PIDETAIL.sqlite-wal"), Path("saved-wal"));
  writer.Close();
  std::filesystem::remove(Path("PIDETAIL.sqlite-shm"));
  std::filesystem::copy_file(Path("saved-wal"), Path("PIDETAIL.sqlite-wal"),
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_GT(std::filesystem::file_size(Path("PIDETAIL.sqlite-wal")), 0u);
  MakeReadOnly();
  AsNobody([&] {
    File& f = decl_->Instance();
    ASSERT_FALSE(f.IsOpen());
    EXPECT_EQ(f.Open(OpenReadOnly | DenyNone), ErrAccessDenied);
    EXPECT_NE(FileErrorTextNow().find("log"), std::string::npos) << FileErrorTextNow();
  });
}

// A station that may only read the folder reads the file as it lay when
// opened; when a station that may write changes it meanwhile, a read that
// then fails says so, and does not call the file damaged.
TEST_F(ReadOnlyFolderTest, AChangeWhileOpenedReadOnlyIsNotTakenForDamage) {
  for (int i = 51; i <= 3000; ++i) {
    if (i == 51) {
      ASSERT_EQ(decl_->Instance().Open(), 0);
    }
    AddItem(decl_->Instance(), i, "SKU" + std::to_string(i), i % 5, "acme");
  }
  decl_->Instance().Close();
  MakeReadOnly();
  int opened[2], changed[2];
  ASSERT_EQ(pipe(opened), 0);
  ASSERT_EQ(pipe(changed), 0);
  AsNobody(
      [&] {
        close(opened[0]);
        close(changed[1]);
        auto decl = InventoryDecl();
        File& f = decl->Instance();
        ASSERT_EQ(f.Open(OpenReadOnly | DenyNone), 0) << FileErrorTextNow();
        ASSERT_EQ(write(opened[1], "o", 1), 1);
        char c;
        ASSERT_EQ(read(changed[0], &c, 1), 1);
        int code = f.Set(kSortKey);
        while (code == 0) code = f.Next();
        EXPECT_EQ(code, ErrDriver);
        EXPECT_NE(FileErrorTextNow().find("another station changed the file"), std::string::npos)
            << FileErrorTextNow();
      },
      [&] {
        // Only the child writes "opened" and reads "changed", so a child
        // that stops early ends the read below instead of leaving it waiting.
        close(opened[1]);
        close(changed[0]);
        char c;
        // Root writes where nobody may not, as a supervisor's station would.
        if (read(opened[0], &c, 1) == 1) {
          EXPECT_TRUE(SpoilLeafPage(Path("PIDETAIL.sqlite"), "records", 5));
        }
        // The station's pipe end may be gone by now: a write then fails
        // quietly rather than ending the test.
        signal(SIGPIPE, SIG_IGN);
        (void)!write(changed[1], "c", 1);
        close(opened[0]);
        close(changed[1]);
      });
}

}  // namespace
}  // namespace rt::test
