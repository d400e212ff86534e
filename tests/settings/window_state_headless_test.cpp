// Window state round trips through real windows of the headless presenter:
// a window saved as the user left it reopens the same way.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/core/data_folder.h"
#include "runtime/ui/ui_test_support.h"
#include "settings/runtime_window.h"
#include "settings/settings_store.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

// Unlike the fake window's tests, these check that the window runtime itself accepts what the
// store writes back.
class WindowStateRoundTrip : public rt_ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    dir = fs::temp_directory_path() /
          ("rud-window-state-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    rt::SetDataFolder(dir.string());
    store.Setup("Zimbrot.INI", StorageFile, 0);
  }
  void TearDown() override {
    // The base class tears down first, before the store and the folder that windows under test
    // depend on are gone.
    UiTest::TearDown();
    store.Shutdown();
    rt::SetDataFolder("");
    fs::remove_all(dir);
  }
  std::string Prop(int window, int prop) { return rt::GetPropOf(window, 0, prop); }

  fs::path dir;
  SettingsStore store;
};

TEST_F(WindowStateRoundTrip, EachStateReopensAsItWasLeft) {
  struct Case {
    const char* section;
    bool resizable;
    int maximize, iconize;
    const char* width;  // expected after reopening
  };
  // 222 is the width set before saving, 120 the one in the definition. The fixed frame is also set
  // to 222, but its size is not saved, so it reopens at 120. A null width skips the position and
  // size checks.
  const Case cases[] = {
      {"Normal", true, 0, 0, "222"},
      {"Maximised", true, 1, 0, nullptr},
      {"Minimised", true, 0, 1, nullptr},
      {"FixedFrame", false, 0, 0, "120"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    // Both runs share this definition, so anything that differs from it in the second window came
    // out of the store.
    rt::WindowDef def = rt::WindowDef::Window(c.section, {rt::kDefault, rt::kDefault, 120, 80});
    def.resizable = c.resizable;
    auto closing = Closing();
    int first = Run(def, [] { return 0; });
    ASSERT_NE(first, 0);
    // The calls inside name control 0 and no window; they act on the current target, which Call
    // makes the given window.
    Call(first, [&] {
      rt::SetPosition(0, 15, 25, 222, 111);
      if (c.maximize) rt::SetProp(0, rt::PropMaximize, 1L);
      if (c.iconize) rt::SetProp(0, rt::PropIconize, 1L);
      RuntimeWindow w(rt::Target());
      store.SaveWindow(c.section, w);
    });
    // The first window has to be gone before the second run, so that the state is read from a new
    // window.
    CloseAll();

    int second = Run(def, [] { return 0; });
    ASSERT_NE(second, 0);
    Call(second, [&] {
      RuntimeWindow w(rt::Target());
      store.RestoreWindow(c.section, w);
    });
    // A state that is off reads as empty text here, not as "0".
    EXPECT_EQ(Prop(second, rt::PropMaximize), c.maximize ? "1" : "");
    EXPECT_EQ(Prop(second, rt::PropIconize), c.iconize ? "1" : "");
    if (c.width) {
      EXPECT_EQ(Prop(second, rt::PropXPos), "15");
      EXPECT_EQ(Prop(second, rt::PropWidth), c.width);
    }
    CloseAll();
  }
}

}  // namespace
}  // namespace kit
