// The view cursor over a real keyed file: order and filter texts, range
// limits, reading through the acceptance test, and its errors.
#include "browse/view_cursor.h"

#include <gtest/gtest.h>

#include "browse_fixture.h"
#include "runtime/data/record_layout.h"
#include "runtime/storage/properties.h"

namespace kit::test {
namespace {

// Every test reads the same 25 parts, with ids 1 to 25. As the expected results show, group G0
// holds parts 1 to 10, G1 follows, and G2 holds 21 to 25.
class ViewCursorTest : public PartTest {
 protected:
  void SetUp() override {
    PartTest::SetUp();
    AddParts(25);
    cursor_.Setup(view_.get(), links_.get(), nullptr);
  }
  void TearDown() override {
    // The cursor works on the view and links of the base fixture, so it shuts down before they go.
    // A test that has already shut it down does no harm, as a second Shutdown does nothing.
    cursor_.Shutdown();
    PartTest::TearDown();
  }

  // The ids ReadNext (or ReadPrevious) gives from the current position.
  std::vector<long> ReadAll(bool forward = true) {
    std::vector<long> ids;
    while ((forward ? cursor_.ReadNext() : cursor_.ReadPrevious()) == SevBenign) ids.push_back(Id());
    return ids;
  }

  ViewCursor cursor_;
};

TEST_F(ViewCursorTest, SetupClaimsTheFilesAndShutdownReleasesThemOnce) {
  EXPECT_EQ(cursor_.USED, 1);
  EXPECT_EQ(cursor_.DISPOSEORDER, 1);
  EXPECT_EQ(cursor_.PAGESIZE, 20);
  EXPECT_EQ(cursor_.PAGESBEHIND, 2);
  EXPECT_EQ(cursor_.TIMEOUT, 60);
  EXPECT_TRUE(file_->IsOpen());
  // Setup alone opens the file. The view is opened later, by ResetView, which is when OPENED turns
  // 1.
  EXPECT_EQ(access_->OpenCount(), 1);
  cursor_.DeclareSortOrder(kPartIdKey);
  cursor_.ResetView();
  EXPECT_EQ(cursor_.OPENED, 1);
  cursor_.Shutdown();
  EXPECT_EQ(cursor_.KILLED, 1);
  EXPECT_EQ(cursor_.OPENED, 0);
  EXPECT_FALSE(view_->IsOpen());
  EXPECT_EQ(cursor_.ORDER, nullptr);
  EXPECT_EQ(access_->OpenCount(), 0);
  // The open count must stay at 0 here: releasing the file twice would take away a claim that
  // someone else holds.
  cursor_.Shutdown();  // nothing more
  cursor_.Dispose();
  EXPECT_EQ(access_->OpenCount(), 0);
  EXPECT_TRUE(TakeReported().empty());
}

TEST_F(ViewCursorTest, OrderTextsFollowTheKeyAndAddToOrder) {
  // The result is the new order's position, counted from 1, and the order becomes the active one.
  // The key's second component descends, which gives its term the minus sign.
  EXPECT_EQ(cursor_.DeclareSortOrder(kPartGroupKey), 1);
  EXPECT_EQ(*cursor_.ActiveOrder()->ORDER, "PRT:GROUP,-PRT:NUM");
  // Compares addresses, not values: the free element is the record's own group field. With no
  // limits set, the key's first component is the free one.
  EXPECT_EQ(cursor_.ActiveOrder()->FREEELEMENT.Data(), file_->Field(kPartGroup).Data());
  cursor_.AddToOrder("PRT:NAME");
  EXPECT_EQ(*cursor_.ActiveOrder()->ORDER, "PRT:GROUP,-PRT:NUM,PRT:NAME");
  // A leading asterisk replaces the whole order text instead of adding a term to it.
  cursor_.AddToOrder("*PRT:ID");
  EXPECT_EQ(*cursor_.ActiveOrder()->ORDER, "PRT:ID");
  cursor_.DefineOrder("");
  EXPECT_EQ(cursor_.ActiveOrder()->ORDER, nullptr);
  // With no text to add to, the term stands alone, without a leading comma.
  cursor_.AddToOrder("-PRT:ID");
  EXPECT_EQ(*cursor_.ActiveOrder()->ORDER, "-PRT:ID");

  EXPECT_EQ(cursor_.DeclareSortOrder(kPartNameKey), 2);
  // The name key ignores case, so its component is wrapped in UPPER and the view sorts as the key
  // does.
  EXPECT_EQ(*cursor_.ActiveOrder()->ORDER, "UPPER(PRT:NAME)");
  EXPECT_EQ(cursor_.DeclareSortOrder(0), 3);  // an order without key
  EXPECT_EQ(cursor_.ActiveOrder()->ORDER, nullptr);
  EXPECT_TRUE(cursor_.ActiveOrder()->FREEELEMENT.IsNull());
  // Without a key there is no component to leave free: the index is 0, the name is empty, and the
  // direction falls back to ascending.
  EXPECT_EQ(cursor_.FreeComponentIndex(), 0);
  EXPECT_EQ(cursor_.FreeComponentName(), "");
  EXPECT_TRUE(cursor_.FreeComponentAscending());

  // The pushed order is the one the view reads in.
  EXPECT_TRUE(cursor_.SelectSortOrder(1));
  cursor_.ResetView();
  // Order 1 was last given "-PRT:ID", so selecting it and resetting the view makes id 25 the first
  // one read.
  EXPECT_EQ(view_->Order(), "-PRT:ID");
  EXPECT_EQ(ReadAll().front(), 25);
}

TEST_F(ViewCursorTest, SelectSortOrderZeroMeansTheFirstAndTheActiveOneIsNoChange) {
  cursor_.DeclareSortOrder(kPartIdKey);
  cursor_.DeclareSortOrder(kPartGroupKey);
  EXPECT_EQ(cursor_.ORDER->Pointer(), 2);  // the order declared last is active
  // The result says whether the active order changed, not whether the number was valid. Order 2
  // was active, so going to the first is a change; asking for 1 or 0 again is not.
  EXPECT_TRUE(cursor_.SelectSortOrder(0));
  EXPECT_EQ(cursor_.ORDER->Pointer(), 1);
  EXPECT_FALSE(cursor_.SelectSortOrder(1));
  EXPECT_FALSE(cursor_.SelectSortOrder(0));
  EXPECT_TRUE(cursor_.SelectSortOrder(2));
  EXPECT_FALSE(cursor_.SelectSortOrder(7));  // no such order: stays
  EXPECT_EQ(cursor_.ORDER->Pointer(), 2);
}

TEST_F(ViewCursorTest, NamedFiltersJoinInDescendingIdOrder) {
  cursor_.DeclareSortOrder(kPartIdKey);
  EXPECT_EQ(cursor_.ActiveOrder()->FILTER, nullptr);
  // Writes the filter text to the view without the repositioning that ResetView does, which is
  // enough when only the text is checked.
  cursor_.RebuildFilter();
  EXPECT_EQ(view_->Filter(), "");  // nothing to filter: the empty text

  cursor_.DefineFilter("PRT:ID > 20");
  cursor_.DefineFilter("PRT:ID > 22");  // the same id: replaced, not added
  ASSERT_EQ(cursor_.ActiveOrder()->FILTER->size(), 1u);
  // A filter defined without an id gets this one. Ids are compared as text, so their leading digit
  // decides the place of each filter in the joined text.
  EXPECT_EQ(cursor_.ActiveOrder()->FILTER->front().ID, "5 Standard");
  cursor_.DefineFilter("PRT:ID < 25", "1 A");
  cursor_.DefineFilter("PRT:ID <> 24", "9 Z");
  cursor_.ResetView();
  // Ids sort from high to low: 9 Z, 5 Standard, 1 A. Above 22 leaves 23, 24 and 25, below 25 drops
  // 25, and the last condition drops 24, so only 23 is read.
  EXPECT_EQ(view_->Filter(), "(PRT:ID <> 24) AND (PRT:ID > 22) AND (PRT:ID < 25)");
  EXPECT_EQ(ReadAll(), (std::vector<long>{23}));

  // An empty text removes the filter with that id, and an id that was never defined is passed
  // over. What remains is PRT:ID < 25, which gives 24 records.
  cursor_.DefineFilter("", "9 Z");
  cursor_.DefineFilter("");
  cursor_.DefineFilter("", "never defined");
  cursor_.ResetView();
  EXPECT_EQ(view_->Filter(), "(PRT:ID < 25)");
  EXPECT_EQ(ReadAll().size(), 24u);
}

// A range over the group key: group fixed, number between two values.
struct RangeCase {
  // Used as the group in the first case and as the name in the second. The quote in it must come
  // out doubled inside the literal.
  const char* group;
  int key;
  const char* filter;
};

TEST_F(ViewCursorTest, RangeLimitsWriteTheirValuesAsLiterals) {
  rt::RecordLayout vars;
  // Eight characters for a value of seven: the field pads with a space, and that space shows up in
  // the expected literal 'O''Brien '.
  vars.AddString("GROUP", 8);
  vars.AddLong("LOW");
  vars.AddLong("HIGH");
  std::vector<std::byte> buf(vars.Size());
  // Gives a reference into buf, not a copy, so later SetText calls change what the limits see. buf
  // must outlive the use of the limits.
  auto var = [&](int n) { return rt::AnyRef::InRecord(buf.data(), *vars.Field(n)); };
  const RangeCase cases[] = {
      {"O'Brien", kPartGroupKey,
       "PRT:GROUP = 'O''Brien ' AND PRT:NUM >= 10 AND PRT:NUM <= 20"},
      {"O'Brien", kPartNameKey,  // a case-insensitive component
       "UPPER(PRT:NAME) = UPPER('O''Brien ') AND (PRT:ID > 0)"},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.filter);
    var(1).SetText(c.group);
    var(2).SetText("10");
    var(3).SetText("20");
    cursor_.DeclareSortOrder(c.key);
    // In a range, the leading pairs fix the first components and the last two are the low and high
    // value of the next one. Three pairs therefore cover the two components of the group key.
    if (c.key == kPartGroupKey) {
      cursor_.SetLimitType(LimitRange);
      cursor_.AddRangePair(var(1), var(1));
      cursor_.AddRangePair(var(2), var(2));
      cursor_.AddRangePair(var(3), var(3));
    } else {
      cursor_.SetLimitType(LimitFixed);
      cursor_.AddRangePair(var(1), var(1));
      // Limits come first in the text and without brackets; a defined filter is bracketed and
      // joined after them with AND.
      cursor_.DefineFilter("PRT:ID > 0");
    }
    cursor_.RebuildFilter();
    EXPECT_EQ(view_->Filter(), c.filter);
  }
}

TEST_F(ViewCursorTest, ARangeReadsOnlyItsRecordsAndFollowsItsWatchedFields) {
  rt::RecordLayout vars;
  vars.AddString("GROUP", 2);
  vars.AddLong("LOW");
  vars.AddLong("HIGH");
  vars.AddLong("LOWSEEN");
  std::vector<std::byte> buf(vars.Size());
  auto var = [&](int n) { return rt::AnyRef::InRecord(buf.data(), *vars.Field(n)); };
  var(1).SetText("G1");
  var(2).SetText("12");
  var(3).SetText("15");
  var(4).SetText("12");
  cursor_.DeclareSortOrder(kPartGroupKey);
  cursor_.SetLimitType(LimitRange);
  cursor_.AddRangePair(var(1), var(1));
  // The first reference is watched and the second is used in the filter. The two start equal at
  // 12, so there is nothing to take over yet.
  cursor_.AddRangePair(var(4), var(2));  // watched: LOWSEEN; used: LOW
  cursor_.AddRangePair(var(3), var(3));
  EXPECT_EQ(cursor_.FreeComponentIndex(), 0);  // the range takes the last component
  EXPECT_EQ(cursor_.FreeComponentName(), "");
  EXPECT_TRUE(cursor_.FreeComponentAscending());
  cursor_.ResetView();
  EXPECT_EQ(ReadAll(), (std::vector<long>{15, 14, 13, 12}));  // number descends

  // False because each watched value still equals the one in use.
  EXPECT_FALSE(cursor_.ApplyLimits());
  var(4).SetText("14");  // the watched low value moved
  // Copies the watched 14 into LOW and reports the change. The next call finds both equal again
  // and returns false, and ResetView then makes the view read by the new limit.
  EXPECT_TRUE(cursor_.ApplyLimits());
  EXPECT_EQ(var(2).Text(), "14");
  EXPECT_FALSE(cursor_.ApplyLimits());
  cursor_.ResetView();
  EXPECT_EQ(ReadAll(), (std::vector<long>{15, 14}));

  // A new record takes the fixed leading value; the range one is left alone.
  file_->Field(kPartNum).SetText("99");
  // The number was set to 99 beforehand so that clearing can be told from leaving alone: it ends
  // as 0, neither 99 nor a limit such as 14.
  EXPECT_EQ(cursor_.PrepareRecord(false), SevBenign);
  EXPECT_EQ(Clip(file_->Field(kPartGroup).Text()), "G1");
  EXPECT_EQ(file_->Field(kPartNum).Text(), "0");  // cleared, not limited
}

TEST_F(ViewCursorTest, FollowAllNoticesAnyChangedValue) {
  rt::RecordLayout vars;
  vars.AddString("GROUP", 2);
  std::vector<std::byte> buf(vars.Size());
  rt::AnyRef g = rt::AnyRef::InRecord(buf.data(), *vars.Field(1));
  g.SetText("G0");
  cursor_.DeclareSortOrder(kPartGroupKey);
  cursor_.SetLimitType(LimitFollowAll);
  cursor_.AddRangePair(g, g);
  // The cursor keeps its own copy of the value to compare with. That copy is blank at first and
  // differs from G0, so the first call reports a change and the second does not.
  EXPECT_TRUE(cursor_.ApplyLimits());  // the saved value starts blank
  EXPECT_FALSE(cursor_.ApplyLimits());
  // The pair fixes the group, which leaves the key's second component, the number, free.
  EXPECT_EQ(cursor_.FreeComponentIndex(), 2);
  cursor_.ResetView();
  EXPECT_EQ(ReadAll().size(), 10u);  // G0 holds parts 1..10
  EXPECT_FALSE(cursor_.FreeComponentAscending());  // the number, descending
  EXPECT_EQ(cursor_.FreeComponentName(), "PRT:NUM");
  g.SetText("G2");
  EXPECT_TRUE(cursor_.ApplyLimits());
  cursor_.ResetView();
  EXPECT_EQ(ReadAll(), (std::vector<long>{25, 24, 23, 22, 21}));
}

TEST_F(ViewCursorTest, ReadingWalksBothWaysAndStartsAtTheBufferValues) {
  cursor_.DeclareSortOrder(kPartIdKey);
  cursor_.ResetView();
  EXPECT_EQ(ReadAll().size(), 25u);
  cursor_.ResetView();
  // No position has been taken yet, so reading backward begins with the last record.
  EXPECT_EQ(ReadAll(false).front(), 25);  // backward from the start: from the end
  file_->Field(kPartId).SetText("20");
  cursor_.ResetView(1);
  // The reset with 1 takes the start position from the id in the record buffer, so records 1 to 19
  // are passed over and 20 itself is included.
  EXPECT_EQ(ReadAll(), (std::vector<long>{20, 21, 22, 23, 24, 25}));
  EXPECT_TRUE(TakeReported().empty());
}

class Picky : public ViewCursor {
 public:
  // Answers for the record just read into the buffer: 0 accepts it, 1 ends the reading, and any
  // other value skips to the next record. file must be set before the first read.
  uint8_t AcceptRecord() override {
    ++asked;
    long id = file->Field(kPartId).Number().ToInt();
    // Comes before the even test, so that an even id can stop the reading too.
    if (id == stopAt) return 1;
    return id % 2 == 0 ? 0 : skip;
  }
  rt::File* file = nullptr;
  // Ids start at 1, so 0 means that no record stops the reading.
  long stopAt = 0;
  uint8_t skip = 2;
  int asked = 0;
};

TEST_F(ViewCursorTest, TheAcceptanceTestSkipsAndStopsRecords) {
  Picky p;
  p.file = file_;
  p.Setup(view_.get(), links_.get(), nullptr);
  p.DeclareSortOrder(kPartIdKey);
  p.ResetView();
  std::vector<long> ids;
  while (p.ReadNext() == SevBenign) ids.push_back(Id());
  EXPECT_EQ(ids.size(), 12u);  // the even ids
  // Each of the 25 records is put to the test exactly once, odd ones included; reaching the end
  // asks nothing more.
  EXPECT_EQ(p.asked, 25);

  p.skip = 7;  // any answer but 0 and 1 skips
  p.stopAt = 0;
  p.ResetView();
  p.ReadNext();
  // Id 1 is skipped, and the same call goes on to 2, so a caller never sees the skipped record.
  EXPECT_EQ(Id(), 2);

  p.stopAt = 6;
  p.ResetView();
  ids.clear();
  while (p.ReadNext() == SevBenign) ids.push_back(Id());
  // Record 6 ends the reading and is not returned itself, although its id is even.
  EXPECT_EQ(ids, (std::vector<long>{2, 4}));
  p.Shutdown();
  EXPECT_TRUE(TakeReported().empty());  // the end is no error
}

TEST_F(ViewCursorTest, AllSkippedEndsQuietly) {
  Picky p;
  p.file = file_;
  p.Setup(view_.get(), links_.get(), nullptr);
  p.DeclareSortOrder(kPartIdKey);
  p.DefineFilter("PRT:ID % 2 = 1");
  p.ResetView();
  // The filter lets through the 13 odd ids from 1 to 25, and the acceptance test then skips them
  // all. The one call runs through to the end and returns the quiet end status.
  EXPECT_EQ(p.ReadNext(), SevNotify);
  EXPECT_EQ(p.asked, 13);
  p.Shutdown();
  EXPECT_TRUE(TakeReported().empty());
}

TEST_F(ViewCursorTest, ViewErrorsAreReportedAndTheCursorGoesOn) {
  cursor_.DeclareSortOrder(kPartIdKey);
  cursor_.DefineFilter("PRT:ID >");  // malformed
  cursor_.ResetView();
  // The whole list is compared, so the bad filter must be reported once and not again for each
  // later step.
  EXPECT_EQ(TakeReported(), (Ids{43}));
  cursor_.DefineFilter("");
  cursor_.DefineOrder("PRT:NOSUCHFIELD");
  cursor_.ResetView();
  // Only the first report is checked here, as an unknown order field may lead to further ones.
  EXPECT_EQ(TakeReported().front(), 43);
  cursor_.DefineOrder("PRT:ID");
  cursor_.ResetView();
  // With the empty filter and a valid order the same cursor reads all 25 records, so the earlier
  // errors leave nothing behind.
  EXPECT_EQ(ReadAll().size(), 25u);
  EXPECT_TRUE(TakeReported().empty());
}

TEST_F(ViewCursorTest, AReadFailureIsReportedAndFatal) {
  cursor_.DeclareSortOrder(kPartIdKey);
  cursor_.ResetView();
  Injector inject(*file_);
  inject.Fail(rt::OpNext, 90);
  // A failed read must differ from the end of the records: it returns SevFatal and leaves a
  // report, while the end does neither.
  EXPECT_EQ(cursor_.ReadNext(), SevFatal);
  EXPECT_EQ(TakeReported(), (Ids{1}));
  inject.Fail(rt::OpPrevious, 90);
  EXPECT_EQ(cursor_.ReadPrevious(), SevFatal);
  EXPECT_EQ(TakeReported(), (Ids{1}));
}

TEST_F(ViewCursorTest, IsFieldAscendingReadsTheSignOfTheOrderTerm) {
  cursor_.DeclareSortOrder(kPartGroupKey);
  cursor_.ResetView();
  // Ascending is the answer for a term without a sign, and equally for a field that the order does
  // not mention or that belongs to no file of the view.
  EXPECT_TRUE(cursor_.IsFieldAscending(file_->Field(kPartGroup)));  // unsigned
  EXPECT_FALSE(cursor_.IsFieldAscending(file_->Field(kPartNum)));
  EXPECT_TRUE(cursor_.IsFieldAscending(file_->Field(kPartName)));   // not in the order
  rt::RecordLayout vars;
  vars.AddLong("X");
  std::vector<std::byte> buf(vars.Size());
  EXPECT_TRUE(cursor_.IsFieldAscending(rt::AnyRef::InRecord(buf.data(), *vars.Field(1))));
  // An explicit plus reads as ascending, and the minus in front of UPPER( belongs to the field
  // inside it.
  cursor_.DefineOrder("+PRT:NUM,-UPPER(PRT:NAME)");
  cursor_.ResetView();
  EXPECT_TRUE(cursor_.IsFieldAscending(file_->Field(kPartNum)));
  EXPECT_FALSE(cursor_.IsFieldAscending(file_->Field(kPartName)));
}

// A field whose label begins another field's label is a field of its own:
// "-PAI:NUMBER" says nothing about PAI:NUM.  Both fields exist, so the
// order is taken and the answer comes from the order text.
TEST_F(ViewCursorTest, ALongerLabelIsAnotherField) {
  rt::RecordLayout l;
  l.AddLong("PAI:NUM");
  l.AddLong("PAI:NUMBER");
  rt::FileDecl pairs("Pair", "PAI", "PAIRS", std::move(l));
  pairs.AddKey({"PAI:NUMKEY", {{1, true}}, false, true, false});
  // Creates the file, then closes it again, so that the file access made next starts from a closed
  // file.
  rt::File& f = Ready(pairs);
  f.Close();
  FileAccess& a = Make(pairs);
  RelationLinks links;
  links.Setup(&a, false);
  {
    // The inner block ends the view and the cursor before the links they were set up with are shut
    // down.
    rt::View view(f);
    view.Project(1);
    view.Project(2);
    ViewCursor cursor;
    cursor.Setup(&view, &links, nullptr);
    cursor.DeclareSortOrder(1);
    // The longer label comes first on purpose: a plain text search for PAI:NUM would hit
    // PAI:NUMBER and take its minus sign.
    cursor.DefineOrder("-PAI:NUMBER,+PAI:NUM");
    cursor.ResetView();
    EXPECT_TRUE(TakeReported().empty());
    // Makes sure the view took the order exactly as written; otherwise the answers below could
    // come from some other text.
    ASSERT_EQ(view.Property(rt::PropViewOrder), "-PAI:NUMBER,+PAI:NUM");
    EXPECT_FALSE(cursor.IsFieldAscending(f.Field(2)));
    EXPECT_TRUE(cursor.IsFieldAscending(f.Field(1)));
    // The signs are swapped because ascending is also the answer for a field that is not found.
    // Only now does PAI:NUM have to be found to give the right result.
    cursor.DefineOrder("+PAI:NUMBER,-PAI:NUM");
    cursor.ResetView();
    EXPECT_TRUE(cursor.IsFieldAscending(f.Field(2)));
    EXPECT_FALSE(cursor.IsFieldAscending(f.Field(1)));
    cursor.Shutdown();
  }
  links.Shutdown();
}

TEST_F(ViewCursorTest, FileBuffersComeBackAsSaved) {
  cursor_.DeclareSortOrder(kPartIdKey);
  cursor_.ResetView();
  cursor_.ReadNext();
  cursor_.SaveFileBuffers();
  // One entry for each file of the links, tied to its file access so that the values go back into
  // the right buffer.
  ASSERT_EQ(cursor_.SAVEDBUFFERS->size(), 1u);
  EXPECT_EQ(cursor_.SAVEDBUFFERS->front().FM, access_);
  // Moves the buffer on to id 2 before it is cleared, so the 1 found at the end can only come from
  // the saved copy.
  cursor_.ReadNext();
  cursor_.ClearRecords();
  EXPECT_EQ(Id(), 0);
  cursor_.RestoreFileBuffers();
  EXPECT_EQ(Id(), 1);
  // Restoring uses the saved copy up, so another restore needs a new save first.
  EXPECT_TRUE(cursor_.SAVEDBUFFERS->empty());
}

}  // namespace
}  // namespace kit::test
