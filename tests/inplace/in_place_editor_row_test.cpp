// What a row edit does with the values, with clicks and with the window:
// saving and discarding, validation, the mouse, focus loss, closing, and
// editors that are missing or misconfigured.
#include <gmock/gmock.h>

#include "inplace/row_edit_fixture.h"

namespace inplace_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Two Tabs lead from SKU over the description to the quantity. The save copies the whole row
// buffer into the record and puts it back into the queue, so untouched columns must still hold
// their old values. Row 1 is checked because a Put on the wrong entry would show there.
TEST_F(RowEditTest, ASavedRowCarriesWhatWasTypedIntoTheRecordAndTheList) {
  auto closing = Closing();
  Open(2);
  StartEdit();
  PressHere(rt::KeyTab);
  TypeHere("Hand saw");
  PressHere(rt::KeyTab);
  TypeHere("21");
  PressHere(rt::KeyEnter);
  // StartEdit sets response_ to -1 and EditRow's result replaces it only on return, so any other
  // value also proves that the edit has ended.
  EXPECT_EQ(response_, kit::RespCompleted);
  EXPECT_EQ(Trimmed(Record(ColSku)), "B-200");
  EXPECT_EQ(Trimmed(Record(ColDesc)), "Hand saw");
  EXPECT_EQ(Trimmed(Record(ColCode)), "S2") << "the hidden column comes along unchanged";
  EXPECT_EQ(Record(ColQty).Text(), "21");
  EXPECT_EQ(Row(2, ColDesc), "Hand saw");
  EXPECT_EQ(Row(2, ColQty), "21");
  EXPECT_EQ(Row(1, ColDesc), "Hammer");
}

// The text has not left its control when the focus event arrives, since no Tab or Enter has
// accepted it. A refresh that reloaded the control from the row would wipe it out.
TEST_F(RowEditTest, WhatWasTypedSurvivesTheWindowRegainingTheFocus) {
  auto closing = Closing();
  Open(2);
  StartEdit();
  PressHere(rt::KeyTab);
  TypeHere("Hand saw");
  // A message box closing, or the user coming back from another window,
  // gives the window the focus again and the controller refreshes it.
  ASSERT_TRUE(rt::Post(rt::EventGainFocus, 0, screen_->Window(window_)->thread, window_));
  Settle();
  PressHere(rt::KeyEnter);
  EXPECT_EQ(response_, kit::RespCompleted);
  EXPECT_EQ(Trimmed(Record(ColDesc)), "Hand saw");
}

TEST_F(RowEditTest, AHiddenColumnKeepsAValueLongerThanItsPicture) {
  auto closing = Closing();
  rows_.Get(1);
  // Three characters against the picture @s2 of a zero-width column: a value passed through the
  // picture on its way to the record and back would come out as HX.
  rows_.What(ColCode).SetText("HX1");
  rows_.Put();
  Open(1, "40L~SKU~@s8@60L~Description~@s20@0L~Code~@s2@30R~Qty~@n5@");
  StartEdit();
  PressHere(rt::KeyTab);
  TypeHere("Mallet");
  PressHere(rt::KeyEnter);
  EXPECT_EQ(response_, kit::RespCompleted);
  EXPECT_EQ(Row(1, ColDesc), "Mallet");
  EXPECT_EQ(Row(1, ColCode), "HX1");
}

// Tab moves the description into the row buffer only. Record and stored row change in the save
// branch of FinishEdit, which Escape must not reach, so both still read Hammer and 10.
TEST_F(RowEditTest, EscapeLeavesRecordAndStoredRowAsTheyWereEvenAfterColumnsWereLeft) {
  auto closing = Closing();
  Open();
  StartEdit();
  PressHere(rt::KeyTab);
  TypeHere("Mallet");
  PressHere(rt::KeyTab);  // the description went into the row buffer
  TypeHere("99");
  PressHere(rt::KeyEscape);
  EXPECT_EQ(response_, kit::RespCancelled);
  EXPECT_EQ(editor_.saves, 0);
  EXPECT_EQ(Trimmed(Record(ColDesc)), "Hammer");
  EXPECT_EQ(Record(ColQty).Text(), "10");
  EXPECT_EQ(Row(1, ColDesc), "Hammer");
  EXPECT_EQ(Row(1, ColQty), "10");
}

TEST_F(RowEditTest, ARequiredColumnLeftBlankKeepsTheRowInEditWithTheEditorOnIt) {
  kit::EntryCellEditor desc;
  desc.REQ = 1;
  auto closing = Closing();  // after the editor: the row edit uses it until the window closes
  Open();
  // This has to follow Open, which binds editor_ to its queue; an unbound editor refuses column
  // editors. The last argument, 0, leaves desc with the test, which is why its FEQ can still be
  // read after the edit.
  editor_.AddColumnEditor(&desc, ColDesc, 0);
  StartEdit();
  PressHere(rt::KeyTab);
  TypeHere("");
  // Tab and Enter are both tried on the blank value, and neither may get past the required column.
  PressHere(rt::KeyTab);
  PressHere(rt::KeyEnter);
  EXPECT_TRUE(Editing());
  EXPECT_EQ(EditorColumn(), ColDesc);
  EXPECT_EQ(Focused(), desc.FEQ);
  EXPECT_EQ(editor_.saves, 0);
  EXPECT_EQ(Trimmed(Record(ColDesc)), "Hammer");

  TypeHere("Claw hammer");
  PressHere(rt::KeyEnter);
  EXPECT_EQ(response_, kit::RespCompleted);
  EXPECT_EQ(Row(1, ColDesc), "Claw hammer");
  EXPECT_EQ(desc.FEQ, 0) << "its control lasted one row edit";
}

// Refuses descriptions with a question mark in them.
class PickyEditor : public kit::EntryCellEditor {
 public:
  // The base call comes first so that the check looks at USEVAR after the value was accepted. A
  // value without a question mark keeps the base's own result, so whatever the base refuses stays
  // refused.
  uint8_t AcceptValue(uint8_t action) override {
    action = EntryCellEditor::AcceptValue(action);
    return USEVAR.Text().find('?') != std::string::npos ? static_cast<uint8_t>(kit::ActionCancel) : action;
  }
};

// The bad text is already left behind when Enter is pressed on the quantity. FinishEdit calls
// AcceptAllColumns before it saves; that asks the description's editor after all, and its refusal
// returns 0, ends the attempt and brings the editor back to the description.
TEST_F(RowEditTest, AnEditorThatRefusesItsValueStopsCompletionFromAnotherColumn) {
  PickyEditor desc;
  auto closing = Closing();  // after the editor: the row edit uses it until the window closes
  Open();
  editor_.AddColumnEditor(&desc, ColDesc, 0);
  StartEdit();
  ClickCell(1, ColDesc);
  TypeHere("Hammer?");
  ClickCell(1, ColQty);  // the click takes the text without asking the editor
  EXPECT_EQ(EditorColumn(), ColQty);
  PressHere(rt::KeyEnter);
  EXPECT_TRUE(Editing());
  EXPECT_EQ(EditorColumn(), ColDesc);
  EXPECT_EQ(editor_.saves, 0);
  EXPECT_EQ(Row(1, ColDesc), "Hammer");
}

TEST_F(RowEditTest, TextThatDoesNotFitTheColumnKeepsTheRowInEditAndLosesNothing) {
  auto closing = Closing();
  Open();
  StartEdit();
  ClickCell(1, ColQty);
  TypeHere("1x");
  // Counted after the typing, so that only a beep caused by Enter can raise the number.
  const int beeps = screen_->Beeps();
  PressHere(rt::KeyEnter);
  EXPECT_TRUE(Editing());
  EXPECT_EQ(EditorColumn(), ColQty);
  EXPECT_EQ(Shown(ColQty), "1x") << "what was typed is still there to correct";
  EXPECT_GT(screen_->Beeps(), beeps);
  // The current column is refused before FinishEdit is called at all, unlike a refusal by another
  // column, which FinishEdit finds for itself.
  EXPECT_THAT(editor_.finishes, IsEmpty());
  // Leaving by Tab or by a finishing focus loss is refused the same way.
  PressHere(rt::KeyTab);
  EXPECT_EQ(EditorColumn(), ColQty);
  TypeHere("12");
  PressHere(rt::KeyEnter);
  EXPECT_EQ(response_, kit::RespCompleted);
  EXPECT_EQ(Row(1, ColQty), "12");
}

TEST_F(RowEditTest, AClickOnAnotherCellOfTheRowMovesTheEditorWithoutFinishingTheRow) {
  auto closing = Closing();
  Open();
  StartEdit();
  TypeHere("A-101");
  ClickCell(1, ColQty);
  EXPECT_EQ(EditorColumn(), ColQty);
  EXPECT_EQ(Focused(), PlacedOver(ColQty));
  ClickCell(1, ColCode);  // zero width: the nearest editable column to its left
  EXPECT_EQ(EditorColumn(), ColDesc);
  ClickCell(2, ColSku);   // another row: the editor stays on this one
  EXPECT_EQ(EditorColumn(), ColSku);
  EXPECT_TRUE(Editing());
  // None of the three clicks counts as leaving the row, not even the one on row 2, of which only
  // the column is used.
  EXPECT_THAT(editor_.finishes, IsEmpty());
  PressHere(rt::KeyEnter);
  EXPECT_EQ(Row(1, ColSku), "A-101") << "the text typed before the clicks";
}

TEST_F(RowEditTest, AClickOnAnotherControlFinishesTheRowAndThenReachesThatControl) {
  auto closing = Closing();
  Open();
  StartEdit();
  TypeHere("A-102");
  // Take empties the log, so what is read after the click was caused by the click alone.
  outer_.Take();
  Click(kOther);
  EXPECT_EQ(response_, kit::RespCompleted);
  EXPECT_EQ(Row(1, ColSku), "A-102");
  EXPECT_THAT(outer_.Take(), ElementsAre("Accepted 3")) << "tabbing onto the button stayed inside the edit";
  // The result is set inside the window's call and read by the test, hence the atomic; -1 stands
  // for no result yet.
  std::atomic<int> again{-1};
  Call(window_, [&] { again = editor_.Shutdown(); });
  EXPECT_EQ(again, kit::SevNotify);
  EXPECT_THAT(outer_.Take(), IsEmpty()) << "a second Shutdown posts nothing again";

  // The same editor object is used for a second row after its shutdown, so EditRow must set
  // everything up afresh.
  StartEdit();
  outer_.Take();
  Click(kFind);
  EXPECT_FALSE(Editing());
  EXPECT_THAT(outer_.Take(), ElementsAre("Selected 2"));
  EXPECT_EQ(Focused(), kFind);
}

// The click asks, and Cancel sets AGAIN, so the row stays open. The click must be forgotten with
// it: if it were kept, completing the row later would post it to the outer loop, which has to log
// nothing.
TEST_F(RowEditTest, AClickWhoseConfirmationWasCancelledIsNotActedOnLater) {
  auto closing = Closing();
  Open();
  focus_ = 3;  // ask
  editor_.answer = kit::ButtonCancel;
  StartEdit();
  outer_.Take();
  Click(kOther);
  EXPECT_TRUE(Editing());
  EXPECT_EQ(editor_.asks, 1);
  // The scripted answer is still Cancel. Enter completes the row because its flags are 0, which
  // saves without asking.
  PressHere(rt::KeyEnter);
  EXPECT_EQ(response_, kit::RespCompleted);
  EXPECT_THAT(outer_.Take(), IsEmpty());
}

TEST_F(RowEditTest, ClosingTheWindowFinishesTheRowByTheFocusLossFlagsAndStillCloses) {
  auto closing = Closing();
  Open();
  StartEdit();
  PressHere(rt::KeyTab);
  TypeHere("Sledge");
  ASSERT_TRUE(screen_->CloseWindow(window_));
  Settle();
  EXPECT_EQ(response_, kit::RespCompleted);
  // Exactly one finish: closing the window must not run FinishEdit again once the row is saved.
  EXPECT_THAT(editor_.finishes, ElementsAre(kit::FinishSave));
  EXPECT_EQ(Row(1, ColDesc), "Sledge");
  EXPECT_FALSE(rt::IsOpen(window_));
}

TEST_F(RowEditTest, AResizeEndsTheEditAndReachesTheWindowAfterwards) {
  auto closing = Closing();
  Open();
  // Discarding makes the outcome visible: the edit ends with RespCancelled and A-100 stays, yet
  // the resize still has to reach the outer loop.
  focus_ = 2;  // discard
  StartEdit();
  TypeHere("A-199");
  outer_.Take();
  ASSERT_TRUE(screen_->Resize(window_, 300, 160));
  Settle();
  EXPECT_EQ(response_, kit::RespCancelled);
  EXPECT_EQ(Row(1, ColSku), "A-100");
  EXPECT_THAT(outer_.Take(), ElementsAre("Sized"));
  EXPECT_TRUE(rt::IsOpen(window_));
}

TEST_F(RowEditTest, ARowWithNoEditableColumnRunsWithoutAnEditorUntilTheFocusLeaves) {
  auto closing = Closing();
  Open();
  // A null editor makes a column not editable. With every column excluded, a search for the next
  // editable one has nothing to find and must stop instead of going round for ever.
  for (int f = ColSku; f <= ColQty; ++f) editor_.AddColumnEditor(nullptr, f, 0);
  StartEdit();
  ASSERT_TRUE(Editing()) << "the column search came to an end";
  EXPECT_EQ(EditorColumn(), 0);
  for (int c = ColSku; c <= ColQty; ++c) {
    // Prop returns text, so the colour is compared in decimal: 0x80000011 has to read 2147483665.
    EXPECT_EQ(Prop(kList, rt::PropColumnTextColor, c), std::to_string(0x80000011L)) << c;
  }
  ClickCell(1, ColDesc);
  EXPECT_EQ(EditorColumn(), 0);
  outer_.Take();
  Click(kOther);
  EXPECT_FALSE(Editing());
  EXPECT_THAT(outer_.Take(), ElementsAre("Accepted 3"));
}

// Counts its own destruction.
class CountedEditor : public kit::EntryCellEditor {
 public:
  explicit CountedEditor(int& gone) : gone_(gone) {}
  ~CountedEditor() override { ++gone_; }

 private:
  // A reference, so the counter must outlive the editor; declare it first.
  int& gone_;
};

TEST_F(RowEditTest, AnEditorWithoutItsQueueFieldsOrListRefusesToEditAndLeaksNothing) {
  auto closing = Closing();
  Open();
  // The number of controls before any attempt; each refused edit must bring the window back to it.
  const size_t controls = screen_->Controls(window_).size();
  using Unbind = void (*)(kit::InPlaceEditor&);
  const Unbind unbinds[] = {
      [](kit::InPlaceEditor& e) { e.EQ = nullptr; },
      [](kit::InPlaceEditor& e) { e.FIELDS = nullptr; },
      [](kit::InPlaceEditor& e) { e.LISTCONTROL = 0; },
  };
  for (Unbind unbind : unbinds) {
    // A new editor each time round, so that DEAD and the missing binding belong to this attempt
    // only.
    RowEditor lone(rows_);
    Bind(lone);
    unbind(lone);
    std::atomic<int> response{-1};
    Call(window_, [&] { response = lone.EditRow(kit::ReqChange); });
    EXPECT_EQ(response, kit::RespCancelled);
    EXPECT_EQ(lone.DEAD, 1) << "set up and shut down all the same";
    EXPECT_EQ(screen_->Controls(window_).size(), controls);
  }

  // Never bound, so it has no queue to keep an editor in. One passed with 1 must be freed at once,
  // or nobody would; one passed with 0 still belongs to the caller and must be left alone.
  RowEditor unbound(rows_);
  int gone = 0;
  EXPECT_EQ(unbound.AddColumnEditor(new CountedEditor(gone), ColQty, 1), kit::SevProgram);
  EXPECT_EQ(gone, 1) << "handed over to be freed, and nobody to keep it";
  CountedEditor kept(gone);
  EXPECT_EQ(unbound.AddColumnEditor(&kept, ColQty, 0), kit::SevProgram);
  EXPECT_EQ(gone, 1);
}

TEST(ColumnEditorQueueTest, FreeingReleasesOnlyTheEditorsTheQueueOwns) {
  int gone = 0;
  {
    CountedEditor borrowed(gone);
    kit::ColumnEditorQueue q;
    // The second value says whether the queue owns the editor. Of the three entries only this one
    // may be freed; the borrowed and the null one are just dropped.
    q.push_back({1, 1, new CountedEditor(gone), 1});
    q.push_back({2, 0, &borrowed, 2});
    q.push_back({3, 0, nullptr, 3});
    kit::FreeColumnEditors(q);
    EXPECT_EQ(gone, 1);
    EXPECT_TRUE(q.empty());
    // Freeing again finds an empty queue, so the count stays at 1 and nothing is deleted twice.
    kit::FreeColumnEditors(q);
    EXPECT_EQ(gone, 1);
  }
  // The second destruction is that of the borrowed editor at the end of its own block.
  EXPECT_EQ(gone, 2);
}

}  // namespace
}  // namespace inplace_test
