// The text-file driver: one record per line, appends from several
// processes at once.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "storage_fixture.h"

namespace rt::test {
namespace {

RecordLayout LineLayout() {
  RecordLayout l;
  l.AddString("LOG:TXT", 1024);
  return l;
}

// getline strips the line ends: an empty record comes back as "", and the newline after the last
// record adds no extra entry.
std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

using TextDriverTest = StorageTest;

TEST_F(TextDriverTest, CreateAddAndReadBack) {
  FileDecl log("ErrorLog", "LOG", Path("Wyx.Log"), LineLayout(), DriverKind::Text);
  File& f = log.Instance();
  // Opening does not create the file; a missing one is reported until Create has run.
  EXPECT_EQ(f.Open(0x42), ErrNotFound);
  ASSERT_EQ(f.Create(), 0);
  ASSERT_EQ(f.Open(0x42), 0) << FileErrorTextNow();
  // The empty text is there because a record without text must still take up a line of its own.
  for (const char* t : {"first line", "second: 100% 'quoted'", ""}) {
    f.Field(1).SetText(t);
    ASSERT_EQ(f.Add(), 0);
  }
  f.Field(1).SetText(std::string(1500, 'x'));
  ASSERT_EQ(f.Add(), 0);
  auto lines = Lines(Path("Wyx.Log"));
  ASSERT_EQ(lines.size(), 4u);
  // The field is 1024 characters wide, yet the line holds just the text that was set, without
  // padding.
  EXPECT_EQ(lines[0], "first line");
  EXPECT_EQ(lines[1], "second: 100% 'quoted'");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3].size(), 1024u) << "a record holds 1024 characters";
  f.Set();
  ASSERT_EQ(f.Next(), 0);
  std::string second = f.Position();
  ASSERT_EQ(f.Next(), 0);
  EXPECT_EQ(f.Field(1).Text().substr(0, 6), "second");
  ASSERT_EQ(f.Next(), 0);
  ASSERT_EQ(f.Next(), 0);
  EXPECT_EQ(f.Next(), ErrNoMoreRecords);
  EXPECT_EQ(f.Previous(), ErrNotSupported);
  EXPECT_EQ(f.Put(), ErrNotSupported);
  EXPECT_EQ(f.Get(1), ErrNotSupported);
  ASSERT_EQ(f.Close(), 0);
  // Create on a file that already holds four lines empties it.
  ASSERT_EQ(f.Create(), 0);
  EXPECT_TRUE(Lines(Path("Wyx.Log")).empty()) << "CREATE leaves an empty file";
}

TEST_F(TextDriverTest, TwoProcessesAppendWholeLinesBetweenEachOther) {
  FileDecl log("ErrorLog", "LOG", Path("shared.log"), LineLayout(), DriverKind::Text);
  ASSERT_EQ(log.Instance().Create(), 0);
  constexpr int kLines = 300;
  std::vector<pid_t> kids;
  for (int p = 0; p < 2; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      // Each child declares the file for itself, so the two append through separate instances, as
      // separate programs would.
      FileDecl mine("ErrorLog", "LOG", Path("shared.log"), LineLayout(), DriverKind::Text);
      File& f = mine.Instance();
      // _exit ends the child without running the exit handlers or flushing the stdio buffers it
      // inherited from the test process. The codes tell a failed open (1) from a failed append
      // (2).
      if (f.Open(0x42) != 0) _exit(1);
      for (int i = 0; i < kLines; ++i) {
        f.Field(1).SetText("proc " + std::to_string(p) + " line " + std::to_string(i) + " " +
                           std::string(200, 'a' + p));
        if (f.Add() != 0) _exit(2);
      }
      _exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t k : kids) {
    int status = 0;
    waitpid(k, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto lines = Lines(Path("shared.log"));
  ASSERT_EQ(lines.size(), 2u * kLines);
  // Process and line number make each text unique, so a line written twice in place of a lost one
  // shows up here even when the total is right.
  std::set<std::string> distinct(lines.begin(), lines.end());
  EXPECT_EQ(distinct.size(), lines.size());
  for (const auto& l : lines) {
    ASSERT_EQ(l.size(), l.find(' ', 12) + 201) << "a line was split: " << l.substr(0, 40);
  }
}

}  // namespace
}  // namespace rt::test
