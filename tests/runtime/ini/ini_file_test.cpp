/*
 * Tests reading and writing settings files on disk through GetIni and PutIni. A relative name is
 * looked up in the data folder, which the fixture points at a temporary directory. A write takes a
 * lock on a ".lock" file beside the settings file, builds the new text in a temporary file and
 * renames it into place, while reads may be served from a cache that must notice outside changes.
 * The tests check file contents, error code and error text together, including under injected
 * faults and with several writers at once.
 */
#include "runtime/ini/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/data_folder.h"
#include "runtime/core/error_state.h"
#include "runtime/ini/ini_faults.h"
#include "runtime/ini/temp_dir.h"

namespace rt {
namespace {

using rt_test::ReadFile;
using rt_test::WriteFile;

// The data folder, write fault and lock timeout outlive a test, so TearDown resets all three;
// otherwise a fault or a 50 ms timeout would carry over into the next test.
class IniFile : public ::testing::Test {
 protected:
  void SetUp() override { SetDataFolder(dir_.path()); }
  void TearDown() override {
    SetDataFolder("");
    SetIniWriteFault(IniWriteStep::None);
    SetIniLockTimeoutMs(2000);
  }

  // Files in the folder other than the settings file and its lock: a
  // failed write must leave no temporary behind.
  std::vector<std::string> Leftovers(const std::string& keep) const {
    std::vector<std::string> extra;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      std::string name = e.path().filename().string();
      // The lock file stays behind after a write, so it does not count as a leftover.
      if (name != keep && name != keep + ".lock") extra.push_back(name);
    }
    return extra;
  }

  rt_test::TempDir dir_;
};

TEST_F(IniFile, RoundTripsThroughTheDataFolder) {
  // A file that does not exist is no error: the default is returned and the error code stays
  // clear.
  EXPECT_EQ(GetIni("Main", "XPos", "dflt", "Zimbrot.INI"), "dflt");  // no file yet
  EXPECT_EQ(ErrorCodeNow(), ErrNone);

  ASSERT_TRUE(PutIni("Main", "XPos", "120", "Zimbrot.INI"));
  ASSERT_TRUE(PutIni("Main", "Maximize", "No", "Zimbrot.INI"));
  ASSERT_TRUE(PutIni("__Dont_Touch_Me__", "Sectors", "0", "Zimbrot.INI"));
  ASSERT_TRUE(PutIni("Main", "XPos", "130", "Zimbrot.INI"));
  // An empty value is stored as "Empty=", and the read below gives empty text, not the default.
  // Removing an entry takes the three-argument PutIni, which has no value.
  ASSERT_TRUE(PutIni("Main", "Empty", "", "Zimbrot.INI"));

  EXPECT_EQ(ReadFile(dir_.File("Zimbrot.INI")),
            "[Main]\nXPos=130\nMaximize=No\nEmpty=\n\n[__Dont_Touch_Me__]\nSectors=0\n");
  EXPECT_EQ(GetIni("main", "xpos", "", "Zimbrot.INI"), "130");
  EXPECT_EQ(GetIni("Main", "Empty", "dflt", "Zimbrot.INI"), "");
  EXPECT_EQ(GetIni("Main", "Absent", "dflt", dir_.File("Zimbrot.INI")), "dflt");  // absolute path
  EXPECT_EQ(ErrorCodeNow(), ErrNone);
}

TEST_F(IniFile, RewriteKeepsEveryOtherLineOfAMessyFile) {
  const std::string before =
      "\xEF\xBB\xBF; written by hand\r\n"
      "orphan=before any section\r\n"
      "[Main]\r\n"
      "  XPos = 10\r\n"
      "this line means nothing\r\n"
      "\r\n"
      "[STDBrowse]\r\n"
      "# note\r\n"
      "Width=300\r\n"
      "[main]\r\n"
      "YPos=7";
  WriteFile(dir_.File("s.ini"), before);

  ASSERT_TRUE(PutIni("MAIN", "xpos", "11", "s.ini"));
  // The new line goes after Width, before the repeated [main], and takes the CRLF ending that the
  // file uses.
  ASSERT_TRUE(PutIni("STDBrowse", "Height", "200", "s.ini"));
  EXPECT_EQ(ReadFile(dir_.File("s.ini")),
            "\xEF\xBB\xBF; written by hand\r\n"
            "orphan=before any section\r\n"
            "[Main]\r\n"
            "  XPos = 11\r\n"
            "this line means nothing\r\n"
            "\r\n"
            "[STDBrowse]\r\n"
            "# note\r\n"
            "Width=300\r\n"
            "Height=200\r\n"
            "[main]\r\n"
            "YPos=7");
  EXPECT_EQ(GetIni("Main", "YPos", "", "s.ini"), "7");  // found in the repeated section

  ASSERT_TRUE(PutIni("Main", "XPos", "s.ini"));  // no value: removed
  ASSERT_TRUE(PutIni("STDBrowse", "Height", "s.ini"));
  // The expected text is the original with just the XPos line cut out. Height, added above, must
  // be gone without a trace.
  EXPECT_EQ(ReadFile(dir_.File("s.ini")), before.substr(0, before.find("  XPos")) +
                                              before.substr(before.find("this line")));
}

TEST_F(IniFile, RemovingWhatIsAbsentTouchesNothing) {
  // The entry is already absent, so removal succeeds, and no empty file is made along the way.
  ASSERT_TRUE(PutIni("Main", "XPos", "nofile.ini"));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("nofile.ini")));

  WriteFile(dir_.File("s.ini"), "[Main]\nx=1\n");
  struct stat st0;
  ASSERT_EQ(stat(dir_.File("s.ini").c_str(), &st0), 0);
  ASSERT_TRUE(PutIni("Main", "y", "s.ini"));
  ASSERT_TRUE(PutIni("Main", "x", "1", "s.ini"));  // same value
  struct stat st1;
  ASSERT_EQ(stat(dir_.File("s.ini").c_str(), &st1), 0);
  // A rewrite renames a new file into place, which would change the inode. The same number shows
  // that neither call wrote.
  EXPECT_EQ(st0.st_ino, st1.st_ino);  // not replaced
}

TEST_F(IniFile, BadNamesAreRefusedWithAnError) {
  WriteFile(dir_.File("s.ini"), "[Main]\nx=1\n");
  EXPECT_FALSE(PutIni("Main", "x", "two\nlines", "s.ini"));
  EXPECT_EQ(ErrorCodeNow(), ErrBadParameter);
  EXPECT_NE(ErrorTextNow().find("s.ini"), std::string::npos);
  EXPECT_FALSE(PutIni("", "x", "1", "s.ini"));
  EXPECT_FALSE(PutIni("Main", "a=b", "1", "s.ini"));
  EXPECT_FALSE(PutIni("Main", "x", "1", ""));
  EXPECT_EQ(ReadFile(dir_.File("s.ini")), "[Main]\nx=1\n");
}

// Every step of the replacement failing in turn: the write reports it, the
// old file is byte for byte as it was, and no temporary is left over.
TEST_F(IniFile, AFailedWriteLeavesTheOldFileWhole) {
  const std::string before = "; keep me\n[Main]\nXPos=10\n";
  WriteFile(dir_.File("s.ini"), before);
  // Filling the cache first matters: if a failed write put 20 in the cache but not on disk, the
  // GetIni at the end of the loop would show it.
  EXPECT_EQ(GetIni("Main", "XPos", "", "s.ini"), "10");  // now cached
  for (IniWriteStep step : {IniWriteStep::CreateTemp, IniWriteStep::WriteTemp,
                            IniWriteStep::SyncTemp, IniWriteStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    SetIniWriteFault(step);
    EXPECT_FALSE(PutIni("Main", "XPos", "20", "s.ini"));
    EXPECT_NE(ErrorCodeNow(), ErrNone);
    // The error text gives the full path, although the caller passed a relative name.
    EXPECT_NE(ErrorTextNow().find(dir_.File("s.ini")), std::string::npos) << ErrorTextNow();
    EXPECT_EQ(ReadFile(dir_.File("s.ini")), before);
    EXPECT_EQ(Leftovers("s.ini"), std::vector<std::string>{});
    EXPECT_EQ(GetIni("Main", "XPos", "", "s.ini"), "10");
  }
  SetIniWriteFault(IniWriteStep::None);
  EXPECT_TRUE(PutIni("Main", "XPos", "20", "s.ini"));
  EXPECT_EQ(GetIni("Main", "XPos", "", "s.ini"), "20");
}

TEST_F(IniFile, MissingFolderIsNotFound) {
  // A write does not create missing folders on the way to the file.
  EXPECT_FALSE(PutIni("Main", "x", "1", "no/such/folder/s.ini"));
  EXPECT_EQ(ErrorCodeNow(), ErrNotFound);
  EXPECT_NE(ErrorTextNow().find("no/such/folder/s.ini"), std::string::npos);
}

// A settings "file" that cannot be read (here a folder) gives defaults and
// is never replaced by a write that could not see its contents.
TEST_F(IniFile, UnreadableFileGivesTheDefaultAndIsNotOverwritten) {
  std::filesystem::create_directory(dir_.File("s.ini"));
  EXPECT_EQ(GetIni("Main", "x", "dflt", "s.ini"), "dflt");
  // Unlike a missing file, one that exists but cannot be read sets an error, even though the
  // caller still gets the default.
  EXPECT_NE(ErrorCodeNow(), ErrNone);
  EXPECT_FALSE(PutIni("Main", "x", "1", "s.ini"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.File("s.ini")));
}

TEST_F(IniFile, AWriteWaitsForAnotherHoldersLockThenFails) {
  WriteFile(dir_.File("s.ini"), "[Main]\nx=1\n");
  // flock belongs to the open file, not the process, so this separate descriptor can play the
  // other holder within a single process.
  int fd = open(dir_.File("s.ini.lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  SetIniLockTimeoutMs(50);
  EXPECT_FALSE(PutIni("Main", "x", "2", "s.ini"));
  EXPECT_EQ(ErrorCodeNow(), ErrAccessDenied);
  EXPECT_NE(ErrorTextNow().find("locked"), std::string::npos);
  EXPECT_EQ(ReadFile(dir_.File("s.ini")), "[Main]\nx=1\n");
  // Closing the descriptor releases the lock, so the same write now goes through.
  close(fd);
  EXPECT_TRUE(PutIni("Main", "x", "2", "s.ini"));
}

TEST_F(IniFile, ReadsSeeChangesMadeBehindTheCache) {
  WriteFile(dir_.File("s.ini"), "[Main]\nx=1\n");
  EXPECT_EQ(GetIni("Main", "x", "", "s.ini"), "1");
  // The new text is one byte longer, so the change shows in the file's size even if both writes
  // share a timestamp.
  WriteFile(dir_.File("s.ini"), "[Main]\nx=22\n");  // edited in place by someone else
  EXPECT_EQ(GetIni("Main", "x", "", "s.ini"), "22");
  std::filesystem::remove(dir_.File("s.ini"));
  EXPECT_EQ(GetIni("Main", "x", "gone", "s.ini"), "gone");
}

TEST_F(IniFile, ConcurrentWritersLoseNothing) {
  constexpr int kPerWriter = 40;
  // Each writer uses its own prefix, so no two set the same entry. An entry can then go missing
  // just when one writer saves text it read before another's change.
  auto writeAll = [](const std::string& prefix) {
    for (int i = 0; i < kPerWriter; ++i) {
      ASSERT_TRUE(PutIni("S", prefix + std::to_string(i), std::to_string(i), "s.ini"));
    }
  };
  // Two threads of this process and one other process, all at once.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The fork comes before the threads start, so the child cannot inherit a lock held by a thread
  // it does not have. Failures recorded in the child would not reach the parent, so it reports by
  // exit status. It leaves with _exit, which skips the fixture's destructors and the test runner's
  // own exit work.
  if (child == 0) {
    for (int i = 0; i < kPerWriter; ++i) {
      if (!PutIni("S", "p" + std::to_string(i), std::to_string(i), "s.ini")) _exit(1);
    }
    _exit(0);
  }
  std::thread a(writeAll, "a");
  std::thread b(writeAll, "b");
  a.join();
  b.join();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status means something just when the child ended normally, so this is asserted first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  for (const char* prefix : {"a", "b", "p"}) {
    for (int i = 0; i < kPerWriter; ++i) {
      // All 3 * 40 = 120 entries must be there; "lost" comes back for one that was overwritten.
      EXPECT_EQ(GetIni("S", prefix + std::to_string(i), "lost", "s.ini"), std::to_string(i));
    }
  }
}

}  // namespace
}  // namespace rt
