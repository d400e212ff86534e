// Record operations in their reporting and Try forms.
#include <thread>

#include "data_fixture.h"
#include "errors/message_numbers.h"

namespace kit::test {
namespace {

// Covers reads, keyed gets, inserts, updates, deletes and field assignments through an access
// object, comparing the reporting form of an operation with its Try form. The fixture's Items
// makes a file of numbered records and returns an open access object placed at the start of the id
// key. Tests then edit the buffer, run an operation and check three things: the returned severity,
// LASTERROR and the message numbers from TakeReported. Injector makes chosen driver calls fail,
// and answers supplies the replies to questions.
class RecordOps : public DataTest {
 protected:
  // Record i gets id i and name "n" followed by i, so Items(2) holds 1/n1 and 2/n2. The
  // declaration is kept in decl_ because the access object goes on using its file after this
  // returns. Call it once per test, since a second call would replace that declaration.
  FileAccess& Items(int records) {
    decl_ = ItemDecl();
    Ready(*decl_);
    for (int i = 1; i <= records; ++i) Put(decl_->Instance(), {{kId, std::to_string(i)}, {kName, "n" + std::to_string(i)}});
    FileAccess& a = Make(*decl_);
    a.OpenFile();
    a.FILE->Set(kIdKey);
    return a;
  }
  std::unique_ptr<rt::FileDecl> decl_;
};

// Counts by rewinding and reading until Next returns an error code. It moves the file's position
// and overwrites the record buffer, so a caller that wants to read on must call Set again first.
int Count(rt::File& f) {
  int n = 0;
  f.Set();
  while (f.Next() == 0) ++n;
  return n;
}

TEST_F(RecordOps, ReadingPastTheEndSetsHitEndAndReportsNothing) {
  FileAccess& a = Items(2);
  EXPECT_EQ(a.ReadNext(), SevBenign);
  EXPECT_EQ(a.ReadNext(), SevBenign);
  EXPECT_FALSE(a.HitEnd());
  // Two records have been read, so the third read finds no more. That is an SevNotify without a
  // message, and only now does HitEnd turn true.
  EXPECT_EQ(a.ReadNext(), SevNotify);
  EXPECT_TRUE(a.HitEnd());
  // Stepping back from the end finds a record again, which must clear the end flag.
  EXPECT_EQ(a.TryReadPrevious(), SevBenign);
  EXPECT_FALSE(a.HitEnd());
  EXPECT_EQ(TakeReported(), Ids{});
}

TEST_F(RecordOps, ReadFailuresFollowTheTable) {
  struct Case {
    int code;
    bool skipHeld, report;
    Severity expected;
    int lastError;
    Ids reports;
  };
  // The last two rows differ only in the form called: on the same driver error the reporting read
  // shows message 1 and returns SevNotify, while the silent one returns SevFatal.
  const Case cases[] = {
      {rt::ErrRecordHeld, true, true, SevBenign, 0, {}},     // passed over silently
      {rt::ErrRecordHeld, false, true, SevNotify, 31, {31}},
      {rt::ErrRecordHeld, false, false, SevNotify, 31, {}},
      {rt::ErrDriver, false, true, SevNotify, 1, {1}},
      {rt::ErrDriver, false, false, SevFatal, 1, {}},
  };
  FileAccess& a = Items(3);
  Injector inj(*a.FILE);
  for (const Case& c : cases) {
    // Reset for each row, or the 31 left by the second row would satisfy the third without the
    // read having set it.
    a.LASTERROR = 0;
    a.SKIPHELDRECORDS = c.skipHeld;
    inj.Fail(rt::OpNext, c.code);
    EXPECT_EQ(c.report ? a.ReadNext() : a.TryReadNext(), c.expected) << c.code;
    EXPECT_EQ(a.LASTERROR, c.lastError) << c.code;
    EXPECT_EQ(TakeReported(), c.reports) << c.code;
  }
}

TEST_F(RecordOps, GetByKeyClearsTheBufferOnAMissTheTryFormDoesNot) {
  FileAccess& a = Items(3);
  a.BufferField(kId).SetText("2");
  ASSERT_EQ(a.GetByKey(kIdKey), SevBenign);
  EXPECT_EQ(Clip(a.BufferField(kName).Text()), "n2");
  a.BufferField(kId).SetText("9");
  EXPECT_EQ(a.TryGetByKey(kIdKey), SevNotify);
  // The failed Try form leaves the id that was searched for in the buffer; the reporting form
  // below clears the number to 0 and the name to blank.
  EXPECT_EQ(a.BufferField(kId).Text(), "9");
  EXPECT_EQ(a.GetByKey(kIdKey), SevNotify);
  EXPECT_EQ(a.BufferField(kId).Text(), "0");
  EXPECT_EQ(Clip(a.BufferField(kName).Text()), "");
  EXPECT_EQ(TakeReported(), Ids{});
}

TEST_F(RecordOps, DuplicateInsertNamesTheKeyTheTryFormOnlyKeepsError15) {
  FileAccess& a = Items(2);
  a.FILE->Clear();
  a.BufferField(kId).SetText("2");
  a.BufferField(kName).SetText("n1");  // a duplicate in a key that allows them
  a.LASTERROR = 0;
  EXPECT_EQ(a.AddRecord(), SevNotify);
  EXPECT_EQ(a.LASTERROR, 0);  // the reporting form leaves it alone
  ASSERT_EQ(texts.size(), 1u);
  // Both the id 2 and the name n1 already exist, but the message must name the id key, as only
  // that one refuses duplicates.
  EXPECT_NE(texts[0].find("duplicate entry for the key: ITM:IDKEY"), std::string::npos) << texts[0];
  EXPECT_EQ(TakeReported(), Ids{15});
  EXPECT_EQ(a.TryAddRecord(), SevNotify);
  EXPECT_EQ(a.LASTERROR, kMsgDuplicateKey);
  EXPECT_EQ(TakeReported(), Ids{});
  EXPECT_EQ(Count(*a.FILE), 2);
}

TEST_F(RecordOps, WriteFailuresMapToTheirErrors) {
  FileAccess& a = Items(2);
  Injector inj(*a.FILE);
  a.FILE->Clear();
  a.BufferField(kId).SetText("5");
  // The 2 makes the failure last for two inserts, one for the reporting form and one for the Try
  // form.
  inj.Fail(rt::OpAdd, rt::ErrAccessDenied, 2);
  EXPECT_EQ(a.AddRecord(), SevNotify);
  EXPECT_EQ(TakeReported(), Ids{4});
  EXPECT_EQ(a.TryAddRecord(), SevNotify);
  EXPECT_EQ(a.LASTERROR, kMsgRecordInsertError);
  EXPECT_EQ(TakeReported(), Ids{});

  a.BufferField(kId).SetText("1");
  // Fetches record 1 so that the updates below have a current record to write to.
  ASSERT_EQ(a.GetByKey(kIdKey), SevBenign);
  a.BufferField(kName).SetText("new");
  inj.Fail(rt::OpPut, rt::ErrAccessDenied, 2);
  EXPECT_EQ(a.ChangeRecord(), SevNotify);
  EXPECT_EQ(TakeReported(), Ids{28});
  EXPECT_EQ(a.TryChangeRecord(), SevNotify);
  EXPECT_EQ(a.LASTERROR, kMsgRecordNotUpdated);
  // Both injected failures are spent, so the same buffer can now be written.
  EXPECT_EQ(a.ChangeRecord(), SevBenign);

  inj.Fail(rt::OpDelete, rt::ErrAccessDenied);
  EXPECT_EQ(a.RemoveRecord(false), SevNotify);
  EXPECT_EQ(a.LASTERROR, kMsgRecordNotDeleted);
  EXPECT_EQ(TakeReported(), Ids{});  // the caller reports it
  EXPECT_EQ(Count(*a.FILE), 2);
}

TEST_F(RecordOps, DeclinedDeleteCancelsAndKeepsTheRecord) {
  FileAccess& a = Items(2);
  ASSERT_EQ(a.ReadNext(), SevBenign);
  answers = {ButtonNo};
  EXPECT_EQ(a.RemoveRecord(true), SevCancel);
  EXPECT_EQ(TakeReported(), Ids{11});
  EXPECT_EQ(Count(*a.FILE), 2);
  // Count has read to the end of the file, so the position is set back before record 1 is read for
  // the second delete.
  a.FILE->Set(kIdKey);
  ASSERT_EQ(a.ReadNext(), SevBenign);
  answers = {ButtonYes};
  EXPECT_EQ(a.RemoveRecord(true), SevBenign);
  EXPECT_EQ(Count(*a.FILE), 1);
}

// Refuses every field above the first that holds a negative quantity.
class CheckedItem : public FileAccess {
 public:
  // Judges kQty alone and passes the other fields. With report set it raises kMsgMustBeInFile,
  // otherwise it returns SevNotify silently, so the same rule serves both the reporting and the
  // Try checks.
  Severity CheckFieldRule(int field, bool report) override {
    ++checks;
    if (field == kQty && BufferField(kQty).Number().IsNegative()) {
      return report ? ReportError(kMsgMustBeInFile) : SevNotify;
    }
    return SevBenign;
  }
  int checks = 0;
};

TEST_F(RecordOps, AFailedFieldRuleStopsInsertsAndUpdates) {
  decl_ = ItemDecl();
  Ready(*decl_);
  Put(decl_->Instance(), {{kId, "1"}});
  auto& a = Make<CheckedItem>(*decl_);
  a.OpenFile();
  a.FILE->Clear();
  a.BufferField(kId).SetText("2");
  a.BufferField(kQty).SetText("-1");
  EXPECT_EQ(a.AddRecord(), SevNotify);
  EXPECT_EQ(TakeReported(), Ids{16});
  int failed = 0;
  // Checks the whole record without a message and hands back the number of the field that failed.
  EXPECT_EQ(a.CheckRecord(&failed), SevNotify);
  EXPECT_EQ(failed, kQty);
  EXPECT_EQ(a.TryCheckField(kQty), SevNotify);
  // Fields 1 to 2 leave out kQty, so the negative quantity still in the buffer does not matter. A
  // null pointer is accepted when the failing field is not wanted.
  EXPECT_EQ(a.CheckFields(1, 2, nullptr), SevBenign);
  a.BufferField(kId).SetText("1");
  ASSERT_EQ(a.GetByKey(kIdKey), SevBenign);
  a.BufferField(kQty).SetText("-3");
  // The same failed rule gives SevAsk on an update, where the insert above gave SevNotify.
  EXPECT_EQ(a.ChangeRecord(), SevAsk);
  TakeReported();
  a.BufferField(kId).SetText("1");
  // Reads the stored record over the buffer's -3, so the next check sees what the file holds.
  a.GetByKey(kIdKey);
  EXPECT_EQ(a.BufferField(kQty).Text(), "0");  // nothing was written
  EXPECT_EQ(Count(*a.FILE), 1);
}

TEST_F(RecordOps, AnUpdateOverAnotherStationsChangeReportsError7AndShowsTheirValues) {
  FileAccess& a = Items(2);
  // Watch has to come before the read it guards: the record fetched next is the one that the later
  // update is checked against.
  a.FILE->Watch();
  a.BufferField(kId).SetText("1");
  ASSERT_EQ(a.GetByKey(kIdKey), SevBenign);
  // The other station: its own thread, instance and access object.
  std::thread([&] {
    rt::File& theirs = decl_->Instance();
    ASSERT_EQ(theirs.Open(), 0);
    theirs.Field(kId).SetText("1");
    ASSERT_EQ(theirs.Get(kIdKey), 0);
    theirs.Field(kName).SetText("theirs");
    theirs.Field(kQty).SetText("7");
    ASSERT_EQ(theirs.Put(), 0) << rt::FileErrorTextNow();
    // Ends this thread's file instance while the thread is still alive.
    rt::EndThreadFiles();
  }).join();
  a.BufferField(kName).SetText("mine");
  // The record has changed since it was read, so nothing is written. The error path reads it
  // again, which replaces "mine" in the buffer with the other station's values.
  EXPECT_EQ(a.ChangeRecord(), SevNotify);
  EXPECT_EQ(TakeReported(), Ids{7});
  EXPECT_EQ(a.LASTERROR, kMsgRecordChangedByOther);
  EXPECT_EQ(Clip(a.BufferField(kName).Text()), "theirs");
  EXPECT_EQ(a.BufferField(kQty).Text(), "7");
  // Watched again by the re-read: a second try now writes.
  a.BufferField(kName).SetText("mine");
  EXPECT_EQ(a.ChangeRecord(), SevBenign);
  EXPECT_EQ(TakeReported(), Ids{});
}

// A value the field cannot hold is refused, not stored as another value:
// the field keeps what it had and error 18 names the field and its range.
TEST_F(RecordOps, AValueThatDoesNotFitItsFieldIsAnErrorNotAnotherValue) {
  FileAccess& a = Items(0);
  struct Case {
    int field;
    const char* value;
    bool fits;
    const char* range;  // in the message when it does not fit
  } cases[] = {
      {kQty, "99999.99", true, ""},         {kQty, "-99999.99", true, ""},
      {kQty, "100000", false, "-99999.99 to 99999.99"},
      {kQty, "123456789012", false, "-99999.99 to 99999.99"},
      {kId, "2147483648", false, "-2147483648 to 2147483647"},
      {kName, "twelve chars", true, ""},    {kName, "thirteen char", false, "0 to 12 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    a.FILE->Clear();
    // Starts from a known value, so that a field left alone can be told from one that was cleared
    // or cut short.
    a.BufferField(c.field).SetText(c.field == kName ? "kept" : "7");
    const std::string before = a.BufferField(c.field).Text();
    EXPECT_EQ(a.TryAssignField(c.field, c.value), c.fits ? SevBenign : SevNotify);
    EXPECT_TRUE(TakeReported().empty());
    EXPECT_EQ(a.AssignField(c.field, c.value), c.fits ? SevBenign : SevNotify);
    if (c.fits) {
      EXPECT_EQ(TakeReported(), Ids{});
      if (c.field == kName) {
        EXPECT_EQ(Clip(a.BufferField(c.field).Text()), c.value);
      } else {
        EXPECT_EQ(a.BufferField(c.field).Number(), rt::Decimal::ParseLeading(c.value));
      }
      continue;
    }
    // Copied before TakeReported, so the text checked below does not depend on what that call does
    // to the list.
    std::vector<std::string> shown = texts;
    EXPECT_EQ(TakeReported(), Ids{18});
    EXPECT_EQ(a.LASTERROR, kMsgMustBeInRange);
    EXPECT_EQ(a.BufferField(c.field).Text(), before);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(c.range), std::string::npos) << shown[0];
  }
  // A field number that the record does not have is answered with SevProgram, not with the
  // SevNotify of a bad value.
  EXPECT_EQ(a.AssignField(99, "1"), SevProgram);
}

}  // namespace
}  // namespace kit::test
