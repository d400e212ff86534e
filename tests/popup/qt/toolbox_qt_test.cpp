// The toolbox on the desktop: its buttons are real Qt buttons on a window of
// their own thread, and pressing one presses the owner's button.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include <atomic>
#include <mutex>
#include <vector>

#include "popup/popup_menu.h"
#include "runtime/qt/qt_test_support.h"

namespace kit {
namespace {

constexpr int kInsert = 1;
constexpr int kChange = 2;

// The owner's thread fills accepted while the test's thread reads it, so both go through mu.
class ToolboxOnTheDesktop : public rt_qt_test::QtScreenTest {
 protected:
  std::vector<int> Accepted() {
    // The copy is made under the lock, so the caller can compare it without holding mu.
    std::lock_guard<std::mutex> lock(mu);
    return accepted;
  }
  std::mutex mu;
  std::vector<int> accepted;
  PopupMenu menu;
};

TEST_F(ToolboxOnTheDesktop, AToolboxButtonPressesTheOwnersButton) {
  rt::WindowDef def = rt::WindowDef::Window("Owner", {0, 0, 200, 80});
  def.Add(rt::ControlDef::Button(kInsert, "?Insert", "&Insert", {4, 4, 40, 14}));
  def.Add(rt::ControlDef::Button(kChange, "?Change", "&Change", {48, 4, 40, 14}));
  auto closing = Closing();
  Run(
      def,
      [this] {
        if (rt::CurrentEvent() == rt::EventAccepted) {
          std::lock_guard<std::mutex> lock(mu);
          accepted.push_back(rt::Field());
        }
        return 0;
      },
      [this] {
        menu.Setup();
        menu.AddMimicItem("&Insert", "!&Insert", kInsert);
        menu.AddMimicItem("&Change", "!&Change", kChange);
        menu.OpenToolbox("Browse Actions");
      });
  Settle();
  // Window numbers are not known beforehand, so both windows are found by caption, and 0 means not
  // found.
  int owner = 0, toolbox = 0;
  for (int w : presenter_->Windows()) {
    if (Window(w)->State().caption == "Owner") owner = w;
    if (Window(w)->State().caption == "Browse Actions") toolbox = w;
  }
  ASSERT_NE(owner, 0);
  ASSERT_NE(toolbox, 0);
  EXPECT_NE(Window(toolbox)->Thread(), Window(owner)->Thread());

  // Buttons are numbered in item order, so Change is control 2 of the toolbox.
  auto* change = ControlOf<QAbstractButton>(toolbox, 2);
  ASSERT_NE(change, nullptr);
  // The "!" is gone and the owner's text is used, with its ampersand left in for Qt to read as the
  // mnemonic.
  EXPECT_EQ(change->text(), "&Change");
  change->click();
  // The press crosses from the toolbox's thread to the owner's, so the result is there only after
  // both have settled.
  Settle();
  EXPECT_EQ(Accepted(), std::vector<int>{kChange});
  CloseAll();
  menu.Shutdown();
}

}  // namespace
}  // namespace kit
