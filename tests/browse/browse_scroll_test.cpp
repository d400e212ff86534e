// Sliding the page: by row, by page and to the ends, and the navigation
// requests that become those scrolls.
#include <gtest/gtest.h>

#include "browse/list_locator.h"
#include "browse_page_fixture.h"
#include "runtime/storage/file_callback.h"
#include "runtime/ui/equates.h"
#include "window/requests.h"

namespace kit::test {
namespace {

class ScrollTest : public BrowsePageTest {
 protected:
  // Starts each test with 25 parts and the ten visible rows showing 1 to 10.
  void SetUp() override {
    BrowsePageTest::SetUp();
    Open(25);
    browse_.WINDOWCOMPONENT.Refresh(0);
  }
  // Puts the page at first..first+9 with row `row` highlighted.
  void PageAt(long first, int32_t row) {
    // A load keeps the record on the highlighted row, so row 1 is what puts `first` at the top.
    // With row 5, loading at 15 would show 11 to 20. Beyond 16 the page would be topped up from
    // above.
    browse_.CURRENTCHOICE = 1;
    LoadAt(first);
    browse_.CURRENTCHOICE = row;
    browse_.CopyRowToRecord();
  }
};

TEST_F(ScrollTest, ARowDownOnTheLastRowSlidesThePageByOne) {
  PageAt(6, 10);
  browse_.HandleScroll(rt::EventScrollDown);
  EXPECT_EQ(Page(), Range(7, 16));
  EXPECT_EQ(browse_.CURRENTCHOICE, 10);
  EXPECT_EQ(Id(), 16);  // the record buffer follows the highlight
  EXPECT_EQ(browse_.ITEMSTOFILL, 0);

  // Sliding up needs the top row highlighted; from row 4, below, a scroll only moves the
  // highlight.
  browse_.CURRENTCHOICE = 1;
  browse_.HandleScroll(rt::EventScrollUp);
  EXPECT_EQ(Page(), Range(6, 15));
  EXPECT_EQ(Highlighted(), 6);  // the new record at the top

  browse_.CURRENTCHOICE = 4;
  browse_.HandleScroll(rt::EventScrollDown);
  EXPECT_EQ(browse_.CURRENTCHOICE, 5);
  EXPECT_EQ(Page(), Range(6, 15));
}

TEST_F(ScrollTest, AtTheEndsOfTheViewNothingMoves) {
  PageAt(16, 10);
  browse_.HandleScroll(rt::EventScrollDown);
  EXPECT_EQ(Page(), Range(16, 25));
  EXPECT_EQ(browse_.CURRENTCHOICE, 10);
  EXPECT_EQ(browse_.ITEMSTOFILL, 1);  // the row it could not get

  PageAt(1, 1);
  browse_.HandleScroll(rt::EventScrollUp);
  EXPECT_EQ(Page(), Range(1, 10));
  EXPECT_EQ(browse_.CURRENTCHOICE, 1);
}

TEST_F(ScrollTest, APageMovesByWhatCanBeReadAndTheHighlightByTheRest) {
  // The page is 13 to 22. Reading 23 to 25 slides it by three, and the seven rows left of the ten
  // take the highlight from row 3 to row 10.
  PageAt(13, 3);  // three records follow the page
  browse_.HandleScroll(rt::EventPageDown);
  EXPECT_EQ(Page(), Range(16, 25));
  EXPECT_EQ(browse_.CURRENTCHOICE, 10);
  EXPECT_EQ(Id(), 25);

  // Nothing lies above, so the whole move falls to the highlight, which stops at row 1.
  PageAt(1, 5);  // the first page
  browse_.HandleScroll(rt::EventPageUp);
  EXPECT_EQ(Page(), Range(1, 10));
  EXPECT_EQ(browse_.CURRENTCHOICE, 1);

  // All ten records can be read, so the highlight keeps row 5: part 20 on the way down, part 10 on
  // the way back.
  PageAt(6, 5);  // a whole page either way
  browse_.HandleScroll(rt::EventPageDown);
  EXPECT_EQ(Page(), Range(16, 25));
  EXPECT_EQ(Highlighted(), 20);
  browse_.HandleScroll(rt::EventPageUp);
  EXPECT_EQ(Page(), Range(6, 15));
  EXPECT_EQ(Highlighted(), 10);
}

TEST_F(ScrollTest, TheEndsShowTheFirstAndTheLastPage) {
  PageAt(8, 4);
  browse_.HandleScroll(rt::EventScrollBottom);
  EXPECT_EQ(Page(), Range(16, 25));
  EXPECT_EQ(browse_.CURRENTCHOICE, 10);
  browse_.HandleScroll(rt::EventScrollTop);
  EXPECT_EQ(Page(), Range(1, 10));
  EXPECT_EQ(browse_.CURRENTCHOICE, 1);
  EXPECT_EQ(Id(), 1);
}

TEST_F(ScrollTest, NavigationRequestsBecomeScrolls) {
  const struct {
    int32_t request;
    std::vector<long> page;
    long highlighted;
  } cases[] = {
      {NavLast, Range(16, 25), 25},     {NavFirst, Range(1, 10), 1},
      {NavPageDown, Range(16, 25), 20}, {NavPageUp, Range(1, 10), 1},
      {NavNext, Range(6, 15), 11},      {NavPrevious, Range(6, 15), 9},
      {3011, Range(6, 15), 10},  // not a navigation request: ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    // Each case starts over with part 10 on row 5. NavPageUp finds only five records above, so the
    // other five rows carry the highlight up to row 1.
    PageAt(6, 5);
    browse_.HandleNavigationRequest(c.request);
    EXPECT_EQ(Page(), c.page);
    EXPECT_EQ(Highlighted(), c.highlighted);
  }
}

TEST_F(ScrollTest, QuickScanRunsForFillsOfMoreThanOneRow) {
  browse_.QUICKSCAN = 1;
  PageAt(6, 5);
  // Created after PageAt, so the sends of that load are not counted.
  Injector inject(*file_);
  browse_.HandleScroll(rt::EventPageDown);
  EXPECT_EQ(inject.Count(rt::OpSend), 2);  // on, then off
  // Only from the last row does a scroll down read a record. The page already ends at 25, so this
  // fill gets nothing, yet the closing send still happens.
  browse_.CURRENTCHOICE = 10;
  browse_.HandleScroll(rt::EventScrollDown);
  EXPECT_EQ(inject.Count(rt::OpSend), 3);  // one row: only the closing off
}

TEST_F(ScrollTest, AnEmptyListDoesNotScroll) {
  browse_.DefineFilter("PRT:ID > 99");
  // No part passes the filter, so the forced reload leaves an empty queue and no highlight for the
  // scrolls to work on.
  browse_.SelectSort(1, 1);
  ASSERT_EQ(queue_.Records(), 0);
  browse_.HandleScroll(rt::EventPageDown);
  browse_.HandleScroll(rt::EventScrollBottom);
  EXPECT_EQ(queue_.Records(), 0);
  EXPECT_EQ(browse_.CURRENTCHOICE, 0);
}

TEST_F(ScrollTest, ScrollingClearsTheTypedText) {
  IncrementalListLocator locator;
  browse_.ActiveSort()->LOCATOR = &locator;
  locator.Setup(0, file_->Field(kPartId), 0, &browse_);
  locator.SetTypedText("12");
  browse_.HandleScroll(rt::EventScrollDown);
  EXPECT_EQ(locator.GetTypedText(), "");
  // The locator is a local of this test, and TearDown shuts the list down after it is gone, so the
  // sort order must not keep pointing to it.
  browse_.ActiveSort()->LOCATOR = nullptr;
}

}  // namespace
}  // namespace kit::test
