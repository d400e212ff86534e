// The record work of update windows, against a file and relation object
// whose answers each test chooses and an error reporter whose message box
// answers from a list.

#include <deque>
#include <mutex>
#include <set>

#include "data/file_access.h"
#include "data/relation_links.h"
#include "errors/error_reporter.h"
#include "window/controller_fixture.h"
#include "window/toolbar_router.h"

namespace window_test {
namespace {

using window_test::PrintTo;

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using kit::Severity;

// Scripted answers, taken in turn; the default once they run out.
class Answers {
 public:
  // The lock is needed because the test pushes from its own thread while the controller's thread
  // takes answers.
  void Push(Severity s) {
    std::lock_guard<std::mutex> g(mu_);
    q_.push_back(s);
  }
  // An empty queue means success by default, so a test scripts just its refusals. After one
  // Push(SevAsk), the first call is refused and the second goes through.
  Severity Next(Severity def = kit::SevBenign) {
    std::lock_guard<std::mutex> g(mu_);
    if (q_.empty()) return def;
    Severity s = q_.front();
    q_.pop_front();
    return s;
  }

 private:
  std::mutex mu_;
  std::deque<Severity> q_;
};

// Stands in for the primary file or a further one. The overrides log the call and answer from the
// script without touching any storage, so the log shows the exact order of the controller's record
// work.
class FakeFile : public kit::FileAccess {
 public:
  explicit FakeFile(Log& log, std::string name = "") : log_(log), name_(std::move(name)) {}
  Answers add, autoNumber;
  // Atomic because tests switch it while the controller runs. It stays as set, even after an
  // update, so a test clears it when the form should close without questions.
  std::atomic<bool> changed{false};
  // Written on the controller's thread without a lock, so tests look at it after Finish. Empty
  // then means that no buffer was leaked.
  std::set<uint16_t> saved;  // ids handed out and not yet given back

  Severity AddRecord() override {
    log_.Add(name_ + "AddRecord");
    return add.Next();
  }
  Severity AssignAutoNumber() override {
    log_.Add(name_ + "AssignAutoNumber");
    return autoNumber.Next();
  }
  // The id is logged but does not affect the answer, which comes from the test's flag alone.
  bool SameAsSavedBuffer(uint16_t id) override {
    log_.Add(name_ + "SameAsSaved " + std::to_string(id));
    return !changed;
  }
  uint16_t SaveRecordBuffer() override {
    // Ids start at 1, because 0 stands for "no buffer saved" in RestoreRecordBuffer.
    uint16_t id = ++next_;
    saved.insert(id);
    log_.Add(name_ + "Save " + std::to_string(id));
    return id;
  }
  void RestoreRecordBuffer(uint16_t& id, bool restore) override {
    // Nothing is logged for an id of 0, so a second release of the same buffer leaves no trace in
    // the expected lines.
    if (id == 0) return;
    log_.Add(name_ + (restore ? "Restore " : "Release ") + std::to_string(id));
    saved.erase(id);
    // The caller's id is cleared through the reference, which is what makes a repeated release
    // harmless.
    id = 0;
  }
  Severity ClaimFile(int use) override {
    log_.Add(name_ + "Claim " + std::to_string(use));
    return kit::SevBenign;
  }

 private:
  Log& log_;
  std::string name_;  // prefixes its lines; the primary file has none
  uint16_t next_ = 0;
};

// The relation side of the fake. Bools are logged as 0 or 1, so "Delete 1" is a delete that may
// ask the user and "Delete 0" one that may not.
class FakeLinks : public kit::RelationLinks {
 public:
  explicit FakeLinks(Log& log) : log_(log) {}
  Answers update, remove, undo;
  Severity UpdateWithChildren(bool fromForm) override {
    log_.Add("Update " + std::to_string(fromForm));
    return update.Next();
  }
  Severity DeleteWithChildren(bool ask) override {
    log_.Add("Delete " + std::to_string(ask));
    return remove.Next();
  }
  void RememberLinks() override { log_.Add("RememberLinks"); }
  Severity UndoAutoNumber() override {
    log_.Add("UndoAutoNumber");
    return undo.Next();
  }

 private:
  Log& log_;
};

class RecordsTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    // The controller reaches the file through its PRIMARY relation, so the fake relation has to
    // point at the fake file.
    links_.ME = &file_;
    kit::ErrorReporterHooks hooks;
    // Called on the controller's thread. It takes the next scripted button, or the message's own
    // default once the list is empty, so an unexpected question cannot hang a test but does show
    // in the log.
    hooks.message = [this](std::string_view, std::string_view caption, std::string_view, int, int def, int) {
      log_.Add("Message " + std::string(caption));
      std::lock_guard<std::mutex> g(mu_);
      if (buttons_.empty()) return def;
      int b = buttons_.front();
      buttons_.pop_front();
      return b;
    };
    reporter_.SetHooks(hooks);
    reporter_.Setup(&status_);
  }

  void Answer(std::initializer_list<int> buttons) {
    // Answers are appended, so those a test leaves unused are still first in line for later
    // questions.
    std::lock_guard<std::mutex> g(mu_);
    buttons_.insert(buttons_.end(), buttons);
  }

  // Makes c an update window over the fake file, for request.
  void Form(TestController& c, uint8_t request) {
    c.REQUEST = request;
    c.prepareUpdate = true;
    // configure_ is looked up when Setup runs, not when Form is called, so a test may set it after
    // Form but must do so before Start. It is called last and can override anything set here.
    c.configure = [this](TestController& t) {
      t.PRIMARY = &links_;
      t.ERRORS = &reporter_;
      t.OKCONTROL = kOk;
      // This is not the window's first entry, so a focus check can tell a return to FIRSTFIELD
      // from focus on entry 1.
      t.FIRSTFIELD = kEntry2;
      if (configure_) configure_(t);
    };
  }

  // Completes the form the way the user does: the OK button.
  void PressOk(int w) { Post(w, rt::EventAccepted, kOk); }

  // Ends a test whose form may still be open.
  void CloseAndFinish(int w) {
    // A form that is already gone gets no answers and no close. For one still open, No to "Save
    // Record" closes it unsaved; a test that set another CANCELACTION must make sure No does not
    // keep the window open, or Finish times out.
    if (rt::IsOpen(w)) {
      Answer({kit::ButtonNo, kit::ButtonNo});
      ASSERT_TRUE(screen_->CloseWindow(w));
      Settle();
    }
    Finish();
  }

  int FocusOf(int w) {
    for (const auto& c : screen_->Controls(w)) {
      if (c.focused) return c.number;
    }
    // No control is numbered 0 in the test window, so 0 means that nothing has the focus.
    return 0;
  }

  FakeFile file_{log_};
  FakeLinks links_{log_};
  kit::ThreadErrorStatus status_;
  kit::ErrorReporter reporter_;
  std::function<void(TestController&)> configure_;
  std::mutex mu_;
  std::deque<int> buttons_;
};

// Completing a change window: whether it counts as done depends on a real
// change or, for an unchanged record, on a toolbar with nothing pending.
struct ChangeCase {
  const char* name;
  bool changed;
  bool toolbar;
  int32_t toolbarRequest;
  // What Execute must return; both outcomes close the window, so the response is what tells them
  // apart.
  uint8_t response;
};

class ChangeTest : public RecordsTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeTest, CompletingAChangeWindowClosesIt) {
  const ChangeCase& cc = GetParam();
  file_.changed = cc.changed;
  kit::ToolbarRouter router;
  int32_t request = cc.toolbarRequest;
  configure_ = [&](TestController& t) {
    // The pointer is set with or without a toolbar, so the cases differ in whether the router is
    // attached and in what is pending.
    t.VCRREQUEST = &request;
    if (cc.toolbar) t.AttachToolbar(router);
  };
  TestController ctl = Make();
  Form(ctl, kit::ReqChange);
  auto closing = Closing();
  int w = Start(ctl);
  ASSERT_NE(w, 0);
  // The order in which PrepareUpdate works before the window opens. Buffer 1 is the copy that
  // SameAsSavedBuffer later compares against.
  EXPECT_THAT(Lines({"Claim", "RememberLinks", "Save"}), ElementsAre("Claim 3", "RememberLinks", "Save 1"));
  PressOk(w);
  Finish();
  EXPECT_EQ(response_, cc.response);
  // An unchanged record is never written, even when the response is RespCompleted.
  EXPECT_EQ(Count(Lines({"Update"}), "Update 0"), cc.changed ? 1 : 0);
  EXPECT_TRUE(file_.saved.empty()) << "Shutdown releases the saved buffer";
}

// For an unchanged record, an attached toolbar with request 0 gives RespCompleted, while a pending
// NavNext gives RespCancelled. A changed record completes without any toolbar.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeTest,
    ::testing::Values(ChangeCase{"UnchangedWithoutToolbarIsCancelled", false, false, 0, kit::RespCancelled},
                      ChangeCase{"Changed", true, false, 0, kit::RespCompleted},
                      ChangeCase{"UnchangedWithIdleToolbar", false, true, 0, kit::RespCompleted},
                      ChangeCase{"UnchangedWithPendingNavigation", false, true, kit::NavNext,
                                 kit::RespCancelled}),
    CaseName<ChangeCase>);

// A refused update (answer 1) offers a retry with error 37.
struct RetryCase {
  const char* name;
  int button;
  int updates;
  bool closes;
  // Unused when closes is false, since CloseAndFinish then ends the form in its own way.
  uint8_t response;
};

class UpdateRetryTest : public RecordsTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(UpdateRetryTest, ARefusedUpdateAsksWhetherToRetry) {
  const RetryCase& rc = GetParam();
  file_.changed = true;
  // One refusal is scripted. After Yes, the retry finds the queue empty and succeeds, which gives
  // two updates; No and Cancel stop at one.
  links_.update.Push(kit::SevAsk);
  // Leaving without the update, the record still differs: closing then
  // offers to save it (error 38), which the second answer declines.
  Answer({rc.button, kit::ButtonNo});
  TestController ctl = Make();
  Form(ctl, kit::ReqChange);
  auto closing = Closing();
  int w = Start(ctl);
  PressOk(w);
  std::vector<std::string> lines = Lines({"Update", "Message"});
  EXPECT_EQ(Count(lines, "Update 0"), rc.updates);
  EXPECT_EQ(Count(lines, "Message Record Update Error"), 1);
  // Checked before CloseAndFinish, which would close a window that Cancel had rightly kept.
  EXPECT_EQ(rt::IsOpen(w), !rc.closes);
  if (!rc.closes) {
    EXPECT_EQ(FocusOf(w), kEntry2);
    EXPECT_EQ(screen_->Cursor(thread_), "") << "the wait cursor ends before the question";
  }
  CloseAndFinish(w);
  if (rc.closes) {
    EXPECT_EQ(response_, rc.response);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, UpdateRetryTest,
                         ::testing::Values(RetryCase{"YesRetries", kit::ButtonYes, 2, true, kit::RespCompleted},
                                           RetryCase{"NoCloses", kit::ButtonNo, 1, true, kit::RespCancelled},
                                           RetryCase{"CancelStays", kit::ButtonCancel, 1, false, 0}),
                         CaseName<RetryCase>);

// An insert form that has saved once and stays open rewrites its record
// as a change; when that is refused and the user answers No to error 37,
// the form stays open: closing it would lose the new record's edits.
TEST_F(RecordsTest, AnInsertFormStaysOpenWhenTheUserAnswersNoToError37) {
  file_.changed = true;
  links_.update.Push(kit::SevAsk);
  // Runs after the base Setup, so ORIGINALREQUEST still says ReqInsert while REQUEST says
  // ReqChange. That pair sets this form apart from the plain change form, where No to the same
  // question closes the window.
  configure_ = [](TestController& t) { t.REQUEST = kit::ReqChange; };  // as after a save that stays open
  Answer({kit::ButtonNo, kit::ButtonNo});
  TestController ctl = Make();
  Form(ctl, kit::ReqInsert);
  auto closing = Closing();
  int w = Start(ctl);
  PressOk(w);
  std::vector<std::string> lines = Lines({"Update", "Message"});
  EXPECT_EQ(Count(lines, "Message Record Update Error"), 1);
  // A single update shows that No did not retry.
  EXPECT_EQ(Count(lines, "Update 0"), 1);
  EXPECT_TRUE(rt::IsOpen(w));
  // With the record now unchanged, the form can be closed without an offer to save.
  file_.changed = false;
  CloseAndFinish(w);
}

// A delete window deletes before it runs when DELETEACTION says so.
TEST_F(RecordsTest, ADeleteWindowDeletesAtOnceAndNeverRuns) {
  for (Severity result : {kit::SevBenign, kit::SevNotify}) {
    SCOPED_TRACE(static_cast<int>(result));
    // One answer for each pass, used up by that pass, so the second starts with an empty queue
    // again.
    links_.remove.Push(result);
    TestController ctl = Make();
  Form(ctl, kit::ReqDelete);
    auto closing = Closing();
    Start(ctl);
    Finish();
    EXPECT_EQ(response_, result == kit::SevBenign ? kit::RespCompleted : kit::RespCancelled);
    // The delete happens in PrepareUpdate, which Setup calls before OpenWindow. It must answer
    // non-zero even when the delete succeeded, since that is what makes Setup return before a
    // window is opened.
    EXPECT_THAT(Lines({"Delete", "OpenWindow"}), ElementsAre("Delete 1"));
    EXPECT_TRUE(file_.saved.empty());
  }
}

struct DeleteCase {
  const char* name;
  Severity first;
  int button;  // the answer to error 36, if asked
  int deletes;
  // Whether the press of OK ends the form; when false, response is not looked at.
  bool closes;
  uint8_t response;
};

class DeleteTest : public RecordsTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, CompletingADeleteWindow) {
  const DeleteCase& dc = GetParam();
  links_.remove.Push(dc.first);
  Answer({dc.button});
  // Puts the delete off until OK is pressed. Under the default the record would be deleted during
  // Setup and there would be no window to press OK in.
  configure_ = [](TestController& t) { t.DELETEACTION = kit::DeleteAction::OnCompletion; };
  TestController ctl = Make();
  Form(ctl, kit::ReqDelete);
  auto closing = Closing();
  int w = Start(ctl);
  ASSERT_NE(w, 0);
  PressOk(w);
  std::vector<std::string> lines = Lines({"Delete"});
  // Deletes made on completion pass false for ask, unlike the "Delete 1" of a window that deletes
  // at once.
  EXPECT_EQ(Count(lines, "Delete 0"), dc.deletes);
  EXPECT_EQ(rt::IsOpen(w), !dc.closes);
  CloseAndFinish(w);
  if (dc.closes) {
    EXPECT_EQ(response_, dc.response);
  }
}

// SevCancel still closes with RespCompleted, whereas SevNotify leads to a question. With Yes, the
// second delete takes the default SevBenign, hence two deletes and RespCompleted.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteTest,
    ::testing::Values(DeleteCase{"Deleted", kit::SevBenign, 0, 1, true, kit::RespCompleted},
                      DeleteCase{"DeclinedStillCompletes", kit::SevCancel, 0, 1, true, kit::RespCompleted},
                      DeleteCase{"FailedYesRetries", kit::SevNotify, kit::ButtonYes, 2, true, kit::RespCompleted},
                      DeleteCase{"FailedNoCloses", kit::SevNotify, kit::ButtonNo, 1, true, kit::RespCancelled},
                      DeleteCase{"FailedCancelStays", kit::SevNotify, kit::ButtonCancel, 1, false, 0}),
    CaseName<DeleteCase>);

// Closing a changed form with CANCELACTION 3 asks error 38 first.
struct CancelCase {
  const char* name;
  int button;
  bool closes;
  // Updates written by the close itself: 1 when Yes sends the form through completion, otherwise
  // 0.
  int updates;
  uint8_t response;
};

class CancelActionTest : public RecordsTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelActionTest, ClosingAChangedFormOffersToSave) {
  const CancelCase& cc = GetParam();
  // The flag stays true through the save, so the count of one "Save Record" below also shows that
  // the close does not ask a second time.
  file_.changed = true;
  Answer({cc.button});
  TestController ctl = Make();
  Form(ctl, kit::ReqChange);
  auto closing = Closing();
  int w = Start(ctl);
  log_.Take();
  ASSERT_TRUE(screen_->CloseWindow(w));
  Settle();
  std::vector<std::string> lines = Lines({"Message", "Update"});
  EXPECT_EQ(Count(lines, "Message Save Record"), 1);
  EXPECT_EQ(Count(lines, "Update 0"), cc.updates);
  EXPECT_EQ(rt::IsOpen(w), !cc.closes);
  // Cancel refuses the close as well as the save and puts the user back on FIRSTFIELD.
  if (!cc.closes) {
    EXPECT_EQ(FocusOf(w), kEntry2);
  }
  file_.changed = false;  // lets CloseAndFinish end the form without questions
  CloseAndFinish(w);
  if (cc.closes) {
    EXPECT_EQ(response_, cc.response);
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, CancelActionTest,
                         ::testing::Values(CancelCase{"YesSavesThroughCompletion", kit::ButtonYes, true, 1,
                                                      kit::RespCompleted},
                                           CancelCase{"NoClosesUnsaved", kit::ButtonNo, true, 0, kit::RespCancelled},
                                           CancelCase{"CancelKeepsEditing", kit::ButtonCancel, false, 0, 0}),
                         CaseName<CancelCase>);

TEST_F(RecordsTest, WithoutTheAskBitClosingAChangedFormWarnsThatChangesWillBeLost) {
  file_.changed = true;
  // This question runs the other way from "Save Record": No keeps the form open with its edits,
  // and Yes throws them away and closes.
  configure_ = [](TestController& t) { t.CANCELACTION = kit::CancelAction::WarnChangesLost; };
  Answer({kit::ButtonNo});  // "Are you sure you want to cancel?" no
  TestController ctl = Make();
  Form(ctl, kit::ReqChange);
  auto closing = Closing();
  int w = Start(ctl);
  log_.Take();
  ASSERT_TRUE(screen_->CloseWindow(w));
  Settle();
  EXPECT_THAT(Lines({"Message"}), ElementsAre("Message Changes will be lost!"));
  EXPECT_TRUE(rt::IsOpen(w));
  // Queued after the first question has used up its No, so that the second close finds Yes at the
  // front.
  Answer({kit::ButtonYes});
  ASSERT_TRUE(screen_->CloseWindow(w));
  Finish();
  EXPECT_EQ(response_, kit::RespCancelled);
}

// CANCELACTION 1 saves a changed form on close without a question.
TEST_F(RecordsTest, WithOnlyTheSaveBitClosingAChangedFormSavesItUnasked) {
  file_.changed = true;
  configure_ = [](TestController& t) { t.CANCELACTION = kit::CancelAction::SaveUnasked; };
  TestController ctl = Make();
  Form(ctl, kit::ReqChange);
  auto closing = Closing();
  int w = Start(ctl);
  log_.Take();
  ASSERT_TRUE(screen_->CloseWindow(w));
  Settle();
  std::vector<std::string> lines = Lines({"Message", "Update"});
  EXPECT_EQ(Count(lines, "Update 0"), 1);
  // The list also holds the update line, so each line is tested for the prefix; rfind answers 0
  // just when the line starts with "Message".
  for (const std::string& l : lines) EXPECT_NE(l.rfind("Message", 0), 0u) << l;
  file_.changed = false;
  CloseAndFinish(w);
  EXPECT_EQ(response_, kit::RespCompleted);
}

TEST_F(RecordsTest, AnInsertClosesWhenDoneAndStaysOnTheFirstFieldWhenRefused) {
  // The first add is refused; the second finds the queue empty and succeeds.
  file_.add.Push(kit::SevNotify);
  TestController ctl = Make();
  Form(ctl, kit::ReqInsert);
  auto closing = Closing();
  int w = Start(ctl);
  PressOk(w);
  EXPECT_TRUE(rt::IsOpen(w));
  EXPECT_EQ(FocusOf(w), kEntry2);
  PressOk(w);
  Finish();
  // One AddRecord for each press: a refused add is not retried until the user presses OK again.
  EXPECT_EQ(Count(Lines({"AddRecord"}), "AddRecord"), 2);
  EXPECT_EQ(response_, kit::RespCompleted);
  EXPECT_TRUE(file_.saved.empty());
}

TEST_F(RecordsTest, InsertAgainLeavesAFreshNumberedRecordEachTime) {
  // Its "X " prefix keeps its lines apart from the primary's. It counts its own ids from 1, and it
  // is declared before ctl because FILES keeps a pointer to it.
  FakeFile further(log_, "X ");
  configure_ = [&](TestController& t) {
    t.INSERTACTION = kit::InsertAction::ThenNext;
    t.FILES = std::make_unique<std::vector<kit::SavedFileEntry>>();
    // The 0 says that no buffer is saved yet; PrepareUpdate runs after configure and fills it in,
    // which gives the "X Save 1" below.
    t.FILES->push_back(kit::SavedFileEntry{&further, 0});
  };
  TestController ctl = Make();
  Form(ctl, kit::ReqInsert);
  auto closing = Closing();
  int w = Start(ctl);
  // This also drops the primary's lines from the opening, among them its own Save 1, so the next
  // check starts at the first press.
  EXPECT_THAT(Lines({"X "}), ElementsAre("X Save 1"));
  PressOk(w);
  PressOk(w);
  EXPECT_TRUE(rt::IsOpen(w));
  // The primary's fresh record starts from the saved blank one; a further
  // file keeps what it holds, saved again as the new "unchanged".
  EXPECT_THAT(Lines({"AddRecord", "Restore", "Release", "Claim", "AssignAutoNumber", "Save", "X "}),
              ElementsAre("AddRecord", "X Restore 1", "X Save 2", "Restore 1", "Claim 3", "AssignAutoNumber",
                          "Save 2",  //
                          "AddRecord", "X Restore 2", "X Save 3", "Restore 2", "Claim 3", "AssignAutoNumber",
                          "Save 3"));
  // Read while the form waits on a blank record: the response has been set back, although two
  // records were added.
  EXPECT_EQ(ctl.RESPONSE, kit::RespCancelled);
  EXPECT_EQ(FocusOf(w), kEntry2);
  // Closing the unchanged form takes the unused number back.
  ASSERT_TRUE(screen_->CloseWindow(w));
  Finish();
  // One undo for the single unused number. The primary logs no line here because its Release is
  // not among the prefixes; the set checked next covers it.
  EXPECT_THAT(Lines({"UndoAutoNumber", "X "}), ElementsAre("UndoAutoNumber", "X Release 3"));
  EXPECT_TRUE(file_.saved.empty());
  EXPECT_TRUE(further.saved.empty()) << "Shutdown releases the further files' buffers too";
}

TEST_F(RecordsTest, AFailedNumberingOfTheNextRecordClosesTheForm) {
  configure_ = [](TestController& t) { t.INSERTACTION = kit::InsertAction::ThenNext; };
  // The add itself still succeeds by default; it is the numbering of the record after it that is
  // refused. Without a numbered record there is nothing to go on editing.
  file_.autoNumber.Push(kit::SevNotify);
  TestController ctl = Make();
  Form(ctl, kit::ReqInsert);
  auto closing = Closing();
  int w = Start(ctl);
  PressOk(w);
  // Also the check that the form closed by itself: with the window still open the thread would not
  // end and the wait would fail.
  Finish();
  EXPECT_FALSE(rt::IsOpen(w));
}

TEST_F(RecordsTest, AskingAfterAnInsertStaysForYesAndClosesForNo) {
  configure_ = [](TestController& t) { t.INSERTACTION = kit::InsertAction::ThenAsk; };
  // The question comes after each successful add, so both records are in the file whichever button
  // is pressed.
  Answer({kit::ButtonYes, kit::ButtonNo});
  TestController ctl = Make();
  Form(ctl, kit::ReqInsert);
  auto closing = Closing();
  int w = Start(ctl);
  PressOk(w);
  EXPECT_TRUE(rt::IsOpen(w));
  PressOk(w);
  Finish();
  EXPECT_EQ(Count(Lines({"Message"}), "Message Record Added"), 2);
  EXPECT_EQ(response_, kit::RespCompleted);
}

TEST_F(RecordsTest, SavingWithoutClosingKeepsTheFormAndDisablesCancelUntilTheNextControl) {
  file_.changed = true;
  configure_ = [](TestController& t) {
    t.SAVECONTROL = kOther;
    t.DISABLECANCELBUTTON = 1;
    // This registration is all that ties kCancel to cancelling; without it the controller would
    // have no cancel button to disable.
    t.AddResponseButton(kCancel, kit::RespCancelled);
  };
  TestController ctl = Make();
  Form(ctl, kit::ReqChange);
  auto closing = Closing();
  int w = Start(ctl);
  log_.Take();
  Post(w, rt::EventAccepted, kOther);
  EXPECT_TRUE(rt::IsOpen(w));
  // After the update the old buffer is released, not restored, so the edits stay on the form. The
  // new buffer 2 then becomes the state that later changes are measured against.
  EXPECT_THAT(Lines({"Update", "Release", "Save"}), ElementsAre("Update 0", "Release 1", "Save 2"));
  // The save set REQUEST to ReqSave for its own duration; it must be back, or the next OK would be
  // taken for another save.
  EXPECT_EQ(ctl.REQUEST, kit::ReqChange);
  EXPECT_FALSE(screen_->Control(w, kCancel)->enabled);
  // Accepting another control counts as going on with the edit, which gives the cancel button
  // back.
  Post(w, rt::EventAccepted, kEntry1);
  EXPECT_TRUE(screen_->Control(w, kCancel)->enabled);
  file_.changed = false;
  CloseAndFinish(w);
}

TEST_F(RecordsTest, SavingAnInsertFormAddsOnceAndThenUpdates) {
  file_.add.Push(kit::SevNotify);  // the first save is refused
  configure_ = [](TestController& t) { t.SAVECONTROL = kOther; };
  TestController ctl = Make();
  Form(ctl, kit::ReqInsert);
  auto closing = Closing();
  int w = Start(ctl);
  log_.Take();
  Post(w, rt::EventAccepted, kOther);
  EXPECT_EQ(ctl.REQUEST, kit::ReqInsert) << "a refused add leaves the form inserting";
  Post(w, rt::EventAccepted, kOther);
  // Once the record exists the form goes on as a change, so that a further save cannot add it a
  // second time.
  EXPECT_EQ(ctl.REQUEST, kit::ReqChange);
  Post(w, rt::EventAccepted, kOther);  // unchanged since: nothing written
  file_.changed = true;
  Post(w, rt::EventAccepted, kOther);
  // Four presses give three lines: a refused add, a successful add, nothing for the unchanged
  // record, and an update once changed is set.
  EXPECT_THAT(Lines({"AddRecord", "Update"}), ElementsAre("AddRecord", "AddRecord", "Update 0"));
  EXPECT_TRUE(rt::IsOpen(w));
  file_.changed = false;
  CloseAndFinish(w);
}

TEST_F(RecordsTest, RecordActionsWithoutAPrimaryFileAreProgramErrors) {
  // The plain controller is called directly, without Setup or a window, so the missing file must
  // be noticed before anything else is used.
  kit::WindowController c;
  EXPECT_EQ(c.PrepareUpdate(), kit::SevProgram);
  EXPECT_EQ(c.DoInsert(), kit::SevProgram);
  EXPECT_EQ(c.DoChange(), kit::SevProgram);
  EXPECT_EQ(c.DoDelete(), kit::SevProgram);
  EXPECT_EQ(c.SaveChangeStayOpen(), kit::SevProgram);
  EXPECT_EQ(c.SaveInsertStayOpen(), kit::SevProgram);
  // A relation whose ME was not set leads to no file, and must be refused just as a missing
  // PRIMARY is.
  kit::RelationLinks noFile;
  c.PRIMARY = &noFile;
  EXPECT_EQ(c.DoChange(), kit::SevProgram);
}

// The history key brings back what a field held when the form last
// completed.
TEST_F(RecordsTest, TheHistoryKeyRestoresTheFieldsLastCompletedValue) {
  rt_ui_test::Vars copies;
  copies.String("COPY", 10);
  configure_ = [&](TestController& t) {
    t.HISTORYKEY = rt::KeyF1 + 1;
    // Links entry 1's variable to a copy that is filled when the form completes and read back by
    // the history key.
    t.AddHistoryField(vars_[1], copies[1], kEntry1);
  };
  file_.changed = true;
  TestController ctl = Make();
  Form(ctl, kit::ReqChange);
  // Wraps the function that Form installed. It is copied into inner before the assignment replaces
  // it, and runs first so that its settings are in place.
  ctl.configure = [&, inner = ctl.configure](TestController& t) {
    inner(t);
    // The form has to survive the first OK, since the history key is tried in the same window
    // afterwards.
    t.CHANGEACTION = kit::ChangeAction::StayOpen;
  };
  auto closing = Closing();
  int w = Start(ctl);
  ASSERT_TRUE(screen_->TypeText(w, kEntry1, "first"));
  Settle();
  PressOk(w);
  // StartsWith, because the value lives in a string of width 10 and just the typed part matters.
  EXPECT_THAT(copies[1].Text(), ::testing::StartsWith("first"));
  ASSERT_TRUE(screen_->TypeText(w, kEntry1, "second"));
  Settle();
  // "second" was typed but not completed, so the copy still holds "first", and that is what the
  // key must bring back.
  ASSERT_TRUE(screen_->PressKey(w, rt::KeyF1 + 1, kEntry1));
  Settle();
  EXPECT_THAT(screen_->Control(w, kEntry1)->text, ::testing::StartsWith("first"));
  file_.changed = false;
  CloseAndFinish(w);
}

}  // namespace
}  // namespace window_test
