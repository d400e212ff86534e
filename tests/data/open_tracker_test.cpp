// Private and shared open trackers.
#include "data/open_tracker.h"

#include "data_fixture.h"
#include "station.h"

namespace kit::test {
namespace {

using OpenTrackers = DataTest;

// Exercises the trackers that count the opens of a file. On a threaded file each access object has
// its own OPENER; on an unthreaded one the access objects of different threads share a tracker
// that FindSharedTracker returns. The shared tracker opens the file for its first user and closes
// it after the last, while Injector counts or fails the driver calls beneath it.
TEST_F(OpenTrackers, EachAccessObjectOfAThreadedFileHasItsOwnTracker) {
  auto decl = ItemDecl();
  Ready(*decl);  // already open: the tracker takes 52 as success
  FileAccess& a = Make(*decl);
  FileAccess& b = Make(*decl);
  EXPECT_NE(a.OPENER, b.OPENER);
  EXPECT_EQ(FindSharedTracker(a.FILE), nullptr);
  EXPECT_EQ(a.OPENER->OpenShared(0x42), 0);
  a.OpenFile();
  EXPECT_EQ(a.ClaimFile(UseBorrow), SevBenign);
  EXPECT_EQ(TakeReported(), Ids{});
}

TEST_F(OpenTrackers, ASharedFileIsOpenedByTheFirstThreadAndClosedByTheLast) {
  auto decl = ItemDecl();
  decl->SetThreaded(false);
  Ready(*decl).Close();
  rt::File& shared = decl->Instance();
  Injector inj(shared);
  FileAccess& mine = Make(*decl);
  mine.OpenFile();
  ASSERT_EQ(mine.ClaimFile(UseBorrow), SevBenign);
  SharedFileOpenTracker* tracker = FindSharedTracker(&shared);
  ASSERT_NE(tracker, nullptr);
  EXPECT_EQ(static_cast<IFILEOPENSERVER*>(tracker), mine.OPENER);

  Station other;
  std::unique_ptr<FileAccess> theirs;
  other.Run([&] {
    theirs = std::make_unique<FileAccess>();
    theirs->Prepare();
    theirs->Setup(&decl->Instance(), &reporter);
    theirs->OpenFile();
    EXPECT_EQ(theirs->ClaimFile(UseBorrow), SevBenign);
  });
  EXPECT_EQ(theirs->OPENER, mine.OPENER);
  // USAGE stands at 1 with two access objects on the tracker, whereas FILEUSAGECOUNT counts one
  // open for each of the two threads.
  EXPECT_EQ(tracker->USAGE, 1);
  EXPECT_EQ(tracker->FILEUSAGECOUNT, 2);
  EXPECT_EQ(inj.Count(rt::OpOpen), 1);

  mine.CloseFile();
  EXPECT_TRUE(shared.IsOpen());
  EXPECT_EQ(tracker->FILEUSAGECOUNT, 1);
  other.Run([&] { theirs->CloseFile(); });
  EXPECT_FALSE(shared.IsOpen());
  EXPECT_EQ(inj.Count(rt::OpClose), 1);

  other.Run([&] { theirs->Shutdown(); });
  EXPECT_EQ(FindSharedTracker(&shared), tracker);  // still ours
  mine.Shutdown();
  EXPECT_EQ(FindSharedTracker(&shared), nullptr);
  // Destroyed on the thread that created it, while that thread still runs; left to the end of the
  // scope, it would be destroyed on the main thread.
  other.Run([&] { theirs.reset(); });
}

TEST_F(OpenTrackers, AFailedSharedOpenOrCloseLeavesTheCount) {
  auto decl = ItemDecl();
  decl->SetThreaded(false);
  Ready(*decl).Close();
  rt::File& shared = decl->Instance();
  // Selecting the tracker takes a hold on it, which the Release at the end gives back.
  auto* t = static_cast<SharedFileOpenTracker*>(SelectOpenTracker(&shared));
  Injector inj(shared);
  inj.Fail(rt::OpOpen, rt::ErrAccessDenied);
  EXPECT_EQ(t->OpenShared(0x42), rt::ErrAccessDenied);
  EXPECT_EQ(t->FILEUSAGECOUNT, 0);
  // The injected failure was used up by the first open, so this one succeeds and takes the count
  // from 0 to 1.
  EXPECT_EQ(t->OpenShared(0x42), 0);
  inj.Fail(rt::OpClose, rt::ErrAccessDenied);
  EXPECT_EQ(t->CloseShared(), rt::ErrAccessDenied);
  EXPECT_EQ(t->FILEUSAGECOUNT, 1);  // the next close tries again
  EXPECT_EQ(t->CloseShared(), 0);
  EXPECT_EQ(t->FILEUSAGECOUNT, 0);
  EXPECT_FALSE(shared.IsOpen());
  t->Release();
  EXPECT_EQ(FindSharedTracker(&shared), nullptr);
}

}  // namespace
}  // namespace kit::test
