// Relation links on a parent, child and grandchild file: the open and close
// walks, transactions and the update and delete rules.
#include "data/relation_links.h"

#include "data/busy_cursor.h"

#include <functional>

#include "data_fixture.h"
#include "station.h"

namespace kit::test {
namespace {

// Tests relation links over three files: parents, children that hold a parent's code, and
// grandchildren that hold a child's code. SetUp fills and closes the files and gives each an
// access object and a Links object. Tests of updates and deletes then choose the rules, read a
// parent with ReadParent, change its buffer and run UpdateWithChildren or DeleteWithChildren.
// Column reads the outcome back through a separate thread's file instance, so the check does not
// lean on the buffers under test. The enums number fields and keys from 1, in the order in which
// the declarations add them.
enum { kParCode = 1, kParName };
enum { kChiId = 1, kChiParent, kChiCode };
enum { kChiIdKey = 1, kChiParentKey, kChiCodeKey };
enum { kGraId = 1, kGraChild };
enum { kGraIdKey = 1, kGraChildKey };

std::unique_ptr<rt::FileDecl> ParentDecl() {
  rt::RecordLayout l;
  l.AddString("PAR:CODE", 6);
  l.AddString("PAR:NAME", 10);
  auto d = std::make_unique<rt::FileDecl>("Parent", "PAR", "PARENTS", std::move(l));
  d->AddKey({"PAR:CODEKEY", {{kParCode, true}}, true, false, true});
  return d;
}

std::unique_ptr<rt::FileDecl> ChildDecl() {
  rt::RecordLayout l;
  l.AddLong("CHI:ID");
  l.AddString("CHI:PARENT", 6);
  l.AddString("CHI:CODE", 6);
  auto d = std::make_unique<rt::FileDecl>("Child", "CHI", "CHILDREN", std::move(l));
  // The keys must be added in the order of the enum, because relations and Set name a key by its
  // number.
  d->AddKey({"CHI:IDKEY", {{kChiId, true}}, false, false, true});
  // The id follows the link field, so the children of one parent stand together, ordered by id.
  d->AddKey({"CHI:PARENTKEY", {{kChiParent, true}, {kChiId, true}}, true, true, false});
  d->AddKey({"CHI:CODEKEY", {{kChiCode, true}}, true, true, false});
  return d;
}

std::unique_ptr<rt::FileDecl> GrandDecl() {
  rt::RecordLayout l;
  l.AddLong("GRA:ID");
  l.AddString("GRA:CHILD", 6);
  auto d = std::make_unique<rt::FileDecl>("Grand", "GRA", "GRANDS", std::move(l));
  d->AddKey({"GRA:IDKEY", {{kGraId, true}}, false, false, true});
  d->AddKey({"GRA:CHILDKEY", {{kGraChild, true}, {kGraId, true}}, true, true, false});
  return d;
}

class Links : public RelationLinks {
 public:
  // Takes the relations from a callback, so each test can shape its own tree. Without a callback
  // the file simply has no relations. The counter shows how often, if at all, the links were asked
  // to declare themselves.
  void DeclareRelations() override {
    ++declared;
    if (declare) declare(*this);
  }
  std::function<void(Links&)> declare;
  int declared = 0;
};

class Relations : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    pd = ParentDecl();
    cd = ChildDecl();
    gd = GrandDecl();
    rt::File& p = Ready(*pd);
    rt::File& c = Ready(*cd);
    rt::File& g = Ready(*gd);
    Put(p, {{kParCode, "P1"}, {kParName, "one"}});
    Put(p, {{kParCode, "P2"}, {kParName, "two"}});
    Put(c, {{kChiId, "1"}, {kChiParent, "P1"}, {kChiCode, "C1"}});
    Put(c, {{kChiId, "2"}, {kChiParent, "P1"}, {kChiCode, "C2"}});
    Put(c, {{kChiId, "3"}, {kChiParent, "P2"}, {kChiCode, "C3"}});
    // C1 has two grandchildren, C2 and C3 one each. As C1 and C2 belong to P1, a full cascade from
    // P1 removes three of the four and leaves id 4.
    for (auto [id, child] : {std::pair{1, "C1"}, {2, "C1"}, {3, "C2"}, {4, "C3"}}) {
      Put(g, {{kGraId, std::to_string(id)}, {kGraChild, child}});
    }
    // Closed again so that the open counts start at 0 and the links have to do their own opening
    // and closing.
    for (rt::File* f : {&p, &c, &g}) f->Close();
    parent = &Make(*pd);
    child = &Make(*cd);
    grand = &Make(*gd);
    parentLinks.Setup(parent, true);
    childLinks.Setup(child, true);
    grandLinks.Setup(grand, true);
  }
  void TearDown() override {
    // The links point at access objects that the base fixture made, so they are shut down before
    // its TearDown runs.
    grandLinks.Shutdown();
    childLinks.Shutdown();
    parentLinks.Shutdown();
    DataTest::TearDown();
  }

  void Rules(uint8_t parentUpdate, uint8_t parentDelete, uint8_t childUpdate = RuleNone,
             uint8_t childDelete = RuleNone) {
    // The rules are captured by value because the callback runs later, when the links first need
    // their relations. Call Rules before the first update or delete of a test.
    parentLinks.declare = [=, this](Links& l) {
      l.AddRelation(&childLinks, parentUpdate, parentDelete, kChiParentKey, {{kParCode, kChiParent}});
    };
    childLinks.declare = [=, this](Links& l) {
      l.AddRelation(&grandLinks, childUpdate, childDelete, kGraChildKey, {{kChiCode, kGraChild}});
    };
  }

  // Reads parent `code` and remembers its links, as an edit begins.
  void ReadParent(const char* code) {
    // Adds one open that the caller keeps, which is why the tests expect an open count of 1 after
    // an update, not 0.
    parent->OpenFile();
    parent->BufferField(kParCode).SetText(code);
    ASSERT_EQ(parent->GetByKey(1), SevBenign);
    // Must follow the read: the links remembered here are what an update compares the buffer with,
    // and what a refusal puts back.
    parentLinks.RememberLinks();
  }

  // Field `field` of every record of `decl`, in primary key order.
  std::vector<std::string> Column(const rt::FileDecl& decl, int field) {
    std::vector<std::string> out;
    // The station's thread has its own instance of the file, so reading here moves neither the
    // position nor the buffer of the access objects being tested.
    Station s;
    s.Run([&] {
      rt::File& f = decl.Instance();
      EXPECT_EQ(f.Open(0x40), 0);
      // Key 1 is the primary key in each of the three declarations, which makes the order of the
      // returned values predictable.
      f.Set(1);
      while (f.Next() == 0) out.push_back(Clip(f.Field(field).Text()));
      rt::EndThreadFiles();
    });
    return out;
  }

  using Texts = std::vector<std::string>;
  std::unique_ptr<rt::FileDecl> pd, cd, gd;
  FileAccess *parent = nullptr, *child = nullptr, *grand = nullptr;
  Links parentLinks, childLinks, grandLinks;
};

TEST_F(Relations, AnUpdateWithoutRelationsRunsInATransactionAndRestoresTheOpenCount) {
  ReadParent("P1");
  // Nothing is made to fail here; the injector only counts the driver calls.
  Injector inj(*parent->FILE);
  parent->BufferField(kParName).SetText("renamed");
  EXPECT_EQ(parentLinks.UpdateWithChildren(false), SevBenign);
  EXPECT_EQ(parent->OpenCount(), 1);
  EXPECT_EQ(inj.Count(rt::OpLogout), 1);
  EXPECT_EQ(inj.Count(rt::OpCommit), 1);
  EXPECT_EQ(parentLinks.declared, 1);
  EXPECT_EQ(Column(*pd, kParName), (Texts{"renamed", "two"}));
}

TEST_F(Relations, CascadeCarriesTheNewLinkIntoEveryDependent) {
  Rules(RuleCascade, RuleNone);
  ReadParent("P1");
  parent->BufferField(kParCode).SetText("P9");
  EXPECT_EQ(parentLinks.UpdateWithChildren(false), SevBenign);
  EXPECT_EQ(TakeReported(), Ids{});
  // Children 1 and 2 follow P1 to P9, while child 3 keeps P2.
  EXPECT_EQ(Column(*cd, kChiParent), (Texts{"P9", "P9", "P2"}));
  // P9 sorts after P2, so the renamed parent moves from first place to last.
  EXPECT_EQ(Column(*pd, kParCode), (Texts{"P2", "P9"}));
  // The child file was closed before the update, so the cascade had to open it and must leave it
  // closed again.
  EXPECT_EQ(child->OpenCount(), 0);
  EXPECT_FALSE(child->FILE->IsOpen());
}

TEST_F(Relations, ACascadeReachesTheDependentsOfDependentsFirst) {
  parentLinks.declare = [this](Links& l) {
    l.AddRelation(&childLinks, RuleCascade, RuleNone, kChiParentKey, {{kParCode, kChiParent}});
  };
  // Unlike Rules, this links the grandchildren to the child's parent code. The cascade changes
  // that very field in the child, so the change has to travel one level further.
  childLinks.declare = [this](Links& l) {
    l.AddRelation(&grandLinks, RuleCascade, RuleNone, kGraChildKey, {{kChiParent, kGraChild}});
  };
  // The fixture's grandchildren hold child codes, so two more with P1 are added to give the second
  // level something to change. Only these two, ids 7 and 8, turn into P9.
  grand->OpenFile();
  grand->FILE->Clear();
  for (int id : {7, 8}) {
    grand->BufferField(kGraId).SetText(std::to_string(id));
    grand->BufferField(kGraChild).SetText("P1");
    ASSERT_EQ(grand->AddRecord(), SevBenign);
  }
  grand->CloseFile();
  ReadParent("P1");
  parent->BufferField(kParCode).SetText("P9");
  EXPECT_EQ(parentLinks.UpdateWithChildren(false), SevBenign);
  EXPECT_EQ(Column(*cd, kChiParent), (Texts{"P9", "P9", "P2"}));
  EXPECT_EQ(Column(*gd, kGraChild), (Texts{"C1", "C1", "C2", "C3", "P9", "P9"}));
}

TEST_F(Relations, ClearBlanksTheDependentsLinks) {
  Rules(RuleClear, RuleNone);
  ReadParent("P2");
  parent->BufferField(kParCode).SetText("P7");
  EXPECT_EQ(parentLinks.UpdateWithChildren(false), SevBenign);
  // Child 3 is the only dependent of P2; its link becomes blank instead of P7.
  EXPECT_EQ(Column(*cd, kChiParent), (Texts{"P1", "P1", ""}));
}

TEST_F(Relations, RestrictRefusesWithError34AndPutsTheRememberedLinkBack) {
  Rules(RuleRestrict, RuleNone);
  ReadParent("P1");
  parent->BufferField(kParCode).SetText("P7");
  EXPECT_EQ(parentLinks.UpdateWithChildren(false), SevNotify);
  EXPECT_EQ(TakeReported(), Ids{34});
  // The refused code is taken out of the buffer, so the next update from the same buffer is not
  // refused for it again.
  EXPECT_EQ(Clip(parent->BufferField(kParCode).Text()), "P1");
  EXPECT_EQ(Column(*pd, kParCode), (Texts{"P1", "P2"}));  // rolled back
  EXPECT_EQ(Column(*cd, kChiParent), (Texts{"P1", "P1", "P2"}));
  // An unchanged link is no reason to refuse.
  parent->BufferField(kParName).SetText("kept");
  EXPECT_EQ(parentLinks.UpdateWithChildren(false), SevBenign);
}

TEST_F(Relations, AChangeByAnotherStationFromAFormIsError8AndRollsBack) {
  ReadParent("P1");
  parent->FILE->Watch();
  // ReadParent read the record before Watch was called, so it is read a second time to be guarded.
  parent->BufferField(kParCode).SetText("P1");
  ASSERT_EQ(parent->GetByKey(1), SevBenign);
  Station other;
  other.Run([&] {
    rt::File& f = pd->Instance();
    ASSERT_EQ(f.Open(), 0);
    f.Field(kParCode).SetText("P1");
    ASSERT_EQ(f.Get(1), 0);
    f.Field(kParName).SetText("theirs");
    ASSERT_EQ(f.Put(), 0);
  });
  Injector inj(*parent->FILE);
  parent->BufferField(kParName).SetText("mine");
  // With true the conflict is reported as 8, where a plain ChangeRecord reports 7. The transaction
  // has already begun, so it must also be rolled back.
  EXPECT_EQ(parentLinks.UpdateWithChildren(true), SevNotify);
  EXPECT_EQ(TakeReported(), Ids{8});
  EXPECT_EQ(inj.Count(rt::OpRollback), 1);
  EXPECT_EQ(Clip(parent->BufferField(kParName).Text()), "theirs");
  EXPECT_EQ(parent->OpenCount(), 1);
}

// A commit that fails undoes the transaction: the caller must hear the
// driver's reason and a failure, and the thread must be free for the next
// update.
TEST_F(Relations, AFailedCommitIsReportedWithTheDriversReasonAndKeepsNothing) {
  Rules(RuleCascade, RuleCascade);
  const char* why = "database or disk is full";
  struct Case {
    const char* name;
    std::function<Severity()> write;
    Ids reported;
  } cases[] = {
      {"update", [&] { return parentLinks.UpdateWithChildren(false); }, Ids{28}},
      {"delete", [&] { return parentLinks.DeleteWithChildren(false); }, Ids{13, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadParent("P1");
    // For the update this is a new link that cascades to the children before the commit fails, so
    // the checks below prove that those writes were undone as well.
    parent->BufferField(kParCode).SetText("P9");
    Injector inj(*parent->FILE);
    // Fails one commit and supplies the driver's text, which must turn up in the first message
    // shown.
    inj.Fail(rt::OpCommit, rt::ErrDriver, 1, why);
    // Ok answers the failure message and No declines the new attempt; a Yes would repeat the
    // delete, and its commit would go through.
    answers = {ButtonOk, ButtonNo};
    EXPECT_EQ(c.write(), SevNotify);
    std::vector<std::string> shown = texts;
    EXPECT_EQ(TakeReported(), c.reported);
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown[0].find(why), std::string::npos) << shown[0];
    EXPECT_EQ(Column(*pd, kParCode), (Texts{"P1", "P2"}));
    EXPECT_EQ(Column(*cd, kChiParent), (Texts{"P1", "P1", "P2"}));
    EXPECT_EQ(parent->OpenCount(), 1);
    EXPECT_EQ(child->OpenCount(), 0);
    // Gives back the open made by ReadParent, so the second round also ends with an open count of
    // 1.
    parent->CloseFile();
  }
  // A transaction left open by either failed commit would get in the way of this ordinary update.
  ReadParent("P2");
  parent->BufferField(kParName).SetText("after");
  EXPECT_EQ(parentLinks.UpdateWithChildren(false), SevBenign);
  EXPECT_EQ(TakeReported(), Ids{});
  EXPECT_EQ(Column(*pd, kParName), (Texts{"one", "after"}));
}

TEST_F(Relations, CascadeDeleteRemovesDependentsAndTheirs) {
  Rules(RuleNone, RuleCascade, RuleNone, RuleCascade);
  ReadParent("P1");
  EXPECT_EQ(parentLinks.DeleteWithChildren(false), SevBenign);
  EXPECT_EQ(TakeReported(), Ids{});
  EXPECT_EQ(Column(*pd, kParCode), (Texts{"P2"}));
  // Deleting P1 takes children C1 and C2, and through them grandchildren 1 to 3, which leaves one
  // record at each level.
  EXPECT_EQ(Column(*cd, kChiCode), (Texts{"C3"}));
  EXPECT_EQ(Column(*gd, kGraChild), (Texts{"C3"}));
  for (FileAccess* a : {child, grand}) EXPECT_EQ(a->OpenCount(), 0);
}

TEST_F(Relations, ClearOnDeleteKeepsTheDependentsWithBlankLinks) {
  Rules(RuleNone, RuleClear, RuleNone, RuleCascade);
  ReadParent("P1");
  EXPECT_EQ(parentLinks.DeleteWithChildren(false), SevBenign);
  EXPECT_EQ(Column(*pd, kParCode), (Texts{"P2"}));
  EXPECT_EQ(Column(*cd, kChiParent), (Texts{"", "", "P2"}));
  // The children are changed, not deleted, so their own cascade rule for deletes does not come
  // into play and all four grandchildren stay.
  EXPECT_EQ(Column(*gd, kGraChild).size(), 4u);
}

// The refusal is final: trying again could only repeat it.
TEST_F(Relations, RestrictOnDeleteReportsError33AndDoesNotOfferToTryAgain) {
  Rules(RuleNone, RuleRestrict);
  ReadParent("P1");
  answers = {ButtonOk, ButtonYes, ButtonOk, ButtonNo};  // a Yes to 36 would only refuse again
  EXPECT_EQ(parentLinks.DeleteWithChildren(false), SevNotify);
  // Only the refusal itself is shown, without the failure message 13 or the question 36.
  EXPECT_EQ(TakeReported(), (Ids{33}));
  EXPECT_EQ(Column(*pd, kParCode), (Texts{"P1", "P2"}));
  EXPECT_EQ(Column(*cd, kChiId).size(), 3u);
}

// A refusal deep in the tree, by a dependent without transactions of its
// own, still ends the transaction its parent started: the thread's next
// update works.
TEST_F(Relations, ARefusingDependentWithoutTransactionsStillEndsTheParentsTransaction) {
  // Only the parent is left to start a transaction, so a refusal found two levels down has to be
  // carried back up to it.
  childLinks.USELOGOUT = 0;
  grandLinks.USELOGOUT = 0;
  // The parent's delete cascades to C1 and C2, but these have grandchildren and the second
  // relation restricts, so the whole delete is refused.
  Rules(RuleNone, RuleCascade, RuleNone, RuleRestrict);
  ReadParent("P1");
  EXPECT_EQ(parentLinks.DeleteWithChildren(false), SevNotify);
  EXPECT_EQ(TakeReported(), (Ids{33}));
  // Still three children: whatever the cascade had removed before the refusal is back.
  EXPECT_EQ(Column(*cd, kChiId).size(), 3u);
  ReadParent("P2");
  parent->BufferField(kParName).SetText("after");
  EXPECT_EQ(parentLinks.UpdateWithChildren(false), SevBenign);
  EXPECT_EQ(TakeReported(), Ids{});
  EXPECT_EQ(Column(*pd, kParName), (Texts{"one", "after"}));
}

TEST_F(Relations, AFailedDeleteAnsweredYesRepeatsTheWholeAttempt) {
  Rules(RuleNone, RuleCascade);
  ReadParent("P1");
  Injector inj(*parent->FILE);
  // Only one parent delete fails, so the first attempt is rolled back and the second succeeds.
  // That accounts for the two logouts and the single rollback counted below.
  inj.Fail(rt::OpDelete, rt::ErrAccessDenied);
  answers = {ButtonOk, ButtonYes};
  std::vector<bool> cursor;
  SetBusyCursorHandler([&](bool busy) { cursor.push_back(busy); });
  EXPECT_EQ(parentLinks.DeleteWithChildren(false), SevBenign);
  // The handler refers to the local list, so it is taken out before that list goes out of scope.
  SetBusyCursorHandler(nullptr);
  EXPECT_EQ(cursor, (std::vector<bool>{true, false, true, false}));  // busy during each attempt
  EXPECT_EQ(TakeReported(), (Ids{13, 36}));
  EXPECT_EQ(inj.Count(rt::OpLogout), 2);
  EXPECT_EQ(inj.Count(rt::OpRollback), 1);
  EXPECT_EQ(Column(*pd, kParCode), (Texts{"P2"}));
  EXPECT_EQ(Column(*cd, kChiCode), (Texts{"C3"}));
}

TEST_F(Relations, ADeclinedQuestionCancelsTheDelete) {
  ReadParent("P1");
  answers = {ButtonNo};
  // With true the question comes first. The No ends the call with SevCancel, and message 11 is the
  // only one shown.
  EXPECT_EQ(parentLinks.DeleteWithChildren(true), SevCancel);
  EXPECT_EQ(TakeReported(), Ids{11});
  EXPECT_EQ(Column(*pd, kParCode).size(), 2u);
}

TEST_F(Relations, TwoRelationsToOneFileOpenItOnceAndCloseItOnce) {
  parentLinks.declare = [this](Links& l) {
    l.AddRelation(&childLinks, RuleCascade, RuleNone, kChiParentKey, {{kParCode, kChiParent}});
    l.AddRelation(&childLinks, RuleNone, RuleNone, kChiCodeKey, {{kParName, kChiCode}});
  };
  parent->OpenFile();
  EXPECT_EQ(parentLinks.OpenAll(false), SevBenign);
  EXPECT_EQ(child->OpenCount(), 1);
  // Just one of the two relations records that it opened the child, so CloseAll closes the file
  // once and the counts balance.
  EXPECT_EQ((*parentLinks.RELATIONS)[0].OPENED + (*parentLinks.RELATIONS)[1].OPENED, 1);
  EXPECT_EQ(parentLinks.CloseAll(false), SevBenign);
  EXPECT_EQ(child->OpenCount(), 0);
  EXPECT_EQ(parent->OpenCount(), 1);
  EXPECT_EQ(childLinks.declared, 0);  // a nested walk without forcing declares nothing
}

TEST_F(Relations, FastScanGoesOnlyToOpenFilesOfTheChosenScope) {
  Rules(RuleNone, RuleNone);
  Injector mine(*parent->FILE);
  Injector theirs(*child->FILE);
  parentLinks.SetFastScan(true, 0);
  EXPECT_EQ(mine.Count(rt::OpSend), 0);  // not open
  parent->OpenFile();
  // Scope 0 takes in the file itself and none of its relations.
  parentLinks.SetFastScan(true, 0);
  EXPECT_EQ(mine.Count(rt::OpSend), 1);
  EXPECT_EQ(theirs.Count(rt::OpSend), 0);
  child->OpenFile();
  parentLinks.SetFastScan(false, 1);  // relations without a key: none
  EXPECT_EQ(theirs.Count(rt::OpSend), 0);
  // Scope 2 includes relations that have a key, so the child, now open, gets its one call.
  parentLinks.SetFastScan(false, 2);
  EXPECT_EQ(theirs.Count(rt::OpSend), 1);
}

// A top file whose driver has no transactions enrols its dependents and
// then starts none: they must not wait for the next, unrelated update.
TEST_F(Relations, DependentsEnrolledForATransactionThatNeverStartsAreForgotten) {
  rt::RecordLayout l;
  l.AddString("LOG:CODE", 6);
  rt::FileDecl notes("Notes", "LOG", dir_ + "/notes.log", std::move(l), rt::DriverKind::Text);
  FileAccess& a = Make(notes);
  a.OpenFile();
  Links links;
  links.Setup(&a, true);
  links.declare = [this](Links& me) {
    // Field 1 is the only field of this text file; it plays the part of the parent code.
    me.AddRelation(&childLinks, RuleCascade, RuleNone, kChiParentKey, {{1, kChiParent}});
  };
  // The result is not checked, since the test is about what this call leaves behind for the next
  // update on the thread.
  links.UpdateWithChildren(false);
  EXPECT_EQ(links.USELOGOUT, 0);
  // Takes away any messages from the first update, so the later check sees only those of the
  // second.
  TakeReported();
  ReadParent("P2");
  parent->BufferField(kParName).SetText("after");
  EXPECT_EQ(parentLinks.UpdateWithChildren(false), SevBenign);
  EXPECT_EQ(TakeReported(), Ids{});
  EXPECT_EQ(Column(*pd, kParName), (Texts{"one", "after"}));
  // These links are local to the test, so TearDown does not shut them down.
  links.Shutdown();
}

TEST_F(Relations, ADriverWithoutTransactionsTurnsThemOffForGood) {
  rt::RecordLayout l;
  l.AddString("LOG:TEXT", 20);
  rt::FileDecl notes("Notes", "LOG", dir_ + "/notes.log", std::move(l), rt::DriverKind::Text);
  FileAccess& a = Make(notes);
  a.OpenFile();
  Links links;
  links.Setup(&a, true);
  // Lack of transactions is not an error: the call succeeds without a message and sets USELOGOUT
  // to 0, so later updates through these links do not ask for one.
  EXPECT_EQ(links.EnrolInTransaction(), SevBenign);
  EXPECT_EQ(links.USELOGOUT, 0);
  EXPECT_EQ(TakeReported(), Ids{});
  links.Shutdown();
}

}  // namespace
}  // namespace kit::test
