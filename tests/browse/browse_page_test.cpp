// Loading pages of a browse list: the first load, reloads around the
// highlighted record, short views, deferred loads, sort changes, stale
// rows and the errors of a fill.
#include <gtest/gtest.h>

#include "browse/browse_thumb.h"
#include "browse_page_fixture.h"
#include "runtime/storage/file_callback.h"
#include "runtime/ui/equates.h"

namespace kit::test {
namespace {

using LoadTest = BrowsePageTest;

TEST_F(LoadTest, TheFirstRefreshLoadsThePageAndLaterOnesOnlyWhenSomethingChanged) {
  Open(25);
  EXPECT_EQ(browse_.RETAINROW, 1);
  EXPECT_EQ(browse_.LOADED, 0);
  browse_.WINDOWCOMPONENT.Refresh(0);
  EXPECT_EQ(browse_.LOADED, 1);
  EXPECT_EQ(browse_.LASTITEMS, 10);
  EXPECT_EQ(Page(), Range(1, 10));
  EXPECT_EQ(browse_.CURRENTCHOICE, 1);
  EXPECT_EQ(Id(), 1);  // the record buffer holds the highlighted row
  EXPECT_EQ(Clip(file_->Field(kPartName).Text()), "N001");

  browse_.CURRENTCHOICE = 4;
  EXPECT_EQ(browse_.SelectSort(1, 0), 0);  // nothing changed: no reload
  EXPECT_EQ(Id(), 4);
  EXPECT_EQ(browse_.WINDOWCOMPONENT.NeedsRefresh(), 0);

  // Another station adds a record above: a forced refresh keeps the
  // highlighted record on its row.
  AddPart(0);
  EXPECT_EQ(browse_.SelectSort(1, 1), 1);
  EXPECT_EQ(Page(), Range(1, 10));
  EXPECT_EQ(Highlighted(), 4);
  EXPECT_EQ(browse_.CURRENTCHOICE, 4);
  EXPECT_TRUE(TakeReported().empty());
}

TEST_F(LoadTest, AnEmptyViewLeavesNoHighlightAndAClearedBuffer) {
  Open(0);
  file_->Field(kPartId).SetText("77");
  browse_.WINDOWCOMPONENT.Refresh(0);
  EXPECT_EQ(queue_.Records(), 0);
  EXPECT_EQ(browse_.CURRENTCHOICE, 0);
  EXPECT_EQ(Id(), 0);
  EXPECT_TRUE(TakeReported().empty());
}

TEST_F(LoadTest, AShortViewShowsEveryRecordAndAPageNearTheEndIsToppedUp) {
  Open(5);
  browse_.WINDOWCOMPONENT.Refresh(0);
  EXPECT_EQ(Page(), Range(1, 5));
  EXPECT_EQ(browse_.CURRENTCHOICE, 1);
  EXPECT_EQ(browse_.ITEMSTOFILL, 5);  // the rows the fill could not get
  browse_.Shutdown();
}

TEST_F(LoadTest, APositionNearTheEndIsShownOnAFullPage) {
  Open(25);
  browse_.WINDOWCOMPONENT.Refresh(0);
  browse_.RETAINROW = 0;
  LoadAt(22);
  EXPECT_EQ(Page(), Range(16, 25));  // topped up from above
  EXPECT_EQ(Highlighted(), 22);

  browse_.ALLOWUNFILLED = 1;
  LoadAt(22);
  EXPECT_EQ(Page(), Range(22, 25));  // may stay short
  EXPECT_EQ(browse_.CURRENTCHOICE, 1);
}

TEST_F(LoadTest, RetainRowKeepsTheRecordOnItsScreenRow) {
  Open(25);
  browse_.WINDOWCOMPONENT.Refresh(0);
  browse_.CURRENTCHOICE = 5;
  LoadAt(15);
  EXPECT_EQ(Page(), Range(11, 20));
  EXPECT_EQ(browse_.CURRENTCHOICE, 5);
  EXPECT_EQ(Id(), 15);

  browse_.CURRENTCHOICE = 5;
  LoadAt(2);  // the start of the view comes first
  EXPECT_EQ(Page(), Range(1, 10));
  EXPECT_EQ(Highlighted(), 2);
  EXPECT_EQ(browse_.CURRENTCHOICE, 2);

  browse_.CURRENTCHOICE = 8;
  LoadAt(24);  // and near the end
  EXPECT_EQ(Page(), Range(16, 25));
  EXPECT_EQ(Highlighted(), 24);
}

TEST_F(LoadTest, AReloadAfterADeletionAboveKeepsTheHighlightedRecordInPlace) {
  Open(25);
  browse_.WINDOWCOMPONENT.Refresh(0);
  LoadAt(10);
  browse_.CURRENTCHOICE = 5;
  LoadAt(15);
  ASSERT_EQ(Page(), Range(11, 20));
  Delete(12);
  browse_.LoadPage(LoadAroundFirstRow);
  EXPECT_EQ(Page(), (std::vector<long>{10, 11, 13, 14, 15, 16, 17, 18, 19, 20}));
  EXPECT_EQ(browse_.CURRENTCHOICE, 5);
  EXPECT_EQ(Highlighted(), 15);
  EXPECT_EQ(Id(), 15);
}

TEST_F(LoadTest, AReloadWhenTheHighlightedRecordHasGoneHighlightsTheFirstRow) {
  Open(25);
  browse_.WINDOWCOMPONENT.Refresh(0);
  browse_.CURRENTCHOICE = 5;
  LoadAt(15);
  Delete(15);
  browse_.LoadPage(LoadAroundFirstRow);
  EXPECT_EQ(queue_.Records(), 10);
  EXPECT_EQ(browse_.CURRENTCHOICE, 1);
  std::vector<long> page = Page();
  EXPECT_EQ(std::count(page.begin(), page.end(), 15), 0);
  EXPECT_LT(page.front(), 11);  // read backwards to fill the gap
}

TEST_F(LoadTest, AHighlightBeyondTheRowsCountsAsTheLastRow) {
  Open(25);
  browse_.WINDOWCOMPONENT.Refresh(0);
  browse_.CURRENTCHOICE = 40;
  browse_.LoadPage(LoadAroundFirstRow);
  EXPECT_EQ(Page(), Range(1, 10));
  EXPECT_EQ(Highlighted(), 10);
}

TEST_F(LoadTest, ALargerListLoadsALargerPageOnTheNextRefresh) {
  Open(25);
  browse_.WINDOWCOMPONENT.Refresh(0);
  list_.visible = 12;
  EXPECT_EQ(browse_.WINDOWCOMPONENT.NeedsRefresh(), 1);
  EXPECT_EQ(browse_.LASTITEMS, 12);
  EXPECT_EQ(browse_.LOADPENDING, 1);
  browse_.WINDOWCOMPONENT.Refresh(0);
  EXPECT_EQ(Page(), Range(1, 12));
  EXPECT_EQ(browse_.LOADPENDING, 0);
}

TEST_F(LoadTest, AnInvisibleListLoadsOnceItShows) {
  Open(25);
  list_.shown = 0;
  browse_.WINDOWCOMPONENT.Refresh(0);
  EXPECT_EQ(browse_.LOADED, 0);
  EXPECT_EQ(browse_.LOADPENDING, 1);
  EXPECT_EQ(queue_.Records(), 0);
  list_.shown = 1;
  browse_.WINDOWCOMPONENT.Refresh(0);
  EXPECT_EQ(Page(), Range(1, 10));

  list_.shown = 0;
  browse_.ACTIVEINVISIBLE = 1;
  browse_.CURRENTCHOICE = 3;
  browse_.CopyRowToRecord();  // as a new selection does
  browse_.SelectSort(1, 1);
  EXPECT_EQ(browse_.LOADPENDING, 0);
  EXPECT_EQ(Highlighted(), 3);
}

TEST_F(LoadTest, AnotherSortOrderReloadsWithoutForce) {
  Open(25);
  Rename(3, "Z003");  // last in name order, third in id order
  browse_.WINDOWCOMPONENT.Refresh(0);
  browse_.CURRENTCHOICE = 3;
  browse_.CopyRowToRecord();
  EXPECT_EQ(browse_.SelectSort(2, 0), 1);
  EXPECT_EQ(view_->Order(), "UPPER(PRT:NAME)");
  EXPECT_EQ(Highlighted(), 3);  // the same record, now in name order
  EXPECT_EQ(Page(), (std::vector<long>{17, 18, 19, 20, 21, 22, 23, 24, 25, 3}));
  EXPECT_EQ(browse_.SelectSort(2, 0), 0);
  EXPECT_EQ(browse_.ChangeSortOrder(0), 1);  // 0 is the first order
}

TEST_F(LoadTest, WholeFileModeReadsTheWholeView) {
  Open(25);
  browse_.FILELOADED = 1;
  browse_.WINDOWCOMPONENT.Refresh(0);
  EXPECT_EQ(browse_.LASTITEMS, INT32_MAX);
  EXPECT_EQ(queue_.Records(), 25);
}

TEST_F(LoadTest, ResetFieldsThatChangedAskForAReload) {
  Open(25);
  rt::RecordLayout vars;
  vars.AddLong("WATCHED");
  vars.AddLong("SAVED");
  std::vector<std::byte> buf(vars.Size());
  rt::AnyRef watched = rt::AnyRef::InRecord(buf.data(), *vars.Field(1));
  rt::AnyRef saved = rt::AnyRef::InRecord(buf.data(), *vars.Field(2));
  browse_.ActiveSort()->RESETS->AppendPair(watched, saved);
  browse_.WINDOWCOMPONENT.Refresh(0);
  EXPECT_EQ(browse_.WINDOWCOMPONENT.NeedsRefresh(), 0);
  watched.SetText("3");
  EXPECT_EQ(browse_.WINDOWCOMPONENT.NeedsRefresh(), 1);
  browse_.WINDOWCOMPONENT.Refresh(0);  // saves them again
  EXPECT_EQ(saved.Text(), "3");
  EXPECT_EQ(browse_.WINDOWCOMPONENT.NeedsRefresh(), 0);
}

TEST_F(LoadTest, AFatalReadKeepsTheRowsReadSoFar) {
  Open(25);
  browse_.WINDOWCOMPONENT.Refresh(0);
  Injector inject(*file_);
  inject.Fail(rt::OpNext, 90);
  browse_.ScrollByPage(rt::EventPageDown);  // the fill's first read fails
  EXPECT_EQ(TakeReported(), (Ids{1}));
  EXPECT_EQ(Page(), Range(1, 10));
  EXPECT_EQ(browse_.ITEMSTOFILL, 10);
}

TEST_F(LoadTest, AStaleHighlightedRowIsReportedAndAsksForAReload) {
  Open(25);
  browse_.WINDOWCOMPONENT.Refresh(0);
  list_.selected = 4;
  browse_.WINDOWCOMPONENT.UpdateRecord();
  EXPECT_EQ(browse_.NEEDREFRESH, 0);
  EXPECT_EQ(Id(), 4);  // re-read from the file
  EXPECT_TRUE(TakeReported().empty());

  Delete(4);
  browse_.WINDOWCOMPONENT.UpdateRecord();
  EXPECT_EQ(browse_.NEEDREFRESH, 1);
  EXPECT_EQ(TakeReported(), (Ids{9}));
}

// The reload comes back where the gone row stood, wherever the view's
// last read ended: its successor on its screen row, the rows above kept.
TEST_F(LoadTest, AfterAStaleRowThePageReloadsAroundWhereItStood) {
  Open(25);
  browse_.WINDOWCOMPONENT.Refresh(0);
  LoadAt(6);
  browse_.ScrollByPage(rt::EventPageDown);  // the view reads on past the page
  browse_.ScrollByPage(rt::EventPageUp);
  ASSERT_EQ(Page(), Range(6, 15));
  list_.selected = 4;
  Delete(9);
  browse_.WINDOWCOMPONENT.UpdateRecord();
  ASSERT_EQ(browse_.NEEDREFRESH, 1);
  EXPECT_EQ(TakeReported(), (Ids{9}));
  browse_.ReloadAfterStaleRow();
  EXPECT_EQ(Page(), (std::vector<long>{6, 7, 8, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(browse_.CURRENTCHOICE, 4);
  EXPECT_EQ(Highlighted(), 10);
  EXPECT_EQ(Id(), 10);  // the record buffer follows
}

TEST_F(LoadTest, WithoutRereadByPositionTheRowIsReadAgainByPositioning) {
  Open(25);
  browse_.WINDOWCOMPONENT.Refresh(0);
  ASSERT_EQ(view_->Reset(view_->Position()), 0);  // somewhere to come back to
  std::string before = view_->Position();
  Injector inject(*file_);
  inject.Fail(rt::OpReget, rt::ErrNotSupported);
  list_.selected = 6;
  browse_.RereadCurrentRow();
  EXPECT_EQ(browse_.NEEDREFRESH, 0);
  EXPECT_EQ(Id(), 6);
  EXPECT_EQ(inject.Count(rt::OpReset), 2);  // to the row and back
  EXPECT_EQ(view_->Next(), 0);
  EXPECT_EQ(view_->Position(), before);  // the view reads on where it was
  EXPECT_TRUE(TakeReported().empty());

  inject.Fail(rt::OpReget, rt::ErrNotSupported);
  Delete(7);
  list_.selected = 7;
  browse_.RereadCurrentRow();
  EXPECT_EQ(browse_.NEEDREFRESH, 1);
  EXPECT_EQ(TakeReported(), (Ids{9}));
}

TEST_F(LoadTest, ResyncFromFileRebuildsThePageAroundTheFilesRecord) {
  Open(25);
  browse_.WINDOWCOMPONENT.Refresh(0);
  file_->Field(kPartId).SetText("18");
  ASSERT_EQ(file_->Get(kPartIdKey), 0);
  browse_.CURRENTCHOICE = 3;
  browse_.ResyncFromFile();
  EXPECT_EQ(Highlighted(), 18);
  EXPECT_EQ(browse_.CURRENTCHOICE, 3);
  EXPECT_EQ(Page(), Range(16, 25));

  file_->Field(kPartId).SetText("7");
  browse_.ResyncFromRecord();
  EXPECT_EQ(Highlighted(), 7);
}

TEST_F(LoadTest, StartAtCurrentOpensAtTheCallersRecord) {
  Open(25);
  browse_.STARTATCURRENT = 1;
  file_->Field(kPartId).SetText("14");
  browse_.WINDOWCOMPONENT.Refresh(0);
  EXPECT_EQ(Page(), Range(14, 23));
  EXPECT_EQ(Highlighted(), 14);
}

// A list that shows fewer rows than before keeps the highlighted record
// on the page, also when its row lies below the new size.
TEST_F(LoadTest, AShorterListKeepsTheHighlightedRecordOnThePage) {
  Open(25);
  browse_.WINDOWCOMPONENT.Refresh(0);
  LoadAt(6);
  browse_.CURRENTCHOICE = 8;  // part 13
  list_.selected = 8;
  browse_.CopyRowToRecord();
  list_.visible = 5;
  browse_.WINDOWCOMPONENT.Refresh(0);
  EXPECT_EQ(browse_.RowCount(), 5);
  EXPECT_EQ(Highlighted(), 13);
  EXPECT_EQ(Id(), 13);
}

// A highlighted row number beyond the rows of the page stands for the
// last row, not for a record that is not there.
TEST_F(LoadTest, AHighlightBeyondThePageIsTheLastRow) {
  Open(25);
  browse_.WINDOWCOMPONENT.Refresh(0);
  LoadAt(6);
  browse_.CURRENTCHOICE = 14;
  browse_.LoadPage(LoadAroundFirstRow);
  EXPECT_EQ(Page(), Range(6, 15));
  EXPECT_EQ(Highlighted(), 15);
  EXPECT_EQ(Id(), 15);
}

// A thumb over the ids 1..25.
class IdThumb : public BrowseThumb {
 public:
  uint8_t Percentage(const rt::AnyRef& v) override { return static_cast<uint8_t>(v.Number().ToInt() * 4); }
  int16_t ValueFor(int p) override { return static_cast<int16_t>(p / 4); }
  void Shutdown() override { ++shutdowns; }
  void SetLimits(const rt::Value& lo, const rt::Value& hi) override {
    low = lo.Number().ToInt();
    high = hi.Number().ToInt();
  }
  bool NeedsLimits() override { return low == 0; }
  long low = 0, high = 0;
  int shutdowns = 0;
};

TEST_F(LoadTest, AThumbGetsTheFirstAndLastValuesOfTheOrder) {
  IdThumb thumb;
  AddParts(25);
  rows_.Setup(&queue_, queue_.What(4), 0);
  browse_.Setup(&list_, &rows_, view_.get(), links_.get(), &window_);
  browse_.DefineSortOrder(&thumb, kPartIdKey);
  browse_.BindColumn(file_->Field(kPartId), queue_.What(1));
  browse_.CURRENTCHOICE = 0;
  browse_.WINDOWCOMPONENT.Refresh(0);
  EXPECT_EQ(thumb.low, 1);
  EXPECT_EQ(thumb.high, 25);
  EXPECT_EQ(Page(), Range(1, 10));
  EXPECT_EQ(Id(), 1);  // the limit reads leave the highlighted row in the buffer
  // The limits are the view's, filter included, and its order's ends.
  browse_.DefineFilter("PRT:ID > 5 AND PRT:ID < 21");
  thumb.low = 0;
  browse_.WINDOWCOMPONENT.Refresh(1);
  EXPECT_EQ(thumb.low, 6);
  EXPECT_EQ(thumb.high, 20);
  EXPECT_EQ(Page(), Range(6, 15));
  // Limits that are known are not read again.
  Injector inject(*file_);
  browse_.RefreshThumbLimits();
  EXPECT_EQ(inject.Count(rt::OpPrevious), 0);
  browse_.Shutdown();
  EXPECT_EQ(thumb.shutdowns, 1);
}

TEST_F(LoadTest, ShutdownLeavesTheWindowAndCanRunTwice) {
  Open(3);
  browse_.WINDOWCOMPONENT.Refresh(0);
  ASSERT_EQ(window_.CL->size(), 1u);
  browse_.Shutdown();
  EXPECT_TRUE(window_.CL->empty());
  EXPECT_EQ(browse_.SORT, nullptr);
  EXPECT_EQ(browse_.FIELDS, nullptr);
  EXPECT_EQ(access_->OpenCount(), 0);
  browse_.Shutdown();
}

}  // namespace
}  // namespace kit::test
