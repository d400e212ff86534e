// check, rebuild and export on a damaged count lines file: what each says,
// its exit status, and what it leaves.
#include "app/tools/file_repair.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/tools/count_data.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/storage/file.h"
#include "runtime/storage/spoil_page.h"
#include "test_data_folder.h"

namespace app::tools {
namespace {

// Damages one tree of a freshly written count lines file and checks what the check, rebuild and
// export commands print, what status they return and how much they save. SetUp writes 2000 demo
// records into a temporary folder and closes the file again, so that a test can spoil a page on
// disk before a command opens it. Damage to a key is repaired from the records, while damage to
// the records leaves only a backup or a partial export.
class FileRepair : public ::testing::Test {
 protected:
  static constexpr int kLines = 2000;

  void SetUp() override {
    dir_ = rud_test::MakeTestDataFolder("repair");
    ASSERT_FALSE(dir_.empty());
    OpenDictionary();
    std::string error;
    ASSERT_EQ(WriteDemoData(*PIDetailAccess(), kLines, 7, &error), kLines) << error;
    CloseDictionary();
    rt::EndThreadFiles();
  }
  void TearDown() override {
    rt::EndThreadFiles();
    rud_test::RemoveTestDataFolder(dir_);
  }
  void Spoil(const char* tree) { ASSERT_TRUE(rt::test::SpoilLeafPage(dir_ + "/PIDETAIL.sqlite", tree, 2)); }
  // Both of the command's streams go to one log, so a test finds a message whichever stream it was
  // printed to.
  int Run(int (*command)(std::ostream&, std::ostream&), std::string* out) {
    std::ostringstream log;
    int status = command(log, log);
    *out = log.str();
    return status;
  }
  // Unlike the commands given to Run, the export is called with the dictionary already open. It is
  // closed again, so the next command starts as it would after SetUp.
  int Export(std::string* out) {
    OpenDictionary();
    std::ostringstream log;
    int status = RunExport(dir_ + "/out.csv", log, log);
    CloseDictionary();
    *out = log.str();
    return status;
  }

  std::string dir_;
};

TEST_F(FileRepair, AWholeFileChecksWhole) {
  std::string out;
  EXPECT_EQ(Run(RunCheck, &out), 0);
  EXPECT_NE(out.find(std::to_string(kLines) + " records read; the records and keys of PIDetail are whole"),
            std::string::npos)
      << out;
}

TEST_F(FileRepair, DamagedKeysAreFoundAndRebuilt) {
  Spoil("key4");
  std::string out;
  EXPECT_EQ(Run(RunCheck, &out), 1);
  EXPECT_NE(out.find("all whole; the keys of PIDetail are damaged"), std::string::npos) << out;
  EXPECT_NE(out.find("rud-erez rebuild"), std::string::npos) << out;
  EXPECT_EQ(Run(RunRebuild, &out), 0);
  EXPECT_NE(out.find("copying the records: 0 of " + std::to_string(kLines)), std::string::npos) << out;
  EXPECT_NE(out.find("building the keys (now PID:PIDEPTKEY): 5 of 6"), std::string::npos) << out;
  EXPECT_NE(out.find("records and keys of PIDetail are whole"), std::string::npos) << out;
  EXPECT_EQ(Run(RunCheck, &out), 0) << out;
  EXPECT_EQ(Export(&out), 0) << out;
}

TEST_F(FileRepair, DamagedRecordsAskForABackupAndExportSavesTheRest) {
  Spoil("records");
  std::string out;
  EXPECT_EQ(Run(RunCheck, &out), 1);
  EXPECT_NE(out.find("some records of PIDetail are damaged"), std::string::npos) << out;
  EXPECT_NE(out.find("restore the file from a backup"), std::string::npos) << out;
  EXPECT_EQ(Run(RunRebuild, &out), 1);
  EXPECT_NE(out.find("the file is as it was"), std::string::npos) << out;
  EXPECT_NE(out.find("backup"), std::string::npos) << out;

  EXPECT_EQ(Export(&out), 1) << "a partial export is no success";
  int64_t written = 0, unread = 0;
  // The two counts stand at the start of the first and second lines of the log, so the second scan
  // begins just after the first line break.
  ASSERT_EQ(sscanf(out.c_str(), "export: %lld records written", reinterpret_cast<long long*>(&written)), 1) << out;
  size_t at = out.find('\n');
  ASSERT_EQ(sscanf(out.c_str() + at + 1, "export: %lld records could not be read", reinterpret_cast<long long*>(&unread)),
            1)
      << out;
  EXPECT_GT(unread, 0);
  // A record is either written or counted as unread: if 1950 were written, 50 must be reported and
  // the CSV must have 1951 lines.
  EXPECT_EQ(written + unread, kLines);
  std::ifstream csv(dir_ + "/out.csv");
  int64_t lines = 0;
  for (std::string l; std::getline(csv, l);) ++lines;
  EXPECT_EQ(lines, written + 1);  // and the header
}

// A rebuild while a station has the file open is refused and changes nothing.
TEST_F(FileRepair, RebuildRefusesAFileThatIsOpen) {
  rt::File& other = PIDetail().Instance();
  ASSERT_EQ(other.Open(), 0);
  // The rebuild runs on a thread of its own, so the instance opened on this thread stands for
  // another station. The join comes before Close, which keeps the file open for the whole rebuild.
  std::thread([&] {
    std::string out;
    EXPECT_EQ(Run(RunRebuild, &out), 1);
    EXPECT_NE(out.find("in use"), std::string::npos) << out;
  }).join();
  other.Close();
}

}  // namespace
}  // namespace app::tools
