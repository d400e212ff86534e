// Keys, saved record buffers, saved file states and usage scopes.
#include "data_fixture.h"
#include "runtime/storage/properties.h"

namespace kit::test {
namespace {

using FileAccessBuffers = DataTest;

// Group ascending, name descending (text, no-case), qty ascending.
std::unique_ptr<rt::FileDecl> MixedDecl() {
  rt::RecordLayout l;
  l.AddShort("MIX:GROUP");
  l.AddString("MIX:NAME", 8);
  l.AddDecimal("MIX:QTY", 7, 2);
  auto d = std::make_unique<rt::FileDecl>("Mixed", "MIX", "MIXED", std::move(l));
  // The three flags after the components are no-case, duplicates allowed and primary. The second
  // key is therefore the primary one, and the first allows duplicates.
  d->AddKey({"MIX:GNQ", {{1, true}, {2, false}, {3, true}}, true, true, false});
  d->AddKey({"MIX:NAMECASE", {{2, true}}, false, false, true});
  return d;
}

// In the order text a minus marks a descending component, and UPPER wraps only the text component
// of a no-case key. The optional second argument is the component to start from, and key 0 gives
// an empty text.
TEST_F(FileAccessBuffers, DeclaredKeysDescribeTheirComponents) {
  auto decl = MixedDecl();
  Ready(*decl);
  FileAccess& a = Make(*decl);
  a.OpenFile();
  EXPECT_EQ(a.KeyOrderText(1), "MIX:GROUP,-UPPER(MIX:NAME),MIX:QTY");
  EXPECT_EQ(a.KeyOrderText(1, 2), "-UPPER(MIX:NAME),MIX:QTY");
  EXPECT_EQ(a.KeyOrderText(2), "MIX:NAME");  // case-sensitive: no UPPER
  EXPECT_EQ(a.KeyOrderText(0), "");
  EXPECT_EQ(a.PRIMARYKEY, 2);
  EXPECT_EQ(a.KeyComponentCount(1), 3);
  EXPECT_FALSE(a.KeyComponentAscending(1, 2));
  EXPECT_EQ(a.KeyComponentName(1, 3), "MIX:QTY");
  // KEYS counts from 0 while key numbers count from 1, so element 0 describes key 1.
  EXPECT_EQ((*a.KEYS)[0].DUPS, 1);
  EXPECT_EQ((*a.KEYS)[1].NOCASE, 0);
  // The returned reference is the record buffer's own field, so writing through it changes the
  // buffer.
  rt::AnyRef qty = a.KeyComponentField(1, 3);
  qty.SetText("4.5");
  EXPECT_EQ(a.BufferField(3).Text(), "4.5");

  // Low: the first position in key order; high: the last.
  a.ClearKeyFields(1, 2, 3, false);
  EXPECT_EQ(a.BufferField(2).Text(), std::string(8, '\xFF'));
  EXPECT_EQ(a.BufferField(3).Text(), "-99999.99");
  a.ClearKeyFields(1, 2, 22, true);
  EXPECT_EQ(a.BufferField(2).Text(), std::string(8, '\0'));
  EXPECT_EQ(a.BufferField(3).Text(), "99999.99");
}

// One save takes four consecutive ids: record, first blob, second blob, null flags. The caller
// holds only the first id, and restoring or discarding by it frees all four.
TEST_F(FileAccessBuffers, SavedBuffersTakeOneIdPerPieceAndRestoreExactly) {
  auto decl = ItemDecl(/*blobs=*/2);
  Ready(*decl);
  FileAccess& a = Make(*decl);
  rt::File& f = *a.FILE;
  f.Field(kName).SetText("ab  ");
  f.Field(kQty).SetText("3.25");
  f.SetBlob(1, "memo one  ");
  f.SetBlob(2, "");
  f.SetNulls("010");
  uint16_t first = a.SaveRecordBuffer();
  EXPECT_EQ(first, 1);
  uint16_t second = a.SaveRecordBuffer();
  EXPECT_EQ(second, 5);  // record, two blobs and the null flags of the first
  std::string record = f.Property(rt::PropFileRecord);

  f.Clear();
  f.SetBlob(1, "changed");
  // Restoring takes the id by reference and sets it to 0, so that a used id cannot be restored
  // twice; hence a variable even for 0.
  uint16_t none = 0;
  a.RestoreRecordBuffer(none, true);  // id 0: nothing
  EXPECT_EQ(f.Blob(1), "changed");
  a.RestoreRecordBuffer(second, false);  // only discarded
  EXPECT_EQ(second, 0);
  EXPECT_EQ(f.Blob(1), "changed");
  // Discarding the second save removes its four pieces and leaves the four of the first untouched.
  EXPECT_EQ(a.BUFFERS->size(), 4u);
  a.RestoreRecordBuffer(first, true);
  EXPECT_EQ(f.Property(rt::PropFileRecord), record);
  EXPECT_EQ(f.Blob(1), "memo one  ");
  EXPECT_EQ(f.Blob(2), "");
  EXPECT_EQ(f.GetNulls(), "010");
  EXPECT_TRUE(a.BUFFERS->empty());
}

// The record is compared by contents, so setting the quantity to 2 and back to 0 makes it equal
// again. Blobs count as different as soon as the changed flag is set. Comparing does not use up
// the saved buffer, so one id serves throughout.
TEST_F(FileAccessBuffers, SameAsSavedBufferSeesRecordAndBlobChanges) {
  auto decl = ItemDecl(1);
  Ready(*decl);
  FileAccess& a = Make(*decl);
  a.OpenFile();
  Put(*a.FILE, {{kId, "1"}, {kName, "one"}});
  uint16_t id = a.SaveRecordBuffer();
  EXPECT_TRUE(a.SameAsSavedBuffer(id));
  a.BufferField(kQty).SetText("2");
  EXPECT_FALSE(a.SameAsSavedBuffer(id));
  a.BufferField(kQty).SetText("0");
  a.FILE->SetBlob(1, "");  // same contents, but written: changed until the next record write
  EXPECT_EQ(a.BLOBCHANGED, 1);
  EXPECT_FALSE(a.SameAsSavedBuffer(id));
  ASSERT_EQ(a.FILE->Put(), 0);
  EXPECT_EQ(a.BLOBCHANGED, 0);
  EXPECT_TRUE(a.SameAsSavedBuffer(id));
  a.FILE->SetProperty(rt::PropBlobChanged, 0, "1");
  EXPECT_FALSE(a.SameAsSavedBuffer(id));
}

TEST_F(FileAccessBuffers, SavedFileStateBringsBackPositionBufferAndNumberingFlag) {
  auto decl = ItemDecl();
  Ready(*decl);
  FileAccess& a = Make(*decl);
  a.OpenFile();
  for (int i = 1; i <= 4; ++i) Put(*a.FILE, {{kId, std::to_string(i)}, {kName, "n" + std::to_string(i)}});
  a.FILE->Set(kIdKey);
  ASSERT_EQ(a.ReadNext(), SevBenign);
  // Set by hand, since nothing was numbered here, only to see that the state carries the flag.
  a.AUTOINCDONE = 1;
  uint16_t s = a.SaveFileState();
  EXPECT_EQ(s, 1);
  a.ReadNext();
  a.ReadNext();
  a.AUTOINCDONE = 0;
  a.RestoreFileState(s, true);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(a.BufferField(kId).Text(), "1");
  EXPECT_EQ(a.AUTOINCDONE, 1);
  // The reading position comes back along with the buffer: two more reads had reached record 3,
  // yet the next read after the restore gives 2.
  ASSERT_EQ(a.ReadNext(), SevBenign);
  EXPECT_EQ(a.BufferField(kId).Text(), "2");

  uint16_t t = a.SaveFileState();
  a.ReadNext();
  a.RestoreFileState(t, false);  // discarded: we stay where we are
  EXPECT_EQ(a.BufferField(kId).Text(), "3");
  EXPECT_TRUE(a.SAVED->empty());
  EXPECT_TRUE(a.BUFFERS->empty());
}

// Inner reads on from Outer's record 1 to record 3. With UseBorrow its last close puts the file
// back on 1, so Outer's next read gives 2; with UseKeepRecord Outer stays on 3. The procedure name
// must be entered before the file is claimed, because scopes are kept per procedure.
TEST_F(FileAccessBuffers, ANestedProcedureGetsTheOuterPositionBackAtItsLastClose) {
  auto decl = ItemDecl();
  Ready(*decl);
  for (int i = 1; i <= 5; ++i) Put(decl->Instance(), {{kId, std::to_string(i)}});
  for (int use : {int(UseBorrow), int(UseKeepRecord)}) {
    FileAccess& a = Make(*decl);
    reporter.EnterProcedure("Outer");
    a.OpenFile();
    a.FILE->Set(kIdKey);
    a.ReadNext();  // record 1, scope of Outer
    reporter.EnterProcedure("Inner");
    a.OpenFile();
    a.ClaimFile(use);  // Inner's scope begins
    a.OpenFile();      // nested in it
    a.ReadNext();
    a.ReadNext();
    a.CloseFile();  // a nested open of Inner: nothing comes back yet
    EXPECT_EQ(a.BufferField(kId).Text(), "3");
    a.CloseFile();
    reporter.LeaveProcedure();
    if (use == UseBorrow) {
      EXPECT_EQ(a.BufferField(kId).Text(), "1") << use;
      a.ReadNext();
      EXPECT_EQ(a.BufferField(kId).Text(), "2") << use;
    } else {
      EXPECT_EQ(a.BufferField(kId).Text(), "3") << use;  // kept: the state was discarded
    }
    // Inner's scope is gone and Outer's is still there, which shows that the closes were charged
    // to the right procedure.
    ASSERT_EQ(ThreadFileRegistry().Scopes().size(), 1u);
    EXPECT_EQ(ThreadFileRegistry().Scopes()[0].PROC, "Outer");
    a.CloseFile();
    reporter.LeaveProcedure();
    EXPECT_TRUE(ThreadFileRegistry().Scopes().empty());
    EXPECT_TRUE(a.SAVED->empty());
    // Unregisters this object, so that the second round can set up another one on the same file
    // instance.
    a.Shutdown();
  }
}

}  // namespace
}  // namespace kit::test
