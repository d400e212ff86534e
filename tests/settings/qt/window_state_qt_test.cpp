// A window moved, resized or maximised by the user on the desktop reopens
// the way it was left: the settings store reads and writes the same window
// units the Qt presenter shows.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>

#include "runtime/core/data_folder.h"
#include "runtime/qt/qt_test_support.h"
#include "runtime/ini/ini_file.h"
#include "settings/runtime_window.h"
#include "settings/settings_store.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

class WindowStateOnTheDesktop : public rt_qt_test::QtScreenTest {
 protected:
  void SetUp() override {
    QtScreenTest::SetUp();
    dir = fs::temp_directory_path() /
          ("rud-window-state-qt-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    rt::SetDataFolder(dir.string());
    store.Setup("Zimbrot.INI", StorageFile, 0);
    def = rt::WindowDef::Window("Physical Inventory Listing", {rt::kDefault, rt::kDefault, 200, 120});
    def.resizable = true;
  }
  void TearDown() override {
    QtScreenTest::TearDown();
    store.Shutdown();
    rt::SetDataFolder("");
    fs::remove_all(dir);
  }
  QWidget* Outer(int id) { return Window(id)->Outer(); }

  fs::path dir;
  SettingsStore store;
  rt::WindowDef def;
};

TEST_F(WindowStateOnTheDesktop, AResizedWindowReopensAtItsSize) {
  auto closing = Closing();
  int first = Run(def, [] { return 0; });
  ASSERT_NE(first, 0);
  Outer(first)->resize(Outer(first)->width() + 120, Outer(first)->height() + 60);
  Settle();
  RuntimeWindow w1(first);
  const std::string width = w1.Get(rt::PropWidth), height = w1.Get(rt::PropHeight);
  EXPECT_NE(width, "200");  // the user's size reached the window
  store.SaveWindow("STDBrowse", w1);
  EXPECT_EQ(rt::GetIni("STDBrowse", "Width", "", "Zimbrot.INI"), width);
  const QSize left = Outer(first)->size();
  CloseAll();

  int second = Run(def, [] { return 0; });
  ASSERT_NE(second, 0);
  RuntimeWindow w2(second);
  store.RestoreWindow("STDBrowse", w2);
  Settle();
  EXPECT_EQ(w2.Get(rt::PropWidth), width);
  EXPECT_EQ(w2.Get(rt::PropHeight), height);
  // Dialog units round to whole units: the same size within one unit.
  EXPECT_NEAR(Outer(second)->width(), left.width(), 8);
  EXPECT_NEAR(Outer(second)->height(), left.height(), 16);
}

TEST_F(WindowStateOnTheDesktop, AMaximisedWindowReopensMaximised) {
  auto closing = Closing();
  int first = Run(def, [] { return 0; });
  ASSERT_NE(first, 0);
  Outer(first)->showMaximized();
  Settle();
  RuntimeWindow w1(first);
  store.SaveWindow("STDBrowse", w1);
  EXPECT_EQ(rt::GetIni("STDBrowse", "Maximize", "", "Zimbrot.INI"), "Yes");
  EXPECT_EQ(rt::GetIni("STDBrowse", "XPos", "<none>", "Zimbrot.INI"), "<none>");
  CloseAll();

  int second = Run(def, [] { return 0; });
  ASSERT_NE(second, 0);
  RuntimeWindow w2(second);
  store.RestoreWindow("STDBrowse", w2);
  Settle();
  EXPECT_TRUE(Outer(second)->isMaximized());
}

}  // namespace
}  // namespace kit
