// Showing the menu over a window: mimic items in step with their buttons,
// the choice posted to the owning thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "popup/popup_menu.h"
#include "popup/popup_test_support.h"

namespace popup_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The menu is set up and shown through Call, so it runs on the owner's thread with the owner
// window as its target, where the mimicked buttons are found.
class PopupShowTest : public OwnerWindowTest {
 protected:
  void SetUp() override {
    OwnerWindowTest::SetUp();
    Call([this] {
      menu_.Setup();
      menu_.AddMimicItem("&Insert", "!&Insert", kInsert);
      menu_.AddMimicItem("&Change", "!&Change", kChange);
      menu_.AddMimicItem("&Delete", "!&Delete", kDelete);
    });
  }

  // What the next Show offers; the Show waits for the user.
  std::string Showing() {
    // Show has not returned when Call comes back, because waiting for the user counts as settled.
    // shown_ gets its answer after a choice or a dismissal, so an old answer must go first.
    shown_.clear();
    Call([this] { shown_ = menu_.Show(); });
    auto p = screen_->Popup();
    return p ? p->menuText : "<no popup>";
  }

  kit::PopupMenu menu_;
  std::string shown_;  // what the last Show answered
};

TEST_F(PopupShowTest, ChoosingAMimicItemPressesItsButtonOnTheOwningThread) {
  EXPECT_EQ(Showing(), "|&Insert|&Change|&Delete");
  EXPECT_THAT(screen_->Popup()->items, ElementsAre("Insert", "Change", "Delete"));
  ASSERT_TRUE(screen_->ChoosePopup(2));
  // Lets Show return on the owner's thread and the loop take the posted event before anything is
  // checked.
  Settle();
  EXPECT_EQ(shown_, "Change");
  EXPECT_EQ(menu_.LastChoice(), "Change");
  EXPECT_EQ(menu_.LastNumberSelection(), 2);
  EXPECT_THAT(Seen(), ElementsAre(AcceptedOn(kChange)));
}

TEST_F(PopupShowTest, DismissingTheMenuPostsNothingAndForgetsTheLastChoice) {
  Showing();
  screen_->ChoosePopup(1);
  Settle();
  // Throws away the event of the first choice, so that the last check sees just what the dismissal
  // caused.
  Seen();
  EXPECT_EQ(Showing(), "|&Insert|&Change|&Delete");
  ASSERT_TRUE(screen_->DismissPopup());
  Settle();
  EXPECT_EQ(shown_, "");
  EXPECT_EQ(menu_.LastChoice(), "");
  EXPECT_EQ(menu_.LastNumberSelection(), 0);
  EXPECT_THAT(Seen(), IsEmpty());
}

TEST_F(PopupShowTest, MimicItemsFollowTheirButtonEachTimeTheMenuIsBuilt) {
  Call([] { rt::Disable(kChange); });
  EXPECT_EQ(Showing(), "|&Insert|~&Change|&Delete");
  EXPECT_FALSE(screen_->ChoosePopup(2)) << "the disabled entry cannot be chosen";
  // The refused choice leaves the popup open, and Show would go on waiting without this.
  screen_->DismissPopup();
  Settle();

  Call([] {
    rt::Enable(kChange);
    rt::SetProp(kInsert, rt::PropText, "&Add");
    // One icon switches the whole menu to the form with properties, so Add and Change get brackets
    // too.
    rt::SetProp(kDelete, rt::PropIcon, "del.ico");
  });
  const std::string style = rt::GetSystemProp(rt::PropMenuStyle);
  const std::string plain = "[31290(" + style + ")]";
  EXPECT_EQ(Showing(), "|" + plain + "&Add|" + plain + "&Change|[31848(~del.ico),31290(" + style +
                           ")]&Delete");
  screen_->DismissPopup();
  Settle();

  // The stored items still wait for their buttons.
  kit::PopupItem change = menu_.ItemAt(menu_.LocateItem("Change"));
  // Building works out the shown text and state without writing them back, so the next build can
  // follow the buttons again.
  EXPECT_EQ(change.TEXT, "!&Change");
  EXPECT_EQ(change.DISABLED, kit::ItemUndecided);
  EXPECT_EQ(change.ICON, "");
}

// A leading "!" asks for the button's text. Print's button has none, so the item's own text is
// shown without the "!". "Remove it" has no "!" and stays, though its button says "&Delete".
TEST_F(PopupShowTest, MimicTextsGiveWayToTheButtonsTextOnlyWhenAsked) {
  std::string built;
  Call([&] {
    menu_.AddMimicItem("&Print", "!&Print", kPrint);  // the button has no text
    menu_.AddMimicItem("Remove", "Remove it", kDelete);
    menu_.EnableItem("Insert", false);                 // decided: the button's state no longer counts
    built = menu_.BuildMenuText();
  });
  EXPECT_EQ(built, "|~&Insert|&Change|&Delete|&Print|Remove it");
}

TEST_F(PopupShowTest, EventItemsPostTheirEventAndPlainItemsOnlyAnswer) {
  Call([this] {
    menu_.AddEventItem("&Next", rt::EventNewSelection, kPrint);
    menu_.InsertSubmenu("More", "Plain|Other", "Next");
  });
  // Nothing follows the submenu, so nothing closes it.
  EXPECT_EQ(Showing(), "|&Insert|&Change|&Delete|&Next|More{Plain|Other");
  ASSERT_TRUE(screen_->ChoosePopup("Next"));
  Settle();
  EXPECT_EQ(shown_, "Next");
  // The owner receives the event and control given to AddEventItem, not an EventAccepted.
  EXPECT_THAT(Seen(), ElementsAre(std::to_string(rt::EventNewSelection) + " " +
                                  std::to_string(kPrint)));

  Showing();
  ASSERT_TRUE(screen_->ChoosePopup("Other"));
  Settle();
  EXPECT_EQ(shown_, "Other");
  // Insert, Change, Delete and Next are 1 to 4, Plain is 5 and Other 6.
  EXPECT_EQ(menu_.LastNumberSelection(), 6) << "More is a submenu header, no entry";
  EXPECT_THAT(Seen(), IsEmpty());
}

TEST_F(PopupShowTest, AnItemRemovedWhileTheMenuIsOpenPostsNothing) {
  Showing();
  menu_.RemoveItem("Delete");  // from another thread, as the toolbox might
  // The open popup still offers entry 3, since its text was built before the removal.
  ASSERT_TRUE(screen_->ChoosePopup(3));
  Settle();
  EXPECT_EQ(shown_, "Delete") << "the name chosen is still answered";
  EXPECT_THAT(Seen(), IsEmpty());
}

}  // namespace
}  // namespace popup_test
