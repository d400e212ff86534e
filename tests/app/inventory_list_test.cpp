// The two inventory lists in the running program: each keeps its window's
// place in the section of its own name, runs on a thread of its own, and
// ends with its window, also when the frame closes over it.
#include "app/inventory_procedures.h"

#include <gtest/gtest.h>

#include "list_program.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/list_window.h"
#include "app/main_frame.h"
#include "app/procedures.h"
#include "app/startup.h"
#include "app/tools/count_data.h"
#include "data/file_access_module.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/idle.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/ui/equates.h"
#include "runtime/ui/headless/headless_presenter.h"
#include "runtime/ui/windows.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using InventoryListTest = ListProgram;

// The two sections hold different places, so a list that read the other's section would show up.
// The settings are written before the program starts, and the saved ones are read after it has
// ended.
TEST_F(InventoryListTest, EachListTakesItsPlaceFromItsOwnSectionAndPutsItBackWhenTheFrameCloses) {
  WriteSettings(
      "[STDBrowse]\nMaximize=No\nMinimize=No\nXPos=40\nYPos=30\n\n"
      "[BrowseForTheStupidUser]\nMaximize=No\nMinimize=No\nXPos=70\nYPos=50\n");
  // RunWithFrame closes the frame once this function returns and comes back when the program has
  // ended. The checks inside see live windows, those after it see what the program left behind.
  int status = RunWithFrame([&](int frame) {
    int standard = Open(frame, "Standard EIP Browse");
    int guarded = Open(frame, "Saving the User From Himself");
    ASSERT_NE(standard, 0);
    ASSERT_NE(guarded, 0);
    EXPECT_EQ(At(standard).x, 40);
    EXPECT_EQ(At(standard).y, 30);
    EXPECT_EQ(At(guarded).x, 70);
    EXPECT_EQ(At(guarded).y, 50);
    // The sections give no size, so these two values do not come from the settings written above.
    EXPECT_EQ(At(standard).width, 349);
    EXPECT_EQ(At(standard).height, 235);
    // One thread for the frame and one for each of the two lists.
    EXPECT_EQ(rt::LiveThreadCount(), 3);
    // The user moves one; closing the frame closes the lists it holds, and
    // each saves where it is.
    rt::SetPropOf(standard, 0, rt::PropXPos, "90");
    rt::SetPropOf(standard, 0, rt::PropYPos, "80");
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    EXPECT_EQ(At(standard).x, 90);
  }, 20);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rt::LiveThreadCount(), 0);
  // Section returns its lines in file order, so the search also requires YPos to follow XPos
  // directly. The moved list must have saved 90 and 80, the untouched one its first place.
  EXPECT_NE(Section("STDBrowse").find("XPos=90\nYPos=80\n"), std::string::npos) << Settings();
  EXPECT_NE(Section("BrowseForTheStupidUser").find("XPos=70\nYPos=50\n"), std::string::npos) << Settings();
  EXPECT_EQ(errors_, "");
}

// Both windows come from the same menu item, so one procedure runs twice at the same time and must
// not share its window or thread.
TEST_F(InventoryListTest, ClosingOneOfTwoListsEndsItsThreadAndLeavesTheOtherAndTheFrame) {
  int status = RunWithFrame([&](int frame) {
    int first = Open(frame, "Standard EIP Browse");
    int second = Open(frame, "Standard EIP Browse");
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(screen_->Window(first)->thread, screen_->Window(second)->thread);
    EXPECT_EQ(rt::LiveThreadCount(), 3);

    ASSERT_TRUE(screen_->Click(first, kCloseButton)) << screen_->LastRefusal();
    // The click only starts the closing. The window and its thread can be checked for absence once
    // the program is idle again.
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    EXPECT_FALSE(screen_->Window(first));
    EXPECT_TRUE(screen_->Window(second));
    EXPECT_EQ(rt::LiveThreadCount(), 2);

    // The list that is left still works: its tabs re-sort, its close box
    // closes it.
    ASSERT_TRUE(screen_->ChooseTab(second, kVendorTab));
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    EXPECT_TRUE(screen_->Control(second, kVendorEntry)->visible);
    ASSERT_TRUE(screen_->CloseWindow(second));
    ASSERT_TRUE(rt::WaitUntilIdle(10s));
    EXPECT_EQ(rt::LiveThreadCount(), 1);
    EXPECT_TRUE(screen_->Window(frame));
  }, 20);
  EXPECT_EQ(status, 0);
  // The data folder starts empty and this test writes no settings, so a section found here was
  // saved by the lists.
  EXPECT_NE(Section("STDBrowse"), "");
  EXPECT_EQ(errors_, "");
}

// Editable columns are told by their text colour: during the edit they keep the normal one and the
// others change. Both lists go through the same steps, and differ in the bar and in whether the
// edit button stays enabled.
TEST_F(InventoryListTest, DuringARowEditOnlyQuantityAndPartNumberHaveEditorsAndTheGuardedListHidesItsBar) {
  int status = RunWithFrame([&](int frame) {
    for (const char* item : {"Standard EIP Browse", "Saving the User From Himself"}) {
      SCOPED_TRACE(item);
      const bool guarded = std::string(item) != "Standard EIP Browse";
      int list = Open(frame, item);
      ASSERT_NE(list, 0);
      EXPECT_EQ(rt::GetPropOf(list, kBrowseList, rt::PropBarAlways), guarded ? "0" : "1");
      // Taken before the edit starts, as the colour to compare with. Column 1 is not editable, so
      // even it must differ from this value during the edit.
      std::string normal = rt::GetPropOf(list, kBrowseList, rt::PropColumnTextColor, 1);
      ASSERT_TRUE(screen_->Click(list, kChangeButton)) << screen_->LastRefusal();
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
      EXPECT_EQ(screen_->Control(list, kChangeButton)->enabled, !guarded);
      for (int column = 1; column <= 10; ++column) {
        bool editable = column == kQuantityColumn || column == 6;
        // Two truths are compared, so the check works both ways: an editable column that changes
        // colour fails, and so does another column that keeps it.
        EXPECT_EQ(rt::GetPropOf(list, kBrowseList, rt::PropColumnTextColor, column) == normal, editable)
            << "column " << column;
      }
      // During an edit the focus is in the cell's editor and not on the list, so Esc is sent to
      // whatever control has it.
      ASSERT_TRUE(screen_->PressKey(list, rt::KeyEscape, screen_->Window(list)->focus));
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
      // Ending the edit must enable the button again, which matters for the guarded list, where it
      // was disabled.
      EXPECT_TRUE(screen_->Control(list, kChangeButton)->enabled);
      ASSERT_TRUE(screen_->CloseWindow(list));
      ASSERT_TRUE(rt::WaitUntilIdle(10s));
    }
  }, /*lines=*/3);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(errors_, "");
}

}  // namespace
}  // namespace app
