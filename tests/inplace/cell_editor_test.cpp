// Cell editors over the quantity column of the stock list.
#include "inplace/cell_editor.h"

#include <atomic>

#include "inplace/stock_list_fixture.h"

namespace inplace_test {
namespace {

// Exercises one entry editor on its own, with no in-place editor around it. OpenWithEditor opens
// the window and sets the editor up on row 1. The accept loop then passes the events of the
// editor's control to HandleEvent and stores each answer in lastAction_ and answers_. Tests press
// keys or type from outside, or run editor methods on the window's thread through Call, then
// compare the answers, the control on screen and the row buffer. The two counters are atomic
// because the loop and the test run on different threads.
class CellEditorTest : public StockListTest {
 protected:
  // Opens the list with an entry editor set up over column `column` of
  // row 1; the window's loop hands every event of the editor's control to
  // the editor and keeps its answer.
  void OpenWithEditor(int column = ColQty) {
    window_ = Run(
        Def(),
        [this] {
          // FEQ is 0 once the editor has been shut down, so without the first check an event whose
          // Field() is 0 would go to an editor that has no control.
          if (editor_.FEQ != 0 && rt::Field() == editor_.FEQ) {
            lastAction_ = editor_.HandleEvent(rt::CurrentEvent());
            ++answers_;
          }
          return 0;
        },
        [this, column] {
          // The row has to be in the queue buffer first: What(column) refers to a field of that
          // buffer, and the editor binds to it and shows its contents.
          rows_.Get(1);
          editor_.Setup(column, kList, rows_.What(column));
          rt::SetProp(kList, rt::PropColumnEditControl, editor_.FEQ, column);
          rt::Select(editor_.FEQ);
        });
    ASSERT_NE(window_, 0);
    ASSERT_NE(editor_.FEQ, 0);
  }

  kit::EntryCellEditor editor_;
  std::atomic<int> lastAction_{-1};
  // Counts calls, so that an ActionNone answer can be told from the editor not having been asked.
  std::atomic<int> answers_{0};
};

TEST_F(CellEditorTest, SetupMakesAnEntryBoundToTheRowFieldWithTheColumnsPictureAndKeys) {
  auto closing = Closing();
  OpenWithEditor();
  const int feq = editor_.FEQ;
  EXPECT_EQ(editor_.FIELDNO, ColQty);
  EXPECT_EQ(editor_.LISTBOXFEQ, kList);
  // Comparing addresses shows that USEVAR refers to the queue buffer itself, so an accepted value
  // lands in the row without a further copy.
  EXPECT_EQ(editor_.USEVAR.Data(), rows_.What(ColQty).Data()) << "a binding, not a copy";
  EXPECT_EQ(Prop(feq, rt::PropType), std::to_string(rt::CreateEntry));
  EXPECT_EQ(Prop(feq, rt::PropText), "@n5");
  EXPECT_EQ(Prop(feq, rt::PropUse), "10");
  const int keys[] = {rt::KeyTab, rt::KeyShiftTab, rt::KeyEnter, rt::KeyEscape, rt::KeyDown, rt::KeyUp};
  for (int slot = 1; slot <= 6; ++slot) {
    EXPECT_EQ(Prop(feq, rt::PropAlert, slot), std::to_string(keys[slot - 1])) << "slot " << slot;
  }
  // Six slots are taken, which leaves the seventh free for the extra key in the next test.
  EXPECT_EQ(Prop(feq, rt::PropAlert, 7), "");
}

TEST_F(CellEditorTest, SteeringKeysBecomeActionCodesAndEverythingElseNothing) {
  auto closing = Closing();
  OpenWithEditor();
  // F1 has to be alerted as well, so that it reaches HandleEvent as an alerted key and the editor,
  // not the window, decides that it means nothing.
  Call(window_, [this] { rt::SetProp(editor_.FEQ, rt::PropAlert, rt::KeyF1, 7); });
  struct Case {
    int key;
    int action;
  };
  // Up and Down answer although row 1 is the first row: moving is the
  // in-place editor's decision.
  const Case cases[] = {{rt::KeyTab, kit::ActionNextColumn},   {rt::KeyShiftTab, kit::ActionPreviousColumn},
                        {rt::KeyEnter, kit::ActionComplete},   {rt::KeyEscape, kit::ActionCancel},
                        {rt::KeyDown, kit::ActionNextRow},     {rt::KeyUp, kit::ActionPreviousRow},
                        {rt::KeyF1, kit::ActionNone}};
  for (const Case& c : cases) {
    int before = answers_;
    // Clears the previous key's answer, so that a key that goes unanswered cannot pass on an old
    // value.
    lastAction_ = -1;
    Press(c.key, editor_.FEQ);
    EXPECT_EQ(answers_, before + 1) << "key " << c.key;
    EXPECT_EQ(lastAction_, c.action) << "key " << c.key;
  }
  // An event other than an alerted key (the entry getting the focus).
  int before = answers_;
  // The editor already has the focus, so it has to go elsewhere first for the second Select to be
  // a real change.
  Call(window_, [this] { rt::Select(kOther); rt::Select(editor_.FEQ); });
  EXPECT_GT(answers_, before);
  EXPECT_EQ(lastAction_, kit::ActionNone);
}

TEST_F(CellEditorTest, AcceptValuePutsWhatTheEntryShowsIntoTheRowAndPassesAnyActionThrough) {
  auto closing = Closing();
  OpenWithEditor();
  for (int action = 0; action <= 6; ++action) {
    // The number differs in each round (action 3 types 43), so a value left by the round before
    // cannot satisfy the check.
    Type(editor_.FEQ, std::to_string(40 + action));
    std::atomic<int> answer{-1};
    Call(window_, [&] { answer = editor_.AcceptValue(static_cast<uint8_t>(action)); });
    EXPECT_EQ(answer, action);
    EXPECT_EQ(rows_.What(ColQty).Text(), std::to_string(40 + action));
  }
}

TEST_F(CellEditorTest, ContentsThatDoNotFitThePictureStayOnScreenAndKeepTheRowFieldAsItWas) {
  auto closing = Closing();
  OpenWithEditor();
  Type(editor_.FEQ, "12x!");
  int beeps = screen_->Beeps();
  std::atomic<int> answer{-1};
  // ActionComplete goes in and ActionNone comes out: a caller that acts on the returned code stays
  // in the row.
  Call(window_, [&] { answer = editor_.AcceptValue(kit::ActionComplete); });
  EXPECT_EQ(answer, kit::ActionNone) << "the row must not be completed with the old value";
  EXPECT_EQ(rows_.What(ColQty).Text(), "10");
  EXPECT_EQ(screen_->Control(window_, editor_.FEQ)->text, "12x!") << "what was typed is not lost";
  EXPECT_EQ(screen_->Beeps(), beeps + 1);
}

TEST_F(CellEditorTest, ReadOnlyStateStopsTyping) {
  auto closing = Closing();
  OpenWithEditor(ColDesc);
  Call(window_, [this] { editor_.SetReadOnlyState(1); });
  EXPECT_EQ(editor_.READONLY, 1);
  EXPECT_EQ(Prop(editor_.FEQ, rt::PropReadOnly), "1");
  // Calls the screen directly because Type asserts success, and here the refusal is the expected
  // result.
  EXPECT_FALSE(screen_->TypeText(window_, editor_.FEQ, "Mallet"));
  Call(window_, [this] { editor_.SetReadOnlyState(0); });
  Type(editor_.FEQ, "Mallet");
  Call(window_, [this] { editor_.AcceptValue(kit::ActionComplete); });
  EXPECT_EQ(Trimmed(rows_.What(ColDesc)), "Mallet");
}

TEST_F(CellEditorTest, ShutdownDestroysTheControlOnceAndAnEditorNeverSetUpDestroysNothing) {
  auto closing = Closing();
  OpenWithEditor();
  const int feq = editor_.FEQ;
  const size_t controls = screen_->Controls(window_).size();
  // Has had no Setup, so its Shutdown must leave the other editor's control alone.
  kit::EntryCellEditor never;
  Call(window_, [&] { never.Shutdown(); });
  EXPECT_EQ(screen_->Controls(window_).size(), controls);

  Call(window_, [this] { editor_.Shutdown(); });
  EXPECT_FALSE(screen_->Control(window_, feq).has_value());
  EXPECT_EQ(editor_.FEQ, 0);
  EXPECT_TRUE(editor_.USEVAR.IsNull());
  EXPECT_EQ(Prop(kList, rt::PropColumnEditControl, ColQty), "") << "nothing stays placed over the column";
  // The second Shutdown finds FEQ at 0; the count below is one less than at the start, not two.
  Call(window_, [this] { editor_.Shutdown(); });
  EXPECT_EQ(screen_->Controls(window_).size(), controls - 1);
}

TEST_F(CellEditorTest, ASecondSetupReplacesTheControlInsteadOfLeavingOneBehind) {
  auto closing = Closing();
  OpenWithEditor();
  const size_t controls = screen_->Controls(window_).size();
  // No Shutdown in between: an unchanged control count means Setup removed the old control before
  // or after making the new one.
  Call(window_, [this] { editor_.Setup(ColDesc, kList, rows_.What(ColDesc)); });
  EXPECT_EQ(screen_->Controls(window_).size(), controls);
  EXPECT_EQ(Prop(editor_.FEQ, rt::PropText), "@s20");
  // DESC is 20 characters wide, so the bound value is "Hammer" followed by 14 blanks.
  EXPECT_EQ(Prop(editor_.FEQ, rt::PropUse), "Hammer              ");
}

}  // namespace
}  // namespace inplace_test
