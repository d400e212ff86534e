/*
 * Checks the text error log against a real file: what an ErrorReporter sends to WyxError.Log, and
 * what a TextErrorLog does when opened, written and closed directly. The fixture points the data
 * folder at a fresh temporary folder before a test and removes it afterwards, so a default-made
 * log and Contents() meet at the same file. Comparing the whole text makes a stray or missing line
 * fail.
 */
#include "errors/text_error_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "errors/error_reporter.h"
#include "errors/message_numbers.h"
#include "runtime/core/data_folder.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

class TextErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("rud-log-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a broken-off run with the same seed left, whose lines Contents() would otherwise
    // read.
    fs::remove_all(dir);
    fs::create_directories(dir);
    rt::SetDataFolder(dir.string());
  }
  void TearDown() override {
    rt::SetDataFolder("");
    fs::remove_all(dir);
  }
  std::string Contents() {
    // Binary mode keeps line ends as written; a log that was not created reads as an empty string.
    std::ifstream in(dir / "WyxError.Log", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir;
};

TEST_F(TextErrorLogTest, ReporterCreatesTheLogAndWritesOneLinePerMessage) {
  ThreadErrorStatus status;
  ErrorReporter reporter;
  ErrorReporterHooks hooks;
  hooks.logStamp = [] { return std::string("12/22/2026@10:15:00 AM"); };
  reporter.SetHooks(hooks);
  reporter.Setup(&status);
  reporter.SetLogErrors(true);
  reporter.Raise(kMsgRecordChangedByOther);
  reporter.NoteFile("PIDetail");
  reporter.Raise(kMsgRecordHeld);
  // Read while the reporter still lives, so the lines must have reached the file without a
  // shutdown.
  EXPECT_EQ(Contents(),
            "12/22/2026@10:15:00 AM --> This record was changed by another station.\n"
            "12/22/2026@10:15:00 AM --> A record held by another station was encountered "
            "reading from the PIDetail file.\n");
}

TEST_F(TextErrorLogTest, CountsOpensAndClosesOnlyAtZero) {
  TextErrorLog log;
  EXPECT_EQ(log.WriteLine("closed"), SevNotify);  // nothing written while closed
  EXPECT_EQ(log.OpenLog(false), SevBenign);
  EXPECT_EQ(log.OpenLog(false), SevBenign);
  EXPECT_EQ(log.CloseLog(false), SevBenign);
  // Two opens less one close leave 1, so the next line is still written.
  EXPECT_EQ(log.Usage(), 1);
  EXPECT_EQ(log.WriteLine("still open"), SevBenign);
  EXPECT_EQ(log.CloseLog(false), SevBenign);
  EXPECT_EQ(log.Usage(), 0);
  EXPECT_EQ(log.CloseLog(false), SevBenign);  // closed: nothing to do
  EXPECT_EQ(log.CloseLog(true), SevNotify);   // forced close of a closed file
  EXPECT_EQ(log.Usage(), 0);
  EXPECT_EQ(Contents(), "still open\n");
}

TEST_F(TextErrorLogTest, LongLinesAreCutAt1024Characters) {
  TextErrorLog log;
  log.OpenLog(false);
  log.WriteLine(std::string(1500, 'x'));
  log.CloseLog(false);
  // Of 1500 characters 476 are dropped; the line end comes on top of the 1024.
  EXPECT_EQ(Contents(), std::string(1024, 'x') + "\n");
}

TEST_F(TextErrorLogTest, AnUnopenableLogFailsQuietlyAndIsTriedAgain) {
  TextErrorLog log((dir / "missing-folder" / "WyxError.Log").string());
  EXPECT_EQ(log.OpenLog(false), SevNotify);
  // A failed open is not counted, so it needs no matching close.
  EXPECT_EQ(log.Usage(), 0);
  fs::create_directories(dir / "missing-folder");
  EXPECT_EQ(log.OpenLog(false), SevBenign);
  EXPECT_EQ(log.CloseLog(false), SevBenign);
}

}  // namespace
}  // namespace kit
