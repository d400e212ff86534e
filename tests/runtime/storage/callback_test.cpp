// Notifications around driver operations.
#include "runtime/storage/file_callback.h"

#include "runtime/storage/properties.h"
#include "storage_fixture.h"

namespace rt::test {
namespace {

// One entry per announcement, so an operation that runs leaves two: one with `after` false, then
// one with it true.
struct Seen {
  int op;
  bool after;
  std::string code;
  // These three are read from the parameter block at 0x2C, 0x20 and 0x7A.
  int32_t recordLength, endWord, viewFlag;
  std::string text;
};

class Recorder : public FileCallback {
 public:
  std::vector<Seen> seen;
  int refuse = 0;  // an operation to refuse before it runs
  bool BeforeDriverCall(int op, const DriverParams& p, std::string& code, std::string&) override {
    // Logged before the refusal is decided, so a refused operation still shows up in `seen`.
    seen.push_back({op, false, code, p.Word(0x2C), p.Word(0x20), p.Word(0x7A), std::string(p.Text())});
    if (op == refuse) {
      // The caller of the refused operation gets this code as its error: 43 is ErrRecordHeld.
      code = "43";
      return false;
    }
    return true;
  }
  bool AfterDriverCall(int op, const DriverParams& p, std::string& code, std::string&) override {
    seen.push_back({op, true, code, p.Word(0x2C), p.Word(0x20), p.Word(0x7A), std::string(p.Text())});
    return true;
  }
  std::vector<int> Ops() const {
    std::vector<int> out;
    for (const auto& s : seen) {
      // Counting only the entries made beforehand lists each operation once.
      if (!s.after) out.push_back(s.op);
    }
    return out;
  }
};

using CallbackTest = StorageTest;

TEST_F(CallbackTest, EveryOperationIsAnnouncedWithItsNumberAndBlock) {
  auto d = MixedDecl();
  File& f = Ready(*d);
  Recorder r;
  f.RegisterCallback(&r);
  f.Field(kName).SetText("a");
  f.Add();
  f.Put();
  f.Get(kNameKey);
  std::string pos = f.Position();
  f.GetAt(pos);
  f.Reget(pos);
  f.Set(kNameKey);
  f.Next();
  f.Previous();
  f.SetBlob(1, "x");
  f.SetProperty(PropBlobValue, -1, "y");
  f.Delete();
  // The whole sequence is compared, so an operation that announced another one from inside itself
  // would fail here.
  EXPECT_EQ(r.Ops(), (std::vector<int>{1, 30, 15, 16, 31, 7, 17, 24, 76, 78, 11}));
  for (const auto& s : r.seen) {
    if (IsInsertOp(s.op) || IsUpdateOp(s.op)) {
      EXPECT_EQ(s.recordLength, static_cast<int32_t>(f.RecordSize()));
    }
    if (s.op == OpPropertySet) {
      EXPECT_EQ(s.text, std::to_string(PropBlobValue));
    }
    EXPECT_EQ(s.viewFlag, 0);
    if (s.after) {
      // The file has one record: Next lands on it, and Previous finds nothing before it and ends
      // with 33.
      EXPECT_EQ(s.code, s.op == OpPrevious ? "33" : "0") << s.op;
    }
  }
  // Puts the deleted record back, so that the next Add collides with it. The failing Add is still
  // announced on both sides.
  f.Add();
  r.seen.clear();
  f.Add();  // a duplicate of "a" in the unique name key
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_EQ(r.seen[1].code, "40");
  // The recorder is destroyed before the declaration, whose end is announced to listeners still
  // registered.
  f.UnregisterCallback(&r);
}

TEST_F(CallbackTest, RefusalSkipsTheOperationAndEndOfInstanceIsAnnounced) {
  // Declared outside the block because it must outlive the declaration and hear of its end.
  Recorder r;
  {
    auto d = MixedDecl();
    File& f = Ready(*d);
    f.RegisterCallback(&r);
    r.refuse = OpAdd;
    f.Field(kName).SetText("a");
    EXPECT_EQ(f.Add(), ErrRecordHeld);
    r.refuse = 0;
    f.Set(kNameKey);
    EXPECT_EQ(f.Next(), ErrNoMoreRecords) << "the refused ADD wrote nothing";
    r.seen.clear();
  }  // the declaration ends this thread's instance
  ASSERT_FALSE(r.seen.empty());
  EXPECT_EQ(r.seen.front().op, OpInstanceEnd);
  EXPECT_EQ(r.seen.front().endWord, 0);
}

TEST_F(CallbackTest, ThreadEndEndsItsInstance) {
  auto d = MixedDecl();
  Recorder r;
  // The thread gets an instance of its own, which ends with the thread while the declaration lives
  // on.
  std::thread([&] {
    File& f = d->Instance();
    f.RegisterCallback(&r);
  }).join();
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_EQ(r.seen[0].op, OpInstanceEnd);
  EXPECT_EQ(r.seen[0].endWord, 0);
}

// A listener that works on the file itself does not disturb the result
// the caller sees.
TEST_F(CallbackTest, ListenerWorkDoesNotChangeTheOperationsErrorState) {
  auto d = MixedDecl();
  File& f = Ready(*d);
  struct Busy : FileCallback {
    File* f;
    bool BeforeDriverCall(int, const DriverParams&, std::string&, std::string&) override { return true; }
    bool AfterDriverCall(int op, const DriverParams&, std::string&, std::string&) override {
      // This read succeeds even after a failed Add, so its success would replace the duplicate
      // error if the state were not kept.
      if (op == OpAdd) f->Get(kNameKey);  // sets a state of its own
      return true;
    }
  } busy;
  busy.f = &f;
  f.RegisterCallback(&busy);
  f.Field(kName).SetText("a");
  ASSERT_EQ(f.Add(), 0);
  EXPECT_EQ(f.Add(), ErrDuplicateKey);
  EXPECT_EQ(ErrorCodeNow(), ErrDuplicateKey);
  EXPECT_NE(FileErrorTextNow().find("MIX:NAMEKEY"), std::string::npos) << FileErrorTextNow();
  f.UnregisterCallback(&busy);
}

}  // namespace
}  // namespace rt::test
