// In-place edits of the stock list.  RowEditor stands in for the owner's
// part of finishing a row: it asks (with a scripted answer), saves by
// copying the row into the record and back into the list's queue, or
// throws the row away, and logs the finishing mode of every FinishEdit.
// The outer accept loop of the window logs the events that reach it, so a
// test can see what an edit re-posted.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "inplace/column_editor_queue.h"
#include "inplace/in_place_editor.h"
#include "inplace/stock_list_fixture.h"
#include "kit/severity.h"

namespace inplace_test {

using rt_ui_test::Describe;

class RowEditor : public kit::InPlaceEditor {
 public:
  explicit RowEditor(rt::Queue& rows) : rows_(rows) {}

  int answer = kit::ButtonYes;  // the user's answer when asked
  std::vector<int> finishes;    // the how of every FinishEdit
  int asks = 0;
  int saves = 0;

  void FinishEdit(uint8_t how) override {
    finishes.push_back(how);
    if ((how == kit::FinishAsk || how == kit::FinishSave) && AcceptAllColumns() == 0) return;
    AGAIN = 0;
    DetachColumnEditor();
    int c = how;
    if (how == kit::FinishAsk) {
      ++asks;
      c = answer;
    }
    RESPONSE = kit::RespCancelled;
    if (c == kit::ButtonCancel) {
      AGAIN = 1;
    } else if (c == kit::FinishSave) {
      FIELDS->SetLeftFromRight();  // the row into the record
      rows_.Put();                 // and into the list
      RESPONSE = kit::RespCompleted;
      ++saves;
    }
    InPlaceEditor::FinishEdit(kit::FinishDiscard);
  }

 private:
  rt::Queue& rows_;
};

class RowEditTest : public StockListTest {
 protected:
  void TearDown() override {
    CloseAll();
    kit::FreeColumnEditors(eq_);
    StockListTest::TearDown();
  }

  // Opens the list on `row`; the outer loop logs the events of the
  // controls beside the list, and resizes.
  int Open(long row = 1, const std::string& format = kFormat) {
    window_ = Run(
        Def(format),
        [this] {
          if (rt::Field() == kOther || rt::Field() == kFind || rt::CurrentEvent() == rt::EventSized) {
            outer_.Add(Describe());
          }
          return 0;
        },
        [row] { rt::Select(kList, row); });
    Bind(editor_);
    return window_;
  }

  void Bind(kit::InPlaceEditor& e) {
    e.EQ = &eq_;
    e.FIELDS = &fields_;
    e.LISTCONTROL = kList;
    e.ENTER = &enter_;
    e.TAB = &tab_;
    e.ARROW = &arrow_;
    e.FOCUSLOSS = &focus_;
    e.VCRREQUEST = &nav_;
  }

  // As an owner starts a change: the highlighted row into the queue buffer
  // and from there into the record, then the edit.  Returns once the edit
  // waits for the user.
  void StartEdit(uint8_t request = kit::ReqChange) {
    response_ = -1;
    Call(window_, [this, request] {
      rows_.Get(rt::Choice(kList));
      fields_.SetLeftFromRight();
      response_ = editor_.EditRow(request);
    });
  }
  bool Editing() const { return response_ == -1; }

  // The control placed over a column; 0 none.
  int PlacedOver(int column) { return std::atoi(Prop(kList, rt::PropColumnEditControl, column).c_str()); }
  // The column the editor sits over; 0 none.
  int EditorColumn() {
    for (int c = ColSku; c <= ColQty; ++c) {
      if (PlacedOver(c) != 0) return c;
    }
    return 0;
  }
  // What the editor over a column shows, without the picture's padding.
  std::string Shown(int column) {
    auto c = screen_->Control(window_, PlacedOver(column));
    if (!c) return "<no editor>";
    const size_t b = c->text.find_first_not_of(' ');
    return b == std::string::npos ? "" : c->text.substr(b, c->text.find_last_not_of(' ') + 1 - b);
  }
  void TypeHere(const std::string& text) { Type(PlacedOver(EditorColumn()), text); }
  void PressHere(int key) { Press(key, PlacedOver(EditorColumn())); }
  void ClickCell(int row, int column) {
    ASSERT_TRUE(screen_->ClickCell(window_, kList, row, column)) << screen_->LastRefusal();
    Settle();
  }
  void Click(int control) {
    ASSERT_TRUE(screen_->Click(window_, control)) << screen_->LastRefusal();
    Settle();
  }

  kit::ColumnEditorQueue eq_;
  uint8_t enter_ = 0, tab_ = 0, arrow_ = 0, focus_ = 0;
  int32_t nav_ = 0;
  RowEditor editor_{rows_};
  std::atomic<int> response_{-1};
  rt_ui_test::Log outer_;
};

}  // namespace inplace_test
