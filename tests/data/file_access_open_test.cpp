// Counted lazy opening, the physical open's failure mapping and closing.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "data_fixture.h"
#include "errors/message_numbers.h"
#include "runtime/storage/properties.h"

namespace kit::test {
namespace {

using FileAccessOpen = DataTest;

// OPENED and USED are separate counts: OpenFile moves the first from 0 to 1, and the second stays
// 0 until a claim succeeds.
TEST_F(FileAccessOpen, OpenFileOnlyCountsAndTheFirstUseOpensKeepingTheBuffer) {
  auto decl = ItemDecl();
  FileAccess& a = Make(*decl);
  ASSERT_EQ(a.OpenFile(), SevBenign);
  EXPECT_EQ(a.OPENED, 1);
  EXPECT_EQ(a.USED, 0);
  EXPECT_FALSE(a.FILE->IsOpen());
  // Set while the file is still closed, so the check after the claim shows that neither creating
  // nor opening it clears the record buffer.
  a.BufferField(kName).SetText("kept");
  // The file is missing: the claim creates it in its second attempt.
  ASSERT_EQ(a.ClaimFile(UseBorrow), SevBenign);
  EXPECT_TRUE(a.FILE->IsOpen());
  EXPECT_EQ(a.USED, 1);
  EXPECT_EQ(Clip(a.BufferField(kName).Text()), "kept");
  EXPECT_TRUE(rt::FileExists("ITEMS.sqlite"));
  EXPECT_EQ(a.ReadNext(), SevNotify);  // empty
  EXPECT_TRUE(a.HitEnd());
  EXPECT_EQ(TakeReported(), Ids{});
}

TEST_F(FileAccessOpen, UseBeforeOpenReportsError42AndDoesNothing) {
  auto decl = ItemDecl();
  FileAccess& a = Make(*decl);
  // OpenFile was not called, so the read must stop before the physical open, which would otherwise
  // create the missing file.
  EXPECT_NE(a.ReadNext(), SevBenign);
  EXPECT_EQ(TakeReported(), Ids{42});
  EXPECT_EQ(a.LASTERROR, kMsgFileUsedBeforeOpen);
  EXPECT_FALSE(a.FILE->IsOpen());
  EXPECT_FALSE(rt::FileExists("ITEMS.sqlite"));
}

TEST_F(FileAccessOpen, MissingFileWithoutCreateFailsWithFatalError26) {
  auto decl = ItemDecl();
  FileAccess& a = Make(*decl);
  // With CREATE at 0 a missing file is fatal. The fixture's halt hook just stores the code, so the
  // test runs on and can check USED.
  a.CREATE = 0;
  a.OpenFile();
  EXPECT_EQ(a.ClaimFile(UseBorrow), SevFatal);
  EXPECT_EQ(TakeReported(), Ids{26});
  EXPECT_EQ(halted, 1);
  EXPECT_EQ(a.USED, 0);
}

TEST_F(FileAccessOpen, DeniedWriteAccessReportsError2OnceAndOpensReadOnlyForGood) {
  auto decl = ItemDecl();
  // Leaves a closed file on disk, so the claim meets the injected code and not a missing file.
  // Done before the Injector registers, it stays out of the counts.
  Ready(*decl).Close();
  FileAccess& a = Make(*decl);
  Injector inj(*a.FILE);
  inj.Fail(rt::OpOpen, rt::ErrAccessDenied, 2);  // the open and the one after "Recover="
  a.OpenFile();
  ASSERT_EQ(a.ClaimFile(UseBorrow), SevBenign);
  EXPECT_EQ(TakeReported(), Ids{2});
  // Three opens: refused, refused again after the one send, then let through because the two
  // queued failures are used up.
  EXPECT_EQ(a.OPENMODE, 0x40);
  EXPECT_EQ(inj.Count(rt::OpSend), 1);
  EXPECT_EQ(inj.Count(rt::OpOpen), 3);
  EXPECT_TRUE(a.FILE->ReadOnly());
  // Brings the count back to 0, so the next claim must open physically again, with the OPENMODE
  // the first round left behind.
  a.CloseFile();
  a.OpenFile();
  ASSERT_EQ(a.ClaimFile(UseBorrow), SevBenign);  // starts read-only: no notice
  EXPECT_EQ(TakeReported(), Ids{});
  EXPECT_TRUE(a.FILE->ReadOnly());
}

TEST_F(FileAccessOpen, FailuresMapToTheirErrors) {
  struct Case {
    const char* name;
    // The Injector keeps one queue per operation, so the order of these pairs matters only among
    // pairs of the same operation.
    std::vector<std::pair<int, int>> fail;  // operation, code
    Severity expected;
    Ids reports;
    bool open;
  };
  // In the two creation cases the first open gets 2 and the create gets 5. A second queued 2 makes
  // the next open fail too, giving error 12; without it that open reaches the file already on disk
  // and succeeds.
  const Case cases[] = {
      {"denied even read-only", {{rt::OpOpen, 5}, {rt::OpOpen, 5}, {rt::OpOpen, 5}, {rt::OpOpen, 5}},
       SevFatal, {2, 26}, false},
      {"keys damaged, rebuilt", {{rt::OpOpen, 46}}, SevBenign, {30}, true},
      {"keys damaged, rebuild fails", {{rt::OpOpen, 46}, {rt::OpBuild, 5}}, SevFatal, {30, 29}, false},
      {"creation fails", {{rt::OpOpen, 2}, {rt::OpCreate, 5}, {rt::OpOpen, 2}}, SevFatal, {12}, false},
      // Another station made it meanwhile (and holds it): it opens.
      {"creation fails, made elsewhere", {{rt::OpOpen, 2}, {rt::OpCreate, 5}}, SevBenign, {}, true},
      {"any other code", {{rt::OpOpen, 90}}, SevFatal, {26}, false},
  };
  auto decl = ItemDecl();
  Ready(*decl).Close();
  for (const Case& c : cases) {
    FileAccess& a = Make(*decl);
    {
      // The inner block unregisters the Injector, with any failures left over, before Shutdown and
      // the next case.
      Injector inj(*a.FILE);
      for (auto [op, code] : c.fail) inj.Fail(op, code);
      a.OpenFile();
      EXPECT_EQ(a.ClaimFile(UseBorrow), c.expected) << c.name;
    }
    EXPECT_EQ(TakeReported(), c.reports) << c.name;
    EXPECT_EQ(a.FILE->IsOpen(), c.open) << c.name;
    // The cases share one file instance, so it must be closed here for the next claim to open it
    // anew.
    a.Shutdown();
  }
}

// A file another station holds whole (an import into it, a rebuild) is not
// a permissions problem: the open waits for the hold to end, and when it
// does not end in time it says so as a notice, keeps its write access and
// leaves the program running.
TEST_F(FileAccessOpen, AFileInUseElsewhereIsWaitedForThenANoticeNeverReadOnly) {
  struct Case {
    const char* name;
    // Counts attempts, not time: with 3 the fourth open succeeds, while 1000 outlasts the 700 ms
    // wait unless retries average under 0.7 ms apart.
    int held;  // opens refused as in use
    Severity expected;
    Ids reports;
    bool open;
  };
  const Case cases[] = {
      {"held a moment", 3, SevBenign, {}, true},
      {"held past the wait", 1000, SevNotify, {kMsgFileInUse}, false},
  };
  auto decl = ItemDecl();
  Ready(*decl).Close();
  for (const Case& c : cases) {
    FileAccess& a = Make(*decl);
    a.SetInUseWait(std::chrono::milliseconds(700));
    Injector inj(*a.FILE);
    inj.Fail(rt::OpOpen, rt::ErrFileInUse, c.held);
    a.OpenFile();
    EXPECT_EQ(a.ClaimFile(UseBorrow), c.expected) << c.name;
    // Read before TakeReported, which empties texts along with the reported numbers.
    EXPECT_EQ(texts.empty() ? "" : texts.front(),
              c.open ? "" : "Item is in use by another station (an import or a rebuild); try again when it has finished")
        << c.name;
    EXPECT_EQ(TakeReported(), c.reports) << c.name;
    EXPECT_EQ(a.FILE->IsOpen(), c.open) << c.name;
    EXPECT_EQ(a.OPENMODE, 0x42) << c.name << ": no read-only retry";
    EXPECT_EQ(halted, -1) << c.name;
    EXPECT_EQ(inj.Count(rt::OpSend), 0) << c.name << ": not a lock to recover";
    a.Shutdown();
  }
}

// The same with a real hold: another thread has the file exclusively and
// lets it go within the wait; the open then goes through.
TEST_F(FileAccessOpen, AnOpenWaitsForAHoldThatEnds) {
  auto decl = ItemDecl();
  Ready(*decl).Close();
  std::mutex m;
  std::condition_variable cv;
  bool holding = false;
  std::thread holder([&] {
    // Instance() belongs to the calling thread, so this is a different rt::File from the one Make
    // uses below, and the two compete for the same disk file.
    rt::File& f = decl->Instance();
    ASSERT_EQ(f.Open(rt::OpenExclusive), 0) << rt::FileErrorTextNow();
    {
      std::lock_guard<std::mutex> g(m);
      holding = true;
    }
    cv.notify_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    f.Close();
  });
  {
    // The predicate covers a notify that comes before this wait begins; the claim must not start
    // until the hold is in place.
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&] { return holding; });
  }
  FileAccess& a = Make(*decl);
  a.OpenFile();
  EXPECT_EQ(a.ClaimFile(UseBorrow), SevBenign);
  holder.join();
  EXPECT_EQ(TakeReported(), Ids{});
  EXPECT_TRUE(a.FILE->IsOpen());
  EXPECT_FALSE(a.FILE->ReadOnly());
}

TEST_F(FileAccessOpen, TryOpenReportsNothingButTheReadOnlyNotice) {
  auto decl = ItemDecl();
  Ready(*decl).Close();
  FileAccess& a = Make(*decl);
  // Without this TryOpenFile would just count, and the injected failures would not be met.
  a.LAZYOPEN = 0;  // open at once
  Injector inj(*a.FILE);
  inj.Fail(rt::OpOpen, rt::ErrInvalidKeyFile);
  EXPECT_EQ(a.TryOpenFile(), SevNotify);
  EXPECT_EQ(a.LASTERROR, kMsgInvalidKey);
  EXPECT_EQ(a.OPENED, 0);
  // ClaimFile answers damaged keys with a rebuild; TryOpenFile leaves them alone and passes the
  // reason back in LASTERROR.
  EXPECT_EQ(inj.Count(rt::OpBuild), 0);
  inj.Fail(rt::OpOpen, rt::ErrAccessDenied, 2);
  EXPECT_EQ(a.TryOpenFile(), SevBenign);
  EXPECT_EQ(TakeReported(), Ids{2});
  EXPECT_EQ(a.OPENED, 1);
}

TEST_F(FileAccessOpen, ClosesCountDownAndClosePhysicallyOnce) {
  auto decl = ItemDecl();
  Ready(*decl).Close();
  FileAccess& a = Make(*decl);
  Injector inj(*a.FILE);
  a.OpenFile();
  a.OpenFile();
  ASSERT_EQ(a.ClaimFile(UseBorrow), SevBenign);
  // OPENED goes 2, 1, 0 and stays 0 on the surplus third close, which must not reach the driver
  // again.
  a.CloseFile();
  EXPECT_TRUE(a.FILE->IsOpen());
  a.CloseFile();
  a.CloseFile();
  EXPECT_EQ(a.OPENED, 0);
  EXPECT_EQ(a.USED, 0);
  EXPECT_FALSE(a.FILE->IsOpen());
  EXPECT_EQ(inj.Count(rt::OpClose), 1);
}

TEST_F(FileAccessOpen, ShutdownClosesUnregistersAndASecondShutdownDoesNothing) {
  auto decl = ItemDecl();
  FileAccess& a = Make(*decl);
  EXPECT_EQ(ThreadFileRegistry().FindFileAccess(a.FILE), &a);
  a.OpenFile();
  a.ClaimFile(UseBorrow);
  a.Shutdown();
  EXPECT_EQ(a.OPENED, 0);
  EXPECT_FALSE(decl->Instance().IsOpen());
  EXPECT_EQ(a.KILLED, 1);
  EXPECT_EQ(a.INITIALIZED, 0);
  EXPECT_EQ(a.OPENER, nullptr);
  EXPECT_EQ(ThreadFileRegistry().FindFileAccess(a.FILE), nullptr);
  // The fixture's TearDown also calls Shutdown on this object, so repeating it has to be harmless.
  a.Shutdown();
  a.Dispose();
  EXPECT_EQ(a.KILLED, 1);
}

TEST_F(FileAccessOpen, NamesTheFileByTheVariableWhenOneIsSet) {
  auto decl = ItemDecl();
  FileAccess& a = Make(*decl);
  EXPECT_EQ(a.DisplayName(), "Item");
  char name[20] = "Stock.dat          ";
  rt::FieldDesc d;
  d.type = rt::FieldType::String;
  // Covers 19 of the 20 bytes, leaving out the terminating null; DisplayName drops the blanks that
  // pad the name.
  d.size = 19;
  a.FILENAME = rt::AnyRef(name, d);
  EXPECT_EQ(a.DisplayName(), "Stock.dat");
}

}  // namespace
}  // namespace kit::test
