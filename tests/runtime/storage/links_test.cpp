// Links in the data folder are not written through: a new data file is
// made under a name nobody can plant a link at, and a text file (the error
// log) that is a link is refused for writing.
#include <unistd.h>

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
