// Links in the data folder are not written through: a data file that is a
// link is opened by nothing, a new data file or a bulk load's is made under
// a name nobody can plant a link at, and a text file (the error log) that
// is a link is refused for writing.
#include <unistd.h>

#include "runtime/storage/bulk_load.h"

#include <fstream>

#include "storage_fixture.h"

namespace rt::test {
namespace {

using LinksTest = StorageTest;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(LinksTest, CreatingAndRebuildingNeverWriteThroughAPlantedLink) {
  char outside[] = "/tmp/rud-storage-outside-XXXXXX";
  int fd = mkstemp(outside);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "keep", 4), 4);
  close(fd);
  // The name a temporary data file once had (file name, ".new-", pid).
  std::string planted = Path("PIDETAIL.sqlite.new-" + std::to_string(getpid()));
  ASSERT_EQ(symlink(outside, planted.c_str()), 0);
  auto decl = InventoryDecl();
  File& f = Ready(*decl);
  AddItem(f, 1, "A");
  f.Close();
  ASSERT_EQ(f.Build(), 0) << FileErrorTextNow();
  ASSERT_EQ(f.Create(), 0) << FileErrorTextNow();
  EXPECT_EQ(Slurp(outside), "keep");
  // Only the data file and the untouched link are left.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"PIDETAIL.sqlite", planted.substr(planted.rfind('/') + 1)}));
  unlink(outside);
}

TEST_F(LinksTest, ADataFileThatIsALinkIsOpenedByNothing) {
  auto decl = InventoryDecl();
  File& f = Ready(*decl);
  AddItem(f, 1, "A");
  f.Close();
  std::string real = Path("real.sqlite");
  std::filesystem::rename(Path("PIDETAIL.sqlite"), real);
  ASSERT_EQ(symlink("real.sqlite", Path("PIDETAIL.sqlite").c_str()), 0);
  std::string before = Slurp(real);
  for (int mode : {OpenReadWrite | DenyNone, OpenReadOnly | DenyNone, OpenReadWrite | DenyAll}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(f.Open(mode), ErrAccessDenied);
    EXPECT_NE(FileErrorTextNow().find("is a symbolic link"), std::string::npos) << FileErrorTextNow();
  }
  FileCheck check;
  EXPECT_EQ(CheckFile(*decl, &check), ErrAccessDenied);
  EXPECT_EQ(f.Build(), ErrAccessDenied);
  EXPECT_EQ(f.Create(), ErrAccessDenied);
  std::unique_ptr<BulkLoad> load;
  EXPECT_EQ(BulkLoad::Start(f, &load), ErrAccessDenied);
  EXPECT_EQ(Slurp(real), before);
  EXPECT_TRUE(std::filesystem::is_symlink(Path("PIDETAIL.sqlite")));
}

TEST_F(LinksTest, ABulkLoadWritesAFileOfANameNobodyCouldGuess) {
  auto decl = InventoryDecl();
  File& f = decl->Instance();
  ASSERT_EQ(f.Create(), 0) << FileErrorTextNow();
  std::unique_ptr<BulkLoad> load;
  ASSERT_EQ(BulkLoad::Start(f, &load), 0) << FileErrorTextNow();
  std::vector<std::filesystem::path> loads;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    if (e.path().filename().string().rfind("PIDETAIL.sqlite.load-", 0) == 0) loads.push_back(e.path());
  }
  ASSERT_EQ(loads.size(), 1u);
  std::string suffix = loads[0].filename().string().substr(std::string("PIDETAIL.sqlite.load-").size());
  EXPECT_NE(suffix, std::to_string(getpid())) << "the process id is no secret";
  EXPECT_GE(suffix.size(), 6u);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(loads[0])));
  f.Clear();
  f.Field(kSort).SetText("1");
  EXPECT_EQ(load->Add(), 0);
  EXPECT_EQ(load->Finish(), 0) << FileErrorTextNow();
  load.reset();
  EXPECT_FALSE(std::filesystem::exists(loads[0]));
}

TEST_F(LinksTest, ATextFileThatIsALinkIsReadButNotWritten) {
  char outside[] = "/tmp/rud-storage-outside-XXXXXX";
  int fd = mkstemp(outside);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "line\n", 5), 5);
  close(fd);
  RecordLayout l;
  l.AddString("LOG:LINE", 40);
  FileDecl log("Log", "LOG", Path("Log.txt"), std::move(l), DriverKind::Text);
  ASSERT_EQ(symlink(outside, Path("Log.txt").c_str()), 0);
  File& f = log.Instance();
  EXPECT_EQ(f.Open(OpenReadWrite | DenyNone), ErrAccessDenied);
  EXPECT_NE(FileErrorTextNow().find("symbolic link"), std::string::npos) << FileErrorTextNow();
  EXPECT_EQ(f.Create(), ErrAccessDenied);
  EXPECT_EQ(Slurp(outside), "line\n");
  ASSERT_EQ(f.Open(OpenReadOnly | DenyNone), 0) << FileErrorTextNow();
  f.Set();
  EXPECT_EQ(f.Next(), 0);
  f.Close();
  unlink(outside);
}

}  // namespace
}  // namespace rt::test
