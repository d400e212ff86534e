/*
 * Tests a registry-like store kept in a settings file. Root and key together form the section name
 * and the value name is the entry, so PutReg, GetReg and DeleteReg come down to edits of that
 * file. The fixture points the store at a temporary file; an empty file name switches back to the
 * default per-user place.
 */
#include "runtime/ini/registry.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "runtime/core/error_state.h"
#include "runtime/ini/temp_dir.h"

namespace rt {
namespace {

using rt_test::ReadFile;

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { SetRegistryFile(dir_.File("registry.ini")); }
  void TearDown() override { SetRegistryFile(""); }
  rt_test::TempDir dir_;
};

TEST_F(Registry, ValuesLiveUnderRootAndKey) {
  const char* key = "Software\\RUD\\Erez";
  EXPECT_EQ(GetReg(RegCurrentUser, key, "XPos"), "");
  ASSERT_TRUE(PutReg(RegCurrentUser, key, "XPos", "120"));
  ASSERT_TRUE(PutReg(RegClassesRoot, key, "XPos", "7"));
  // Backslashes around the key are dropped, so this is the same key as above. An empty value name
  // is stored under "@".
  ASSERT_TRUE(PutReg(RegCurrentUser, "\\Software\\RUD\\Erez\\", "", "default value"));

  EXPECT_EQ(GetReg(RegCurrentUser, "software\\rud\\erez", "xpos"), "120");
  EXPECT_EQ(GetReg(RegClassesRoot, key, "XPos"), "7");
  EXPECT_EQ(GetReg(RegCurrentUser, key, ""), "default value");
  // An absent value gives empty text and leaves the error code clear.
  EXPECT_EQ(GetReg(RegLocalMachine, key, "XPos"), "");
  EXPECT_EQ(ErrorCodeNow(), ErrNone);

  // The store is a settings file a person can read.
  EXPECT_EQ(ReadFile(dir_.File("registry.ini")),
            "[CurrentUser\\Software\\RUD\\Erez]\nXPos=120\n@=default value\n\n"
            "[ClassesRoot\\Software\\RUD\\Erez]\nXPos=7\n");
}

TEST_F(Registry, DeleteRemovesAValueOrAWholeKey) {
  ASSERT_TRUE(PutReg(RegCurrentUser, "Software\\RUD\\Erez\\Main", "XPos", "1"));
  ASSERT_TRUE(PutReg(RegCurrentUser, "Software\\RUD\\Erez\\Main", "YPos", "2"));
  ASSERT_TRUE(PutReg(RegCurrentUser, "Software\\RUD\\Erez\\Main\\Sub", "W", "3"));
  // This key begins with the same text as the one deleted below but is not under it, so deletion
  // has to match whole key parts.
  ASSERT_TRUE(PutReg(RegCurrentUser, "Software\\RUD\\ErezOther", "XPos", "4"));
  ASSERT_TRUE(PutReg(RegClassesRoot, "Software\\RUD\\Erez\\Main", "XPos", "5"));

  ASSERT_TRUE(DeleteReg(RegCurrentUser, "Software\\RUD\\Erez\\Main", "XPos"));
  EXPECT_EQ(GetReg(RegCurrentUser, "Software\\RUD\\Erez\\Main", "XPos"), "");
  EXPECT_EQ(GetReg(RegCurrentUser, "Software\\RUD\\Erez\\Main", "YPos"), "2");
  EXPECT_TRUE(DeleteReg(RegCurrentUser, "Software\\RUD\\Erez\\Main", "XPos"));  // already gone

  // Without a value name, the key goes together with the keys below it, but under this root alone.
  ASSERT_TRUE(DeleteReg(RegCurrentUser, "Software\\RUD\\Erez"));
  EXPECT_EQ(GetReg(RegCurrentUser, "Software\\RUD\\Erez\\Main", "YPos"), "");
  EXPECT_EQ(GetReg(RegCurrentUser, "Software\\RUD\\Erez\\Main\\Sub", "W"), "");
  EXPECT_EQ(GetReg(RegCurrentUser, "Software\\RUD\\ErezOther", "XPos"), "4");
  EXPECT_EQ(GetReg(RegClassesRoot, "Software\\RUD\\Erez\\Main", "XPos"), "5");
}

TEST_F(Registry, UnknownRootIsABadParameter) {
  EXPECT_FALSE(PutReg(0, "Software", "x", "1"));
  EXPECT_EQ(ErrorCodeNow(), ErrBadParameter);
  EXPECT_NE(ErrorTextNow().find("0x00000000"), std::string::npos);
  // The result is empty just as for an absent value, so the error code is what tells a bad root
  // apart.
  EXPECT_EQ(GetReg(0x80000004u, "Software", "x"), "");
  EXPECT_EQ(ErrorCodeNow(), ErrBadParameter);
  // The root is checked before anything is written, so the refused calls create no store.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("registry.ini")));
}

TEST_F(Registry, DefaultStoreIsPerUserAndCreatesItsFolder) {
  SetRegistryFile("");
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer from getenv. After that, "old" serves only to
  // tell a variable that was set from one that was not, so the last line can restore either state.
  std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
  EXPECT_EQ(RegistryFile(), dir_.File("config/rud-erez/registry.ini"));
  // The folders named in the path do not exist yet; the write has to create them.
  EXPECT_TRUE(PutReg(RegCurrentUser, "Software", "x", "1"));
  EXPECT_TRUE(std::filesystem::exists(dir_.File("config/rud-erez/registry.ini")));
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace rt
