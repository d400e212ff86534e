// The driver's notifications: clean-up at the end of the instance, blob
// and previous-buffer tracking, and the before/after hooks.
#include "data_fixture.h"
#include "runtime/storage/properties.h"

namespace kit::test {
namespace {

// Checks what an access object does around driver calls: hooks before and after each write,
// clean-up at the end of the instance, and a kept copy of the record just read. Hooked overrides
// the hooks so that each appends a label to seen and returns true, which makes the order of calls
// a list to compare. One test runs whole record operations; the nesting test hands operation codes
// straight to BeforeDriverCall and AfterDriverCall, so no file has to be open.
class Hooked : public FileAccess {
 public:
  bool OnBeforeDelete(std::string&, std::string&) override { return Note("before delete"); }
  bool OnAfterDelete(std::string&, std::string&) override { return Note("after delete"); }
  bool OnBeforeInsert(int, int32_t length, std::string&, std::string&) override {
    insertLength = length;
    return Note("before insert");
  }
  bool OnAfterInsert(std::string&, std::string&) override { return Note("after insert"); }
  bool OnBeforeUpdate(int32_t, int32_t, std::string&, std::string&) override { return Note("before update"); }
  bool OnAfterUpdate(std::string&, std::string&) override { return Note("after update"); }
  bool Note(const char* what) {
    seen.push_back(what);
    return true;
  }
  std::vector<std::string> seen;
  int32_t insertLength = 0;
};

using Notifications = DataTest;
using Seen = std::vector<std::string>;

TEST_F(Notifications, WritesReachTheHooksAroundTheDriverCall) {
  auto decl = ItemDecl();
  Ready(*decl);
  auto& a = Make<Hooked>(*decl);
  a.OpenFile();
  a.FILE->Clear();
  a.BufferField(kId).SetText("1");
  ASSERT_EQ(a.AddRecord(), SevBenign);
  EXPECT_EQ(a.insertLength, static_cast<int32_t>(decl->Layout().Size()));
  ASSERT_EQ(a.ChangeRecord(), SevBenign);
  ASSERT_EQ(a.RemoveRecord(false), SevBenign);
  EXPECT_EQ(a.seen, (Seen{"before insert", "after insert", "before update", "after update", "before delete",
                          "after delete"}));
}

TEST_F(Notifications, OperationsNestedInAViewsOperationSkipTheHooks) {
  auto decl = ItemDecl();
  auto& a = Make<Hooked>(*decl);
  rt::DriverParams view, plain;
  view.SetWord(rt::DriverParams::kViewFlag, 1);
  std::string code = "0", text;
  a.BeforeDriverCall(rt::OpAdd, view, code, text);  // the view's own insert reaches them
  EXPECT_EQ(a.INVIEW, 1);
  // INVIEW is 1 from here to the view's after-insert call, so this put and the delete that follows
  // leave nothing in seen, even though that delete carries the view flag itself.
  a.BeforeDriverCall(rt::OpPut, plain, code, text);
  a.AfterDriverCall(rt::OpPut, plain, code, text);
  a.BeforeDriverCall(rt::OpDelete, view, code, text);
  a.AfterDriverCall(rt::OpAdd, view, code, text);
  EXPECT_EQ(a.INVIEW, 0);
  // INVIEW is back to 0, so a plain delete reaches its hook again.
  a.BeforeDriverCall(rt::OpDelete, plain, code, text);
  EXPECT_EQ(a.seen, (Seen{"before insert", "after insert", "before delete"}));
}

TEST_F(Notifications, TheEndOfTheInstanceCleansUpOnlyWhenAskedTo) {
  auto decl = ItemDecl();
  Ready(*decl);
  FileAccess& a = Make(*decl);
  a.OpenFile();
  a.OpenFile();  // two opens: the forced clean-up must undo both
  a.ClaimFile(UseBorrow);
  a.SaveFileState();
  rt::DriverParams keep;
  // With kInstanceEnd set to 1 the notification must leave the object as it is, with both opens
  // still counted.
  keep.SetWord(rt::DriverParams::kInstanceEnd, 1);
  std::string code = "0", text;
  a.BeforeDriverCall(rt::OpInstanceEnd, keep, code, text);
  EXPECT_EQ(a.CLEANEDUP, 0);
  EXPECT_EQ(a.OPENED, 2);

  rt::EndThreadFiles();  // the runtime ends the instance
  EXPECT_EQ(a.CLEANEDUP, 1);
  EXPECT_EQ(a.OPENED, 0);
  EXPECT_EQ(a.FILE, nullptr);
  EXPECT_EQ(a.OPENER, nullptr);
  EXPECT_EQ(a.KEYS, nullptr);
  EXPECT_EQ(ThreadFileRegistry().FindFileAccess(nullptr), nullptr);
  // The object outlives its file instance, so Shutdown has to cope with FILE, OPENER and KEYS
  // being null already.
  a.Shutdown();
  EXPECT_EQ(a.KILLED, 1);
}

TEST_F(Notifications, ReadsKeepACopyOfTheRecordWhenAskedTo) {
  auto decl = ItemDecl();
  Ready(*decl);
  Put(decl->Instance(), {{kId, "3"}, {kName, "three"}});
  FileAccess& a = Make(*decl);
  a.OpenFile();
  a.FILE->Set();
  ASSERT_EQ(a.ReadNext(), SevBenign);
  EXPECT_EQ(a.PREVIOUSBUFFER, nullptr);
  a.SAVEPREVIOUSBUFFER = 1;
  // Rewinds so that the next read fetches the same single record, this time with the copy switched
  // on.
  a.FILE->Set();
  ASSERT_EQ(a.ReadNext(), SevBenign);
  ASSERT_NE(a.PREVIOUSBUFFER, nullptr);
  std::string record = a.FILE->Property(rt::PropFileRecord);
  // The copy holds the clipped record, so the driver's text is clipped before the two are
  // compared.
  EXPECT_EQ(*a.PREVIOUSBUFFER, Clip(record));
}

}  // namespace
}  // namespace kit::test
