// The quantity column's editors over a list of the inventory's rows: the
// demonstration message, the "M" mark, and the guarded editor keeping
// "&Edit Quantity" disabled until the row's edit is over.
#include "app/quantity_editor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "app/list_window.h"
#include "dictionary/pidetail.h"
#include "runtime/data/queue.h"
#include "runtime/storage/file.h"
#include "runtime/ui/ui_test_support.h"

namespace app {
namespace {

class QuantityEditorTest : public rt_ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    rows_.What(kRowSku).SetText("S-001");
    rows_.What(kRowNewOnHand).SetText("12");
    rows_.What(kRowScanned).SetText("");
    rows_.Add();
  }

  // A list of the inventory's format and the button the guarded editor
  // disables; the quantity editor is set up over row 1 as a row edit
  // would, with the record buffer holding the row's saved quantity.
  void Open(bool guarded) {
    if (guarded) {
      editor_ = std::make_unique<GuardedQuantityEditor>(rows_);
    } else {
      editor_ = std::make_unique<QuantityEditor>(rows_);
    }
    rt::WindowDef w = rt::WindowDef::Window(kListCaption, {0, 0, 349, 235});
    w.Add(rt::ControlDef::List(kBrowseList, "?BROWSE:1", {8, 20, 332, 170}, kListFormat)).Rows(&rows_);
    w.Add(rt::ControlDef::Button(kChangeButton, "?CHANGE:2", "&Edit Quantity", {249, 208, 47, 14}));
    window_ = Run(
        w,
        [this] {
          if (editor_->FEQ != 0 && rt::Field() == editor_->FEQ && rt::CurrentEvent() == rt::EventAlertKey) {
            action_ = editor_->HandleEvent(rt::CurrentEvent());
          }
          return 0;
        },
        [this] {
          PIDetail().Instance().Field(PID::NEWONHAND).SetText("12");
          rows_.Get(1);
          editor_->Setup(kQuantityColumn, kBrowseList, rows_.What(kRowNewOnHand));
          rt::SetProp(kBrowseList, rt::PropColumnEditControl, editor_->FEQ, kQuantityColumn);
          rt::SetProp(editor_->FEQ, rt::PropAlert, rt::KeyF1, 7);  // a key that is no action
          rt::Select(editor_->FEQ);
        });
    ASSERT_NE(window_, 0);
  }
  void TearDown() override {
    CloseAll();
    UiTest::TearDown();
  }

  // Presses key in the cell; answers the caption of the message box it
  // brought up ("" none), answering the box.
  std::string PressInCell(int key) {
    action_ = -1;
    EXPECT_TRUE(screen_->PressKey(window_, key, editor_->FEQ)) << screen_->LastRefusal();
    Settle();
    auto box = screen_->Message();
    if (!box) return "";
    EXPECT_EQ(box->text, kQuantityMessage);
    EXPECT_EQ(box->icon, rt::IconAsterisk);
    EXPECT_EQ(box->buttons.size(), 1u);
    screen_->AnswerMessage(rt::ButtonOk);
    Settle();
    return box->caption;
  }
  std::string Scanned() {
    rt::AnyRef f = rt::WhatField(rows_.Buffer(), rows_.Layout(), kRowScanned);
    return f.Text() == " " ? "" : f.Text();
  }
  bool ChangeDisabled() { return !screen_->Control(window_, kChangeButton)->enabled; }

  rt::Queue rows_{ListRowLayout()};
  std::unique_ptr<QuantityEditor> editor_;
  std::atomic<int> action_{-1};
  int window_ = 0;
};

// The cell never marks the row itself: the "M" comes with the row's save
// (the list tests), so nothing looks saved before it is.
TEST_F(QuantityEditorTest, LeavingTheCellShowsTheMessageAndLeavesTheMarkToTheSave) {
  struct Case {
    const char* typed;
    int key;
    const char* caption;  // "" no message
    int action;
  };
  const Case cases[] = {
      {"15", rt::KeyEnter, kQuantityCaption, kit::ActionComplete},
      {"12.00", rt::KeyEnter, kQuantityCaption, kit::ActionComplete},  // the same quantity
      {"15", rt::KeyTab, kQuantityCaption, kit::ActionNextColumn},
      {"15", rt::KeyShiftTab, kQuantityCaption, kit::ActionPreviousColumn},
      {"0", rt::KeyDown, kQuantityCaption, kit::ActionNextRow},
      {"15", rt::KeyEscape, "", kit::ActionCancel},
      {"15", rt::KeyF1, "", kit::ActionNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " key " + std::to_string(c.key));
    rows_.What(kRowScanned).SetText("");
    Open(false);
    ASSERT_TRUE(screen_->TypeText(window_, editor_->FEQ, c.typed)) << screen_->LastRefusal();
    Settle();
    EXPECT_EQ(PressInCell(c.key), c.caption);
    EXPECT_EQ(action_, c.action);
    EXPECT_EQ(Scanned(), "");
    EXPECT_EQ(screen_->MessagesShown(), *c.caption ? 1 : 0) << "one message, never two";
    CloseAll();
    screen_ = rt::HeadlessPresenter::Install();
  }
}

TEST_F(QuantityEditorTest, GuardedEditorDisablesEditQuantityUntilTheRowEditEnds) {
  struct Case {
    int key;
    bool message;
  };
  for (const Case& c : {Case{rt::KeyEscape, false}, Case{rt::KeyTab, true}, Case{rt::KeyEnter, true}}) {
    SCOPED_TRACE("key " + std::to_string(c.key));
    Open(true);
    EXPECT_TRUE(ChangeDisabled()) << "disabled as the row edit starts";
    PressInCell(rt::KeyF1);
    EXPECT_TRUE(ChangeDisabled()) << "a key without an action leaves it disabled";
    EXPECT_EQ(PressInCell(c.key) == kQuantityCaption, c.message);
    EXPECT_TRUE(ChangeDisabled()) << "the row may stay in edit after any action";
    Call(window_, [this] { editor_->Shutdown(); });
    EXPECT_FALSE(ChangeDisabled()) << "back once the row's edit is over";
    CloseAll();
    screen_ = rt::HeadlessPresenter::Install();
  }
}

TEST_F(QuantityEditorTest, StandardEditorLeavesEditQuantityAlone) {
  Open(false);
  EXPECT_FALSE(ChangeDisabled());
  PressInCell(rt::KeyEnter);
  EXPECT_FALSE(ChangeDisabled());
}

}  // namespace
}  // namespace app
