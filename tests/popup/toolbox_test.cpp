// The toolbox: a window of its own thread with a button per item, pressing
// the owner's buttons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "popup/popup_menu.h"
#include "popup/popup_test_support.h"

namespace popup_test {
namespace {

using ::testing::ElementsAre;

// The menu has five items, of which three get a button: the separator has none, and the Toolbox
// item is switched off for the toolbox.
class ToolboxTest : public OwnerWindowTest {
 protected:
  void SetUp() override {
    OwnerWindowTest::SetUp();
    Call([this] {
      menu_.Setup();
      menu_.SetToolboxTimer(0);  // refreshed by the tests' own EventTimer
      // As a browse list sets up its menu.
      menu_.AddMimicItem("&Insert", "!&Insert", kInsert);
      menu_.AddMimicItem("&Change", "!&Change", kChange);
      menu_.AddMimicItem("&Delete", "!&Delete", kDelete);
      menu_.AppendText("-");
      menu_.AddMimicItem("&Toolbox", "!&Toolbox", kPrint);
      menu_.ShowOnToolbox("Toolbox", false);
    });
  }

  // Opened from the owner's thread, which makes the owner the toolbox's parent. Returns the
  // window's number, or 0 if no window has the caption.
  int Open() {
    Call([this] { ASSERT_EQ(menu_.OpenToolbox("Browse Actions"), kit::SevBenign); });
    return screen_->FindWindow("Browse Actions");
  }

  // Posts the event that the toolbox's own timer would send, so a test decides when the refresh
  // happens.
  void Refresh(int toolbox) {
    ASSERT_TRUE(rt::Post(rt::EventTimer, 0, 0, toolbox));
    Settle();
  }

  // "&Insert", "~&Change" (disabled), "[~add.ico|Add]" (icon and tip).
  std::vector<std::string> Buttons(int toolbox) {
    std::vector<std::string> out;
    auto w = screen_->Window(toolbox);
    if (!w) return out;
    for (const rt::ControlState& c : w->controls) {
      std::string s = c.disabled ? "~" : "";
      // With an icon the button's words appear as its tip, so the text is not printed.
      s += c.icon.empty() ? c.text : "[" + c.icon + "|" + c.tip + "]";
      if (!c.visible) s += " (hidden)";
      out.push_back(s);
    }
    return out;
  }

  kit::PopupMenu menu_;
};

TEST_F(ToolboxTest, OpensOnItsOwnThreadWithAButtonPerItem) {
  int toolbox = Open();
  ASSERT_NE(toolbox, 0);
  auto w = screen_->Window(toolbox);
  EXPECT_NE(w->thread, screen_->Window(owner_)->thread);
  EXPECT_EQ(w->owner, owner_);
  EXPECT_THAT(Buttons(toolbox), ElementsAre("&Insert", "&Change", "&Delete"));
  // Laid out left to right; the window fits them.
  EXPECT_EQ(w->Control(2)->at.x, w->Control(1)->at.width);
  // The buttons touch each other, so three of equal width make up the whole window.
  EXPECT_EQ(w->at.width, w->Control(1)->at.width * 3);
  EXPECT_EQ(w->at.height, w->Control(1)->at.height);
  EXPECT_TRUE(menu_.InToolbox());
  EXPECT_EQ(menu_.ToolboxWindow(), toolbox);
  EXPECT_EQ(menu_.ParentWindow(), owner_);
}

TEST_F(ToolboxTest, AButtonPressPressesTheMimickedButtonOfTheOwner) {
  int toolbox = Open();
  ASSERT_TRUE(screen_->Click(toolbox, 2));
  Settle();
  // The toolbox button is control 2 of its own window, yet the owner sees an accept on its own
  // control kChange.
  EXPECT_THAT(Seen(), ElementsAre(AcceptedOn(kChange)));
  EXPECT_EQ(menu_.LastChoice(), "Change");
  ASSERT_TRUE(screen_->Click(toolbox, 3));
  Settle();
  EXPECT_THAT(Seen(), ElementsAre(AcceptedOn(kDelete)));
  EXPECT_TRUE(menu_.InToolbox()) << "the toolbox stays open";
}

TEST_F(ToolboxTest, RefreshBringsTheButtonsInStepWithItemsAndControls) {
  int toolbox = Open();
  // Both the controls and the items change here, and the buttons stay as they were until the
  // toolbox handles its timer event.
  Call([this] {
    rt::Disable(kChange);
    rt::SetProp(kInsert, rt::PropText, "&Add");
    menu_.SetItemIcon("Insert", "add.ico");
    menu_.RemoveItem("Delete");
  });
  EXPECT_THAT(Buttons(toolbox), ElementsAre("&Insert", "&Change", "&Delete")) << "not before the refresh";
  Refresh(toolbox);
  // Insert takes the owner's new text as its tip, without the ampersand. Delete has lost its
  // button.
  EXPECT_THAT(Buttons(toolbox), ElementsAre("[~add.ico|Add]", "~&Change"));
  EXPECT_FALSE(screen_->Click(toolbox, 2)) << "disabled like the owner's button";
  auto w = screen_->Window(toolbox);
  EXPECT_EQ(w->at.width, w->Control(1)->at.width * 2);

  Call([this] {
    rt::Enable(kChange);
    // An empty icon brings the text back onto the button.
    menu_.SetItemIcon("Insert", "");
    menu_.ShowOnToolbox("Toolbox", true);
  });
  Refresh(toolbox);
  EXPECT_THAT(Buttons(toolbox), ElementsAre("&Add", "&Change", "&Toolbox"));
  // Control 3 pressed Delete before. After the refresh it belongs to the Toolbox item, which
  // mimics kPrint.
  ASSERT_TRUE(screen_->Click(toolbox, 3));
  Settle();
  EXPECT_THAT(Seen(), ElementsAre(AcceptedOn(kPrint)));
}

TEST_F(ToolboxTest, TheToolboxTimerRefreshesByItself) {
  // Replaces the 0 from SetUp and must come before Open for this toolbox to start with a running
  // timer.
  menu_.SetToolboxTimer(5);
  int toolbox = Open();
  Call([] { rt::Disable(kInsert); });
  bool disabled = false;
  // Polls for up to 200 times 10 ms, about two seconds, and stops as soon as the button is
  // disabled.
  for (int i = 0; i < 200 && !disabled; ++i) {
    std::this_thread::sleep_for(10ms);
    auto w = screen_->Window(toolbox);
    disabled = w && w->Control(1) && w->Control(1)->disabled;
  }
  EXPECT_TRUE(disabled);
}

TEST_F(ToolboxTest, ClosingTheToolboxEndsItsThreadAndItCanOpenAgain) {
  int toolbox = Open();
  ASSERT_TRUE(screen_->CloseWindow(toolbox));
  Settle();
  EXPECT_FALSE(menu_.InToolbox());
  EXPECT_EQ(menu_.ToolboxWindow(), 0);
  EXPECT_EQ(rt::LiveThreadCount(), 1) << "only the owner is left";

  int again = Open();
  EXPECT_NE(again, 0);
  // The reopened toolbox is a new window with a number of its own.
  EXPECT_NE(again, toolbox);
  Call([this] { EXPECT_EQ(menu_.OpenToolbox("Browse Actions"), kit::SevBenign); });
  // Asks for a second window with this caption, and 0 means there is just the one.
  EXPECT_EQ(screen_->FindWindow("Browse Actions", 2), 0) << "opening an open toolbox does nothing";
}

TEST_F(ToolboxTest, WhileTheToolboxIsOpenTheOwnerStillGetsThePopupMenu) {
  int toolbox = Open();
  // Starts as something Show does not answer here. The lambda writes to it by reference once the
  // user has chosen, so it must live until the Settle below.
  std::string shown = "-";
  Call([&] { shown = menu_.Show(); });
  ASSERT_TRUE(screen_->Popup().has_value());
  // The toolbox flag has no say in the popup: the separator and the Toolbox item are both offered.
  EXPECT_EQ(screen_->Popup()->menuText, "|&Insert|&Change|&Delete|-|&Toolbox");
  ASSERT_TRUE(screen_->ChoosePopup(1));
  Settle();
  EXPECT_EQ(shown, "Insert");
  EXPECT_THAT(Seen(), ElementsAre(AcceptedOn(kInsert)));
  EXPECT_TRUE(rt::IsOpen(toolbox));
}

TEST_F(ToolboxTest, ShutdownClosesAnOpenToolboxFirst) {
  int toolbox = Open();
  // Call waits until everything has settled, so the toolbox's thread has ended by the checks
  // below.
  Call([this] { menu_.Shutdown(); });
  EXPECT_FALSE(rt::IsOpen(toolbox));
  EXPECT_FALSE(menu_.InToolbox());
  EXPECT_EQ(menu_.ItemCount(false), 0);
  EXPECT_EQ(rt::LiveThreadCount(), 1);
}

}  // namespace
}  // namespace popup_test
