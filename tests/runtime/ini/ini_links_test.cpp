// Symbolic links in the data folder are never written through: a settings
// file or lock file that is a link is refused, and what it points to stays
// as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "runtime/core/data_folder.h"
#include "runtime/core/error_state.h"
#include "runtime/ini/ini_file.h"
#include "runtime/ini/registry.h"
#include "runtime/ini/temp_dir.h"

namespace rt {
namespace {

using rt_test::ReadFile;
using rt_test::WriteFile;

class IniLinks : public ::testing::Test {
 protected:
  void SetUp() override { SetDataFolder(dir_.path()); }
  void TearDown() override { SetDataFolder(""); }

  rt_test::TempDir dir_, elsewhere_;
};

TEST_F(IniLinks, ALinkedSettingsOrLockFileIsRefusedAndItsTargetKept) {
  const std::string kept = "[Other]\nsecret=1\n";
  struct Case {
    const char* link;  // the name in the data folder that is a link
  };
  for (const Case& c : {Case{"Zimbrot.INI"}, Case{"Zimbrot.INI.lock"}}) {
    SCOPED_TRACE(c.link);
    std::string target = elsewhere_.File("target");
    WriteFile(target, kept);
    std::filesystem::remove(dir_.File("Zimbrot.INI"));
    std::filesystem::remove(dir_.File("Zimbrot.INI.lock"));
    ASSERT_EQ(symlink(target.c_str(), dir_.File(c.link).c_str()), 0);
    EXPECT_FALSE(PutIni("Main", "XPos", "10", "Zimbrot.INI"));
    EXPECT_EQ(ErrorCodeNow(), ErrAccessDenied);
    EXPECT_NE(ErrorTextNow().find("symbolic link"), std::string::npos) << ErrorTextNow();
    EXPECT_FALSE(PutIni("Main", "XPos", "Zimbrot.INI"));  // removing an entry writes too
    EXPECT_EQ(ReadFile(target), kept);
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.File(c.link)));
    std::filesystem::remove(target);
  }
  // Nor read: a setting that could never be saved would be kept for ever.
  std::filesystem::remove(dir_.File("Zimbrot.INI.lock"));
  std::string target = elsewhere_.File("target");
  WriteFile(target, "[Main]\nXPos=10\n");
  ASSERT_EQ(symlink(target.c_str(), dir_.File("Zimbrot.INI").c_str()), 0);
  EXPECT_EQ(GetIni("Main", "XPos", "none", "Zimbrot.INI"), "none");
  EXPECT_EQ(ErrorCodeNow(), ErrAccessDenied);
  EXPECT_NE(ErrorTextNow().find("never read or written through a link"), std::string::npos) << ErrorTextNow();
  EXPECT_NE(IniFileRefusal("Zimbrot.INI").find("is a symbolic link"), std::string::npos);
  std::filesystem::remove(dir_.File("Zimbrot.INI"));
  EXPECT_EQ(IniFileRefusal("Zimbrot.INI"), "");
  // A link to nowhere is not followed to create its target either.
  std::filesystem::remove(dir_.File("Zimbrot.INI.lock"));
  std::string dangling = elsewhere_.File("made-through-link");
  std::filesystem::remove(dir_.File("Zimbrot.INI"));
  ASSERT_EQ(symlink(dangling.c_str(), dir_.File("Zimbrot.INI").c_str()), 0);
  EXPECT_FALSE(PutIni("Main", "XPos", "10", "Zimbrot.INI"));
  EXPECT_FALSE(std::filesystem::exists(dangling));
  // The real file is written as before.
  std::filesystem::remove(dir_.File("Zimbrot.INI"));
  EXPECT_TRUE(PutIni("Main", "XPos", "10", "Zimbrot.INI")) << ErrorTextNow();
  EXPECT_EQ(GetIni("Main", "XPos", "", "Zimbrot.INI"), "10");
}

TEST_F(IniLinks, TheRegistryStoreRefusesALinkToo) {
  std::string target = elsewhere_.File("target");
  WriteFile(target, "[x]\n");
  ASSERT_EQ(symlink(target.c_str(), dir_.File("registry.ini").c_str()), 0);
  SetRegistryFile(dir_.File("registry.ini"));
  EXPECT_FALSE(PutReg(RegCurrentUser, "Software\\RUD", "XPos", "1"));
  EXPECT_NE(ErrorTextNow().find("symbolic link"), std::string::npos) << ErrorTextNow();
  EXPECT_EQ(ReadFile(target), "[x]\n");
  SetRegistryFile("");
}

}  // namespace
}  // namespace rt
