// New and deleted stock lines in place, and lists that edit with an
// editor they made themselves or cannot edit at all.
#include <gmock/gmock.h>

#include "inplace/browse_edit_fixture.h"

namespace inplace_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The page starts with three rows, so the blank row makes four, and saving must leave four: the
// line read back from the file takes the blank row's place instead of joining it. Nothing here
// gives the new line a number, so its record is looked up as 0.
TEST_F(LineListTest, AnInsertedRowIsAddedAndTheListFollowsIt) {
  auto closing = Closing();
  Open(3, 1);
  Click(kInsert);
  ASSERT_EQ(EditorColumn(), ColLinePart);
  EXPECT_EQ(Highlighted(), 2) << "the new row goes below the highlighted one";
  EXPECT_EQ(Cell(2, ColLinePart), "");
  EXPECT_EQ(Rows(), 4);
  Type("P25");
  Press(rt::KeyTab);
  Type("5");
  Press(rt::KeyEnter);
  EXPECT_EQ(EditorColumn(), 0);
  EXPECT_EQ(Stored(0), "P25 5 ");
  EXPECT_EQ(Cell(Highlighted(), ColLinePart), "P25");
  EXPECT_EQ(Rows(), 4);
  EXPECT_THAT(Reported(), IsEmpty());
}

// Next row after a saved insert means another insert, not a change of the line below. The count
// shows it: 3 rows, the saved P25 and the new blank one make 5, and Escape takes away only the
// blank one, leaving 4.
TEST_F(LineListTest, EnterThatAsksForTheNextRowAfterAnInsertOpensAnotherNewRow) {
  auto closing = Closing();
  LineListOptions o;
  o.enterAction = kit::ActionFlagNextRow;
  Open(3, 1, o);
  Click(kInsert);
  Type("P25");
  Press(rt::KeyEnter);
  // Enter was pressed in the part column, so no quantity was typed and the record holds 0.
  EXPECT_EQ(Stored(0), "P25 0 ");
  ASSERT_EQ(EditorColumn(), ColLinePart) << "a new row is in edit";
  EXPECT_EQ(Cell(Highlighted(), ColLinePart), "");
  EXPECT_EQ(Rows(), 5);
  Press(rt::KeyEscape);
  EXPECT_EQ(EditorColumn(), 0);
  EXPECT_EQ(Rows(), 4);
  EXPECT_EQ(Stored(1), "P01 1 ") << "no row was changed on the way";
  EXPECT_THAT(Reported(), IsEmpty());
}

TEST_F(LineListTest, AnInsertAskedForDuringAChangeFollowsTheChangeWithANewRow) {
  auto closing = Closing();
  Open(3, 1);
  Click(kChange);
  Press(rt::KeyTab);
  Type("7");
  // The request waits in nav while the change is still open. Enter then has two things to do in a
  // fixed order: write the changed line, and only after that open the new row.
  On([&] {
    lines_->nav = kit::NavInsert;  // as the toolbar's insert button asks
    return 0;
  });
  Press(rt::KeyEnter);
  EXPECT_EQ(Stored(1), "P01 7 ");
  ASSERT_EQ(EditorColumn(), ColLinePart) << "a new row is in edit";
  EXPECT_EQ(Rows(), 4);
  EXPECT_EQ(Cell(Highlighted(), ColLinePart), "");
  // Escape gives up only the insert that followed. The change was written before the new row
  // opened, so its quantity of 7 stays in the file.
  Press(rt::KeyEscape);
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(Cell(1, ColLinePart), "P01");
  EXPECT_EQ(Stored(1), "P01 7 ");
  EXPECT_EQ(Stored(0), "<none>");
  EXPECT_THAT(Reported(), IsEmpty());
}

TEST_F(LineListTest, AnInsertLeftWithEscapeLeavesNoRowAndNoRecord) {
  auto closing = Closing();
  Open(3, 2);
  Click(kInsert);
  ASSERT_EQ(Rows(), 4);
  Type("P25");
  Press(rt::KeyEscape);
  EXPECT_EQ(EditorColumn(), 0);
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(Highlighted(), 2) << "back on the row it was inserted after";
  // P03 was pushed to row 4 while the new row stood at 3, and has to close the gap again.
  EXPECT_EQ(Cell(3, ColLinePart), "P03");
  EXPECT_EQ(Stored(0), "<none>");
  EXPECT_THAT(Reported(), IsEmpty());
}

// There is no line to open beside, so the new row must become row 1 and take the highlight itself.
TEST_F(LineListTest, AnInsertIntoAnEmptyListBecomesTheFirstRow) {
  auto closing = Closing();
  Open(0);
  ASSERT_EQ(Rows(), 0);
  Click(kInsert);
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(Highlighted(), 1);
  Type("P01");
  Press(rt::KeyEnter);
  EXPECT_EQ(Stored(0), "P01 0 ");
  EXPECT_EQ(Cell(1, ColLinePart), "P01");
}

TEST_F(LineListTest, AnInsertBelowTheLastRowOfAFullPagePushesTheFirstRowOut) {
  auto closing = Closing();
  Open(20, 1);
  // The page height is read from the list, and the row numbers below are worked out from it. At
  // least 3 rows are needed for the second and the last row to be different lines.
  const long items = On([&] { return static_cast<long>(lines_->list.LASTITEMS); });
  ASSERT_GT(items, 2);
  ASSERT_LT(items, 20) << "the page must be full";
  ASSERT_EQ(Rows(), items);
  On([&] {
    rt::Select(kLineList, items);
    return 0;
  });
  // Both parts are read before the insert because the rows then move up by one: on a page of 5,
  // rows 2 and 5 become rows 1 and 4, and the blank row takes place 5.
  const std::string second = Cell(2, ColLinePart);
  const std::string last = Cell(items, ColLinePart);
  Click(kInsert);
  EXPECT_EQ(Rows(), items);
  EXPECT_EQ(Cell(1, ColLinePart), second) << "the first row left the page";
  EXPECT_EQ(Cell(items - 1, ColLinePart), last);
  EXPECT_EQ(Highlighted(), items) << "the new row is the last and highlighted";
  EXPECT_EQ(Cell(items, ColLinePart), "");
  Press(rt::KeyEscape);
  EXPECT_EQ(Stored(0), "<none>");
}

// Where INSERT puts a new row; given up, the highlight goes back to the
// row it was opened beside.
struct InsertPlace {
  const char* name;
  // Goes straight into the editor's INSERT; 0 puts the new row below the highlighted one.
  uint8_t insert;
  int lines;
  int highlighted;
  bool atEndOfView;  // the new row is the last of the page, the view scrolled to its end
  int newRow;        // otherwise: the new row's place
};

class InsertWhere : public LineListTest, public ::testing::WithParamInterface<InsertPlace> {};

TEST_P(InsertWhere, TheNewRowGoesWhereInsertSays) {
  auto closing = Closing();
  const InsertPlace& c = GetParam();
  Open(c.lines, c.highlighted);
  On([&] {
    lines_->editor.INSERT = c.insert;
    return 0;
  });
  // The line is remembered by its part, not its row number, because it can move: with Before, the
  // new row takes place 2 and the highlighted line slides to 3 until Escape.
  const std::string highlightedPart = Cell(c.highlighted, ColLinePart);
  Click(kInsert);
  ASSERT_EQ(EditorColumn(), ColLinePart);
  // The count is taken with the new row already in the page, so at the end of the view the new row
  // is the last one.
  const int last = static_cast<int>(Rows());
  const int at = c.atEndOfView ? last : c.newRow;
  EXPECT_EQ(Highlighted(), at);
  EXPECT_EQ(Cell(at, ColLinePart), "");
  if (c.atEndOfView) {
    EXPECT_EQ(Cell(last - 1, ColLinePart), "P09") << "the last line of the view is just above";
  }
  Press(rt::KeyEscape);
  EXPECT_EQ(Cell(Highlighted(), ColLinePart), c.atEndOfView ? "P09" : highlightedPart);
  EXPECT_EQ(Stored(0), "<none>");
}

// With row 2 of 4 highlighted, After gives 2 + 1 = 3, and Before gives 2 itself. For AtTheEnd
// newRow is not used, and 20 lines are more than a page, so the view has to scroll.
INSTANTIATE_TEST_SUITE_P(Places, InsertWhere,
                         ::testing::Values(InsertPlace{"After", 0, 4, 2, false, 3},
                                           InsertPlace{"Before", kit::kInsertBefore, 4, 2, false, 2},
                                           InsertPlace{"AtTheEnd", kit::kInsertAtEnd, 20, 1, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// How a delete is confirmed.
struct DeleteCase {
  const char* name;
  kit::RowDeleteAction deleteAction;
  int answer;  // to the delete question
  // Whether question 11 must be reported; checked apart from the outcome, since a needless
  // question answered Yes would delete the line just the same.
  bool asked;
  bool deleted;
};

class DeleteInPlace : public LineListTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteInPlace, DeletesAsTheListSays) {
  auto closing = Closing();
  const DeleteCase& c = GetParam();
  LineListOptions o;
  o.deleteAction = c.deleteAction;
  // The answer is scripted even where no question is due. In the Never case it is Yes, so a list
  // that wrongly asked would go on to delete and fail the checks on the file and the rows too.
  Answer(11, c.answer);
  Open(3, 2, o);
  Click(kDelete);
  EXPECT_EQ(EditorColumn(), 0) << "a delete opens no row";
  EXPECT_EQ(Reported(), c.asked ? std::vector<int>{11} : std::vector<int>{});
  EXPECT_EQ(Stored(2), c.deleted ? "<none>" : "P02 2 ");
  EXPECT_EQ(Rows(), c.deleted ? 2 : 3);
  EXPECT_EQ(Cell(2, ColLinePart), c.deleted ? "P03" : "P02");
}

INSTANTIATE_TEST_SUITE_P(Actions, DeleteInPlace,
                         ::testing::Values(DeleteCase{"WithoutAsking", kit::RowDeleteAction::AtOnce, kit::ButtonYes, false, true},
                                           DeleteCase{"AskedYes", kit::RowDeleteAction::Asks, kit::ButtonYes, true, true},
                                           DeleteCase{"AskedNo", kit::RowDeleteAction::Asks, kit::ButtonNo, true, false},
                                           DeleteCase{"Never", kit::RowDeleteAction::Nothing, kit::ButtonYes, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineListTest, AListGivenNoEditorMakesOneAndFreesItWithItself) {
  auto closing = Closing();
  LineListOptions o;
  o.giveEditor = false;
  Open(3, 1, o);
  // FREEEIP at 1 marks the editor as the list's own to free. The fixture's editor still exists, so
  // the next check makes sure it is not the one in use.
  EXPECT_EQ(On([&] { return static_cast<int>(lines_->list.FREEEIP); }), 1);
  EXPECT_EQ(On([&] { return lines_->list.EIP != &lines_->editor; }), true);
  EXPECT_THAT(lines_->columnEditors, ElementsAre(kit::SevBenign, kit::SevBenign, kit::SevBenign));
  Click(kChange);
  ASSERT_EQ(EditorColumn(), ColLinePart);
  Press(rt::KeyTab);
  Type("4");
  Press(rt::KeyEnter);
  EXPECT_EQ(Stored(1), "P01 4 ");
  EXPECT_TRUE(On([&] {
    lines_->list.Shutdown();
    // The result has to be taken between the two steps: Shutdown clears EIP and FREEEIP, and the
    // reset after it destroys the object that holds the list.
    const bool freed = lines_->list.EIP == nullptr && lines_->list.FREEEIP == 0;
    lines_.reset();
    return freed;
  }));
}

// A plain list has no in-place editor, and each call must say so in its own way. EIP is still null
// at the end, so none of the refused calls made an editor on the side.
TEST(BrowseListWithoutInPlaceEditing, RefusesColumnEditorsAndCancelsEdits) {
  kit::BrowseList list;
  kit::EntryCellEditor cell;
  EXPECT_EQ(list.SetColumnEditor(&cell, 1, 0), kit::SevProgram);
  EXPECT_FALSE(list.PrepareInPlaceEditor());
  EXPECT_EQ(list.EditInPlace(kit::ReqChange), kit::RespCancelled);
  EXPECT_EQ(list.EIP, nullptr);
}

}  // namespace
}  // namespace inplace_test
