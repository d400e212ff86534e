// An insert form that stays open for the next record, on a real keyed file:
// the records it adds, the number it takes back, and the record its caller
// sees when it closes.

#include <stdlib.h>

#include <filesystem>

#include "data/file_access.h"
#include "data/relation_links.h"
#include "errors/error_reporter.h"
#include "runtime/core/data_folder.h"
#include "runtime/storage/file.h"
#include "runtime/storage/file_decl.h"
#include "window/controller_fixture.h"
#include "test_data_folder.h"

namespace window_test {
namespace {

// Items numbered by their only key.
std::unique_ptr<rt::FileDecl> ItemDecl() {
  rt::RecordLayout l;
  l.AddLong("ITM:ID");
  l.AddString("ITM:NAME", 12);
  auto d = std::make_unique<rt::FileDecl>("Item", "ITM", "ITEMS", std::move(l));
  // Field 1 is ITM:ID, the first field added to the layout, and it is the key's sole component.
  // The test reads the same field back through f.Field(1).
  d->AddKey({"ITM:IDKEY", {{1, true}}, false, false, true});
  return d;
}

class InsertFileTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    dir_ = rud_test::MakeTestDataFolder("window");
    ASSERT_FALSE(dir_.empty());
    kit::ErrorReporterHooks hooks;
    // Any question gets its default button and leaves a line in the log, so the test can prove at
    // its end that the user was asked nothing.
    hooks.message = [this](std::string_view, std::string_view caption, std::string_view, int, int def, int) {
      log_.Add("Message " + std::string(caption));
      return def;
    };
    hooks.halt = [this](int code, std::string_view) { log_.Add("Halt " + std::to_string(code)); };
    reporter_.SetHooks(hooks);
    reporter_.Setup(&status_);
  }
  // The base goes first and the folder last, because removing the folder deletes the item file
  // with it.
  void TearDown() override {
    ControllerTest::TearDown();
    rud_test::RemoveTestDataFolder(dir_);
  }

  std::string dir_;
  kit::ThreadErrorStatus status_;
  kit::ErrorReporter reporter_;
};

TEST_F(InsertFileTest, EachInsertLeavesAFreshNumberedRecordAndTheCallerSeesTheLastOneAdded) {
  auto decl = ItemDecl();
  TestController ctl = Make();  // no FIRSTFIELD: completing must not start another pass
  ctl.REQUEST = kit::ReqInsert;
  ctl.prepareUpdate = true;
  // The records count is atomic, but lastId and remembered are plain strings written on the
  // runtime thread. Read them after Finish, once that thread has ended.
  std::atomic<int> records{-1};
  std::string lastId;
  std::string remembered;
  auto closing = Closing();
  // The fixture's Start would run nothing but Execute. Here the file must also be opened before it
  // and closed after it on the same thread, so the lambda stores response_ itself.
  rt::Start([&] {
    rt::File& f = decl->Instance();
    // Leaving early means no window ever shows, which the ASSERT_NE on w below then reports.
    if (f.Create() != 0 || f.Open() != 0) return;
    kit::FileAccess access;
    access.FILE = &f;
    access.ERRORS = &reporter_;
    access.Prepare();
    access.Setup(&f, &reporter_);
    access.DeclareKey(1, "ITM:IDKEY", 1);
    access.OpenFile();  // what a procedure does before its window opens
    kit::RelationLinks links;
    links.Setup(&access, false);
    ctl.configure = [&](TestController& t) {
      t.PRIMARY = &links;
      t.ERRORS = &reporter_;
      t.OKCONTROL = kOk;
      t.INSERTACTION = kit::InsertAction::ThenNext;
      t.SetButtonDisabled(0, 1);  // control 0: nothing to disable
    };
    response_ = ctl.Execute();
    remembered = ctl.LASTINSERTEDPOSITION;
    // Read this before the counting loop, since Next loads other records over the one the
    // controller left for its caller.
    lastId = f.Field(1).Text();
    int n = 0;
    f.Set(1);
    while (f.Next() == 0) ++n;
    records = n;
    // Teardown runs from the top layer down: the links use the access object, which in turn uses
    // the file.
    links.Shutdown();
    access.CloseFile();
    access.Shutdown();
    f.Close();
  });
  Settle();
  int w = screen_->FindWindow(kCaption);
  ASSERT_NE(w, 0);
  // The first press adds record 1, the second adds record 2 and leaves a blank form holding number
  // 3. Closing that unused form must give 3 back, or the count below would be 3.
  Post(w, rt::EventAccepted, kOk);
  Post(w, rt::EventAccepted, kOk);
  EXPECT_TRUE(rt::IsOpen(w)) << "the form stays open for the next record";
  ASSERT_TRUE(screen_->CloseWindow(w));
  Finish();
  // The last thing the user did was close a blank form, yet the caller is told the insert
  // completed, because records were added before.
  EXPECT_EQ(response_, kit::RespCompleted);
  EXPECT_FALSE(remembered.empty());
  EXPECT_EQ(lastId, "2") << "the last record added is re-read for the caller";
  EXPECT_EQ(records, 2) << "the number taken for a third record was given back";
  EXPECT_THAT(Lines({"Message", "Halt"}), ::testing::IsEmpty());
}

}  // namespace
}  // namespace window_test
