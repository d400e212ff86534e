// Changing stock lines in place: what reaches the file, what the list
// shows afterwards, and a write that another station has made stale.
#include <gmock/gmock.h>

#include "inplace/browse_edit_fixture.h"

namespace inplace_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(LineListTest, AChangedRowIsWrittenAndTheListFollowsTheWrittenRecord) {
  auto closing = Closing();
  Open(4, 1);
  Click(kChange);
  ASSERT_EQ(EditorColumn(), ColLinePart) << "the first editable column";
  Type("P99");  // the line now sorts last
  Press(rt::KeyTab);
  ASSERT_EQ(EditorColumn(), ColLineQty);
  Type("12.5");
  Press(rt::KeyEnter);
  EXPECT_EQ(EditorColumn(), 0) << "the edit is over";
  EXPECT_EQ(Stored(1), "P99 12.5 ");
  EXPECT_EQ(Stored(2), "P02 2 ") << "no other line is touched";
  ASSERT_GE(Rows(), 4);
  EXPECT_EQ(Cell(Highlighted(), ColLineSku), "S01") << "the highlight moved with the record";
  EXPECT_EQ(Cell(Highlighted(), ColLinePart), "P99");
  EXPECT_EQ(Cell(Highlighted(), ColLineQty), "12.50");
  EXPECT_EQ(Cell(1, ColLinePart), "P02");
  EXPECT_EQ(On([&] { return Clipped(lines_->Record(PID::PARTNUMBER).Text()); }), "P99");
  EXPECT_THAT(Reported(), IsEmpty());
}

TEST_F(LineListTest, AWriteOverAnotherStationsChangeKeepsTheRowInEditShowingTheirLine) {
  auto closing = Closing();
  Open(3, 2);
  Click(kChange);
  Press(rt::KeyTab);
  Type("40");
  ChangeElsewhere(2, "77");  // while the row is in edit
  Press(rt::KeyEnter);
  EXPECT_THAT(Reported(), ElementsAre(7));
  EXPECT_EQ(EditorColumn(), ColLinePart) << "still in edit, on the first editable column";
  EXPECT_EQ(Stored(2), "P02 77 ") << "the other station's value stands";
  // The record buffer and the row hold the line as the file now holds it:
  // what was typed before the conflict is gone unless typed again.
  EXPECT_EQ(On([&] { return lines_->Record(PID::NEWONHAND).Text(); }), "77");
  EXPECT_EQ(Cell(2, ColLineQty), "77.00");

  // Enter now has nothing of its own to write.
  Press(rt::KeyEnter);
  EXPECT_EQ(EditorColumn(), 0);
  EXPECT_EQ(Cell(2, ColLineQty), "77.00");
  EXPECT_EQ(Stored(2), "P02 77 ");
  EXPECT_EQ(Reported().size(), 1u);
}

// Typed again after the conflict, a value is written over the line read
// again, not refused a second time.
TEST_F(LineListTest, AValueTypedAgainAfterAConflictIsWritten) {
  auto closing = Closing();
  Open(3, 2);
  Click(kChange);
  Press(rt::KeyTab);
  Type("40");
  ChangeElsewhere(2, "77");
  Press(rt::KeyEnter);
  ASSERT_THAT(Reported(), ElementsAre(7));
  Press(rt::KeyTab);
  Type("41");
  Press(rt::KeyEnter);
  EXPECT_EQ(EditorColumn(), 0);
  EXPECT_EQ(Stored(2), "P02 41 ");
  EXPECT_EQ(Reported().size(), 1u);
}

TEST_F(LineListTest, EscapeLeavesTheRecordAsItWasAfterEveryColumnWasEdited) {
  auto closing = Closing();
  Open(3, 2);
  Click(kChange);
  Type("P77");
  Press(rt::KeyTab);  // the part number went into the row
  Type("55");
  Press(rt::KeyEscape);
  EXPECT_EQ(EditorColumn(), 0);
  EXPECT_EQ(Stored(2), "P02 2 ");
  EXPECT_EQ(Cell(2, ColLinePart), "P02") << "the reloaded page drops what was typed";
  EXPECT_EQ(Cell(2, ColLineQty), "2.00");
  EXPECT_EQ(On([&] { return Clipped(lines_->Record(PID::PARTNUMBER).Text()); }), "P02");
  EXPECT_THAT(Reported(), IsEmpty());
}

TEST_F(LineListTest, AnUnchangedRowIsNotWritten) {
  auto closing = Closing();
  Open(3, 2);
  Click(kChange);
  // A write would now fail with error 7: nothing is written, so nothing fails.
  ChangeElsewhere(2, "88");
  Press(rt::KeyEnter);
  EXPECT_EQ(EditorColumn(), 0);
  EXPECT_THAT(Reported(), IsEmpty());
  EXPECT_EQ(Cell(2, ColLineQty), "88.00") << "the page reloaded";
}

// Tab out of the last editable column, with no Tab flags, asks whether
// to save.
struct TabAnswer {
  const char* name;
  int answer;
  bool stillEditing;
  const char* stored;
};

class TabOutOfTheRow : public LineListTest, public ::testing::WithParamInterface<TabAnswer> {};

TEST_P(TabOutOfTheRow, AsksAndActsOnTheAnswer) {
  auto closing = Closing();
  Open(3, 1);
  Answer(38, GetParam().answer);
  Click(kChange);
  Press(rt::KeyTab);
  Type("9");
  Press(rt::KeyTab);
  EXPECT_THAT(Reported(), ElementsAre(38));
  EXPECT_EQ(EditorColumn() != 0, GetParam().stillEditing);
  EXPECT_EQ(Stored(1), GetParam().stored);
  if (GetParam().stillEditing) {
    EXPECT_EQ(EditorColumn(), ColLinePart) << "back on the first editable column";
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, TabOutOfTheRow,
                         ::testing::Values(TabAnswer{"Yes", kit::ButtonYes, false, "P01 9 "},
                                           TabAnswer{"No", kit::ButtonNo, false, "P01 1 "},
                                           TabAnswer{"Cancel", kit::ButtonCancel, true, "P01 1 "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineListTest, ClickingAnotherRowSavesThisOneAndHighlightsTheClickedRow) {
  auto closing = Closing();
  Open(4, 1);
  Click(kChange);
  Press(rt::KeyTab);
  Type("31");
  ClickCell(3, ColLineSku);
  EXPECT_EQ(EditorColumn(), 0);
  EXPECT_EQ(Stored(1), "P01 31 ");
  EXPECT_EQ(Cell(Highlighted(), ColLineSku), "S03");
  EXPECT_THAT(Reported(), IsEmpty());
}

TEST_F(LineListTest, AClickOnAnotherRowThatIsRefusedKeepsTheRowAndItsHighlight) {
  auto closing = Closing();
  LineListOptions o;
  o.focusLossAction = 3;  // focus loss asks
  Open(4, 1, o);
  Answer(38, kit::ButtonCancel);
  Click(kChange);
  Press(rt::KeyTab);
  Type("31");
  ClickCell(3, ColLineSku);
  EXPECT_THAT(Reported(), ElementsAre(38));
  ASSERT_EQ(EditorColumn(), ColLinePart) << "still in edit";
  EXPECT_EQ(Highlighted(), 1);
  EXPECT_EQ(Focused(), PlacedOver(ColLinePart)) << "typing goes on in the cell";
  Press(rt::KeyTab);
  Press(rt::KeyEnter);
  EXPECT_EQ(Stored(1), "P01 31 ");
}

TEST_F(LineListTest, ADoubleClickStartsTheChangeInTheClickedColumn) {
  auto closing = Closing();
  Open(3, 1);
  DoubleClickCell(2, ColLineQty);
  EXPECT_EQ(EditorColumn(), ColLineQty);
  Type("6");
  Press(rt::KeyEnter);
  EXPECT_EQ(Stored(2), "P02 6 ");
  // While a row is in edit the list does not start another on a double click.
  EXPECT_EQ(On([] { return rt::GetProp(kLineList, rt::PropAlert, 252); }), std::to_string(rt::KeyDoubleClick));
}

TEST_F(LineListTest, DownSavesTheRowAndEditsTheNextOneInTheSameColumn) {
  auto closing = Closing();
  LineListOptions o;
  o.arrowAction = kit::ActionFlagNextRow | kit::ActionFlagSameColumn;  // as the inventory lists have it
  Open(4, 1, o);
  Click(kChange);
  Press(rt::KeyTab);
  Type("10");
  Press(rt::KeyDown);
  EXPECT_EQ(Stored(1), "P01 10 ");
  ASSERT_EQ(EditorColumn(), ColLineQty) << "the next row is in edit, in the same column";
  EXPECT_EQ(Cell(Highlighted(), ColLineSku), "S02");
  Type("20");
  Press(rt::KeyEnter);
  // Each write went to its own record: the next row was read again first.
  EXPECT_EQ(Stored(1), "P01 10 ");
  EXPECT_EQ(Stored(2), "P02 20 ");
  EXPECT_EQ(Stored(3), "P03 3 ");
  EXPECT_THAT(Reported(), IsEmpty());
}

}  // namespace
}  // namespace inplace_test
