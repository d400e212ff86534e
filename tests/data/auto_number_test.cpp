// Auto-numbering: highest existing value plus one, within the group of
// equal leading components; collisions with another station renumber.
#include <thread>

#include "data_fixture.h"
#include "errors/message_numbers.h"

namespace kit::test {
namespace {

using AutoNumber = DataTest;

// The new number is one more than the highest value on disk, whichever way the key sorts and
// whatever order the records went in: 3, 9, 4 under a descending key gives 10, and an empty file
// gives 1.
TEST_F(AutoNumber, OneComponentTakesTheHighestPlusOne) {
  struct Case { std::vector<int> existing; bool descending; int expected; };
  const Case cases[] = {
      {{}, false, 1}, {{1, 2, 7}, false, 8}, {{}, true, 1}, {{3, 9, 4}, true, 10},
  };
  for (const Case& c : cases) {
    auto decl = ItemDecl(0, c.descending);
    // Each case declares the same disk file again, so it relies on Ready's Create leaving an empty
    // one. The third case expects 1 although the second left 1, 2 and 7 behind.
    Ready(*decl);
    for (int v : c.existing) Put(decl->Instance(), {{kId, std::to_string(v)}});
    FileAccess& a = Make(*decl, kIdKey);
    a.OpenFile();
    ASSERT_EQ(a.PrepareRecord(false), SevBenign);
    EXPECT_EQ(a.BufferField(kId).Text(), std::to_string(c.expected)) << c.descending;
    EXPECT_EQ(a.AUTOINCDONE, 1);
    // Ending each case here lets the next one begin with a new access object and a new instance of
    // the file. TearDown shuts this object down again, which does nothing the second time.
    a.Shutdown();
    rt::EndThreadFiles();
  }
}

// Only records with the same department count towards the next number. A has 1 and 2, so it gets
// 3, and the later A gets 4 because that 3 was stored in between. AB's 5 must not leak into A,
// although its text begins with the same letter; C has no records and starts at 1.
TEST_F(AutoNumber, SeveralComponentsNumberWithinTheirGroup) {
  for (bool descending : {false, true}) {
    auto decl = LineDecl(descending);
    Ready(*decl);
    for (auto [dept, line] : {std::pair{"A", 1}, {"A", 2}, {"B", 1}, {"AB", 5}}) {
      Put(decl->Instance(), {{kDept, dept}, {kLine, std::to_string(line)}});
    }
    FileAccess& a = Make(*decl, 1, 2);
    a.OpenFile();
    for (auto [dept, expected] : {std::pair{"A", 3}, {"C", 1}, {"AB", 6}, {"B", 2}, {"A", 4}}) {
      a.FILE->Clear();
      a.BufferField(kDept).SetText(dept);
      a.BufferField(kText).SetText("kept");
      // Numbering reads other records through this same buffer and inserts at once, so the
      // department and text set above have to survive the call.
      ASSERT_EQ(a.PrepareRecord(true), SevBenign);
      EXPECT_EQ(a.BufferField(kLine).Text(), std::to_string(expected)) << dept << descending;
      EXPECT_EQ(Clip(a.BufferField(kText).Text()), "kept");
      ASSERT_EQ(a.AddRecord(), SevBenign);  // rewrites the pre-inserted record
      // The flag goes back to 0 once the record is completed; otherwise the next pass would start
      // as if a pre-insert were still pending.
      EXPECT_EQ(a.AUTOINCDONE, 0);
    }
    a.Shutdown();
    rt::EndThreadFiles();
  }
}

// In a case-insensitive key "a" and "A" are one group.
TEST_F(AutoNumber, ACaseInsensitiveKeyNumbersWithinTheGroupWhateverTheCase) {
  auto decl = LineDecl(false, /*noCase=*/true);
  Ready(*decl);
  for (auto [dept, line] : {std::pair{"A", 1}, {"A", 2}, {"B", 1}}) {
    Put(decl->Instance(), {{kDept, dept}, {kLine, std::to_string(line)}});
  }
  FileAccess& a = Make(*decl, 1, 2);
  a.OpenFile();
  // Lower-case "a" continues after A's 1 and 2 with 3, and the upper-case A that follows must see
  // that 3 and take 4. Splitting the group by case would give "a" the number 1.
  for (auto [dept, expected] : {std::pair{"a", 3}, {"b", 2}, {"A", 4}}) {
    a.FILE->Clear();
    a.BufferField(kDept).SetText(dept);
    ASSERT_EQ(a.PrepareRecord(true), SevBenign) << dept;
    EXPECT_EQ(a.BufferField(kLine).Text(), std::to_string(expected)) << dept;
    ASSERT_EQ(a.AddRecord(), SevBenign);
  }
  EXPECT_EQ(TakeReported(), Ids{});
}

// Covers both ways to a number. AddRecord without a preceding PrepareRecord numbers the record
// itself, 4 giving 5. PrepareRecord then inserts 6 ahead of time, and UndoAutoNumber has to delete
// that record again.
TEST_F(AutoNumber, AddRecordNumbersWhenNotPreparedAndUndoRemovesAPreInsert) {
  auto decl = ItemDecl();
  Ready(*decl);
  Put(decl->Instance(), {{kId, "4"}});
  FileAccess& a = Make(*decl, kIdKey);
  a.OpenFile();
  a.FILE->Clear();
  a.BufferField(kName).SetText("direct");
  ASSERT_EQ(a.AddRecord(), SevBenign);
  EXPECT_EQ(a.BufferField(kId).Text(), "5");
  ASSERT_EQ(a.PrepareRecord(false), SevBenign);
  EXPECT_EQ(a.BufferField(kId).Text(), "6");
  ASSERT_EQ(a.UndoAutoNumber(nullptr), SevBenign);
  EXPECT_EQ(a.AUTOINCDONE, 0);
  // The key field is set by hand so that the lookup searches for exactly the number that was
  // undone.
  a.BufferField(kId).SetText("6");
  EXPECT_EQ(a.TryGetByKey(kIdKey), SevNotify);  // gone
  EXPECT_EQ(a.UndoAutoNumber(nullptr), SevBenign);  // nothing pre-inserted: nothing done
}

// The file starts empty, so we first try 1. The other station stores 1, our insert fails and we
// move to 2; it stores 2 as well, and our third insert succeeds with 3. A collision that is
// resolved this way reports nothing.
TEST_F(AutoNumber, AnotherStationTakingTheNumberMakesUsRenumber) {
  auto decl = ItemDecl();
  Ready(*decl);
  FileAccess& a = Make(*decl, kIdKey);
  a.OpenFile();
  // The callback sits on this thread's instance only. The other thread works on its own, so its
  // inserts are not counted and do not set off the hook again.
  Injector inj(*a.FILE);
  // Just before each of our first two inserts, another station inserts the
  // number we are about to take.
  std::function<void()> collide = [&] {
    std::string number = a.BufferField(kId).Text();
    // Joining before the hook returns makes sure that the competing record is stored before our
    // own insert reaches the driver.
    std::thread([&] {
      rt::File& theirs = decl->Instance();
      ASSERT_EQ(theirs.Open(), 0);
      theirs.Field(kId).SetText(number);
      theirs.Field(kName).SetText("theirs");
      ASSERT_EQ(theirs.Add(), 0) << rt::FileErrorTextNow();
      rt::EndThreadFiles();
    }).join();
  };
  // Injector removes a hook before running it, which is why the first one can install the second
  // from inside itself.
  inj.Before(rt::OpAdd, [&] {
    collide();
    inj.Before(rt::OpAdd, collide);
  });
  a.FILE->Clear();
  ASSERT_EQ(a.PrepareRecord(false), SevBenign);
  EXPECT_EQ(a.BufferField(kId).Text(), "3");
  EXPECT_EQ(inj.Count(rt::OpAdd), 3);
  EXPECT_EQ(TakeReported(), Ids{});
}

// One round of numbering makes three insert attempts. Three queued failures use up exactly one
// round, so any further round meets an empty queue and succeeds.
TEST_F(AutoNumber, ThreeFailedInsertsGiveError35) {
  auto decl = ItemDecl();
  Ready(*decl);
  FileAccess& a = Make(*decl, kIdKey);
  a.OpenFile();
  Injector inj(*a.FILE);
  inj.Fail(rt::OpAdd, rt::ErrDuplicateKey, 3);
  EXPECT_EQ(a.TryAssignAutoNumber(), SevNotify);
  EXPECT_EQ(a.LASTERROR, kMsgAutoNumberFailed);
  EXPECT_EQ(TakeReported(), Ids{});

  // Reporting: "Try Again?" answered yes numbers again, no gives up.
  inj.Fail(rt::OpAdd, rt::ErrDuplicateKey, 3);
  answers = {ButtonYes};
  EXPECT_EQ(a.AssignAutoNumber(), SevBenign);
  EXPECT_EQ(TakeReported(), Ids{35});
  // The failed inserts stored nothing, so the second round still finds an empty file and takes 1.
  EXPECT_EQ(a.BufferField(kId).Text(), "1");

  a.FILE->Clear();
  inj.Fail(rt::OpAdd, rt::ErrDuplicateKey, 3);
  answers = {ButtonNo};
  // Answering no ends the call after this one round, with no record pre-inserted, hence the flag
  // at 0.
  EXPECT_EQ(a.PrepareRecord(false), SevNotify);
  EXPECT_EQ(TakeReported(), Ids{35});
  EXPECT_EQ(a.AUTOINCDONE, 0);
}

TEST_F(AutoNumber, AReadErrorWhileNumberingGivesError1AndKeepsTheBuffer) {
  auto decl = ItemDecl();
  Ready(*decl);
  FileAccess& a = Make(*decl, kIdKey);
  a.OpenFile();
  Injector inj(*a.FILE);
  a.FILE->Clear();
  a.BufferField(kName).SetText("mine");
  // The highest value is looked up by reading backwards, so failing that operation stops the
  // numbering before it has a number. It must then insert nothing and give the caller's buffer
  // back.
  inj.Fail(rt::OpPrevious, rt::ErrDriver);
  EXPECT_EQ(a.TryAssignAutoNumber(), SevNotify);
  EXPECT_EQ(a.LASTERROR, kMsgRecordRetrievalError);
  EXPECT_EQ(Clip(a.BufferField(kName).Text()), "mine");
  EXPECT_EQ(inj.Count(rt::OpAdd), 0);
}

}  // namespace
}  // namespace kit::test
