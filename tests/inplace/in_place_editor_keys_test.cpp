// Moving through a row and finishing it by keys: which column the editor
// goes to, and which finishing mode each key's action flags choose.
#include <gmock/gmock.h>

#include <optional>

#include "inplace/row_edit_fixture.h"

namespace inplace_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives whole row edits by keys and checks where the editor goes and which mode reaches
// FinishEdit. StartEdit runs EditRow on the window's thread, and response_ stays -1 until the edit
// returns. PressHere sends each key to the control over the current column. The flags are bytes
// bound by pointer: their low two bits pick save (1), discard (2) or ask (3), 8 asks for another
// row and 16 keeps the column. A requested row change arrives in nav_, and carrying it out is left
// to the test.
constexpr int kAsk = kit::FinishAsk;
constexpr int kSave = kit::FinishSave;
constexpr int kDiscard = kit::FinishDiscard;

TEST_F(RowEditTest, TheEditorSitsOverTheFirstEditableColumnWhileColumnsWithoutOneShowGrey) {
  auto closing = Closing();
  Open();
  // A null editor marks the column as not editable, so the edit starts in the description.
  editor_.AddColumnEditor(nullptr, ColSku, 0);
  const size_t controls = screen_->Controls(window_).size();
  // Two alerts of the list's owner: the edit clears slot 5 and puts it back at the end, while slot
  // 252 keeps its key throughout.
  Call(window_, [] {
    rt::SetProp(kList, rt::PropAlert, static_cast<long>(rt::KeyMouseLeft), 5);
    rt::SetProp(kList, rt::PropAlert, static_cast<long>(rt::KeyDoubleClick), 252);
  });
  StartEdit();
  ASSERT_TRUE(Editing());
  EXPECT_EQ(EditorColumn(), ColDesc);
  EXPECT_EQ(Focused(), PlacedOver(ColDesc));
  EXPECT_EQ(Shown(ColDesc), "Hammer");
  EXPECT_EQ(Prop(kList, rt::PropColumnTextColor, ColSku), std::to_string(0x80000011L));
  EXPECT_EQ(Prop(kList, rt::PropColumnTextColor, ColDesc), "-1");
  EXPECT_EQ(Prop(kList, rt::PropAlert, 5), "") << "clicks go to the editor, not the list";
  EXPECT_EQ(Prop(kList, rt::PropAlert, 252), "5") << "the owner's business";

  PressHere(rt::KeyEscape);
  EXPECT_EQ(response_, kit::RespCancelled);
  EXPECT_THAT(editor_.finishes, ElementsAre(kDiscard));
  EXPECT_EQ(EditorColumn(), 0);
  EXPECT_EQ(screen_->Controls(window_).size(), controls) << "the editors' controls are gone";
  EXPECT_EQ(Prop(kList, rt::PropColumnTextColor, ColSku), "-1");
  EXPECT_EQ(Prop(kList, rt::PropAlert, 5), std::to_string(rt::KeyMouseLeft));
  EXPECT_EQ(Prop(kList, rt::PropAlert, 252), std::to_string(rt::KeyDoubleClick));
  EXPECT_EQ(eq_.size(), 4u) << "one entry per column";
}

TEST_F(RowEditTest, TabSkipsTheZeroWidthColumnBothWaysAndShiftTabInColumnOneDoesNothing) {
  auto closing = Closing();
  Open();
  StartEdit();
  EXPECT_EQ(EditorColumn(), ColSku);
  PressHere(rt::KeyTab);
  EXPECT_EQ(EditorColumn(), ColDesc);
  // Goes from column 2 straight to 4, since the code column has no width.
  PressHere(rt::KeyTab);
  EXPECT_EQ(EditorColumn(), ColQty);
  EXPECT_EQ(Focused(), PlacedOver(ColQty));
  PressHere(rt::KeyShiftTab);
  EXPECT_EQ(EditorColumn(), ColDesc);
  PressHere(rt::KeyShiftTab);
  EXPECT_EQ(EditorColumn(), ColSku);
  PressHere(rt::KeyShiftTab);
  EXPECT_EQ(EditorColumn(), ColSku);
  EXPECT_TRUE(Editing());
  EXPECT_THAT(editor_.finishes, IsEmpty());
}

// The finishing mode chosen by a key's flags.  std::nullopt: no flags bound.
struct FlagCase {
  std::optional<uint8_t> flags;
  int mode;
};

TEST_F(RowEditTest, TabOutOfTheLastColumnAsksUnlessItsFlagsSaySaveOrDiscard) {
  auto closing = Closing();
  Open();
  // No throws the row away instead of keeping it in edit, so every case below ends and the next
  // can start.
  editor_.answer = kit::ButtonNo;
  // With 0 Tab asks, but with nothing bound it saves. In 7 the low two bits are 3, so it asks too.
  const FlagCase cases[] = {{std::nullopt, kSave}, {0, kAsk}, {1, kSave}, {2, kDiscard}, {3, kAsk}, {7, kAsk}};
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.flags ? std::to_string(*c.flags) : "none");
    tab_ = c.flags.value_or(0);
    editor_.TAB = c.flags ? &tab_ : nullptr;
    editor_.finishes.clear();
    StartEdit();
    // The first two Tabs go from SKU to description to quantity; the third has no column left and
    // finishes the row.
    PressHere(rt::KeyTab);
    PressHere(rt::KeyTab);
    EXPECT_THAT(editor_.finishes, IsEmpty()) << "columns are left before the row";
    PressHere(rt::KeyTab);
    EXPECT_THAT(editor_.finishes, ElementsAre(c.mode));
    EXPECT_FALSE(Editing());
  }
}

TEST_F(RowEditTest, EnterArrowsAndFocusLossSaveUnlessTheirFlagsSayDiscardOrAsk) {
  auto closing = Closing();
  // The middle one of three rows, so Up and Down both have a row they could move to.
  Open(2);
  editor_.answer = kit::ButtonNo;
  // Unlike Tab, these triggers save when their flags are 0.
  const FlagCase cases[] = {{std::nullopt, kSave}, {0, kSave}, {1, kSave}, {2, kDiscard}, {3, kAsk}, {7, kAsk}};
  struct Trigger {
    const char* name;
    // A pointer to member, so one loop can swap whichever binding the trigger reads.
    uint8_t* kit::InPlaceEditor::*binding;
    int key;  // 0: a click on the button beside the list
  };
  const Trigger triggers[] = {
      {"Enter", &kit::InPlaceEditor::ENTER, rt::KeyEnter},
      {"Down", &kit::InPlaceEditor::ARROW, rt::KeyDown},
      {"Up", &kit::InPlaceEditor::ARROW, rt::KeyUp},
      {"focus loss", &kit::InPlaceEditor::FOCUSLOSS, 0},
  };
  uint8_t flags = 0;
  for (const Trigger& t : triggers) {
    for (const FlagCase& c : cases) {
      SCOPED_TRACE(std::string(t.name) + " " + (c.flags ? std::to_string(*c.flags) : "none"));
      // Puts all bindings back first; otherwise the null or test-local pointer of the previous
      // trigger would still be in place.
      Bind(editor_);
      flags = c.flags.value_or(0);
      editor_.*t.binding = c.flags ? &flags : nullptr;
      editor_.finishes.clear();
      StartEdit();
      PressHere(rt::KeyTab);  // from the middle of the row
      if (t.key != 0) {
        PressHere(t.key);
      } else {
        Click(kOther);
      }
      EXPECT_THAT(editor_.finishes, ElementsAre(c.mode));
      EXPECT_FALSE(Editing());
      EXPECT_EQ(nav_, 0) << "no row change was asked for";
    }
  }
}

TEST_F(RowEditTest, ArrowFlagsMoveToTheNextRowInTheSameColumnAndTheEditorFollowsTheRow) {
  auto closing = Closing();
  Open(1);
  // The low two bits of 24 are 0, so the arrow also saves the row.
  arrow_ = kit::ActionFlagNextRow | kit::ActionFlagSameColumn;  // 24
  StartEdit();
  PressHere(rt::KeyTab);
  PressHere(rt::KeyTab);
  TypeHere("11");
  PressHere(rt::KeyDown);
  EXPECT_EQ(response_, kit::RespCompleted);
  EXPECT_EQ(nav_, kit::NavNext);
  EXPECT_EQ(editor_.COLUMN, ColQty);
  EXPECT_EQ(Row(1, ColQty), "11");

  // The owner moves on and edits the next row where the last one was left.
  nav_ = 0;
  // The edit only leaves its request in nav_; the test moves the highlight as the owner would, and
  // StartEdit then reads row 2.
  Call(window_, [] { rt::Select(kList, 2); });
  StartEdit();
  ASSERT_TRUE(Editing());
  EXPECT_EQ(EditorColumn(), ColQty);
  // The editors are kept from row 1, so the 20 shows that they now display the new row's value.
  EXPECT_EQ(Shown(ColQty), "20");
  TypeHere("25");
  // Takes effect in the running edit, because the editor reads the flags through its pointer when
  // the key arrives.
  arrow_ = kit::ActionFlagNextRow;  // 8: back to the first column
  PressHere(rt::KeyUp);
  // The same flag serves both arrows: the key decides between next and previous.
  EXPECT_EQ(nav_, kit::NavPrevious);
  EXPECT_EQ(editor_.COLUMN, 1);
  EXPECT_EQ(Row(2, ColQty), "25");
  EXPECT_EQ(Row(1, ColQty), "11");
  EXPECT_EQ(eq_.size(), 4u) << "the editors made for the first row serve the next";
}

TEST_F(RowEditTest, EnterAndTabAskForTheNextRowOnlyWhenTheRowWasFinished) {
  auto closing = Closing();
  Open();
  enter_ = kit::ActionFlagNextRow;
  StartEdit();
  PressHere(rt::KeyEnter);
  EXPECT_EQ(nav_, kit::NavNext);

  nav_ = 0;
  // The value is 9: without the 1 the low bits would be 0 and Tab would ask.
  tab_ = kit::ActionFlagNextRow | 1;  // save, then the next row
  StartEdit();
  for (int i = 0; i < 3; ++i) PressHere(rt::KeyTab);
  EXPECT_EQ(nav_, kit::NavNext);
  EXPECT_FALSE(Editing());

  // Asked, and the user cancels: the row stays, and so does the list.
  nav_ = 0;
  // The value is 11, whose low bits ask. Cancel makes RowEditor set AGAIN, so the edit goes on and
  // the row request is dropped.
  enter_ = kit::ActionFlagNextRow | 3;
  editor_.answer = kit::ButtonCancel;
  StartEdit();
  PressHere(rt::KeyTab);
  PressHere(rt::KeyEnter);
  EXPECT_TRUE(Editing());
  EXPECT_EQ(nav_, 0);
  EXPECT_EQ(EditorColumn(), ColSku) << "back to the first editable column";
  // Ends the edit that the cancelled question kept open.
  PressHere(rt::KeyEscape);
  EXPECT_FALSE(Editing());
}

}  // namespace
}  // namespace inplace_test
