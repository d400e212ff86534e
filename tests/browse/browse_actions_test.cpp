// Record actions of a browse list that runs an update procedure, and how
// the page follows the record afterwards.
#include <gtest/gtest.h>

#include "browse/sql_clauses.h"
#include "browse_page_fixture.h"
#include "window/requests.h"

namespace kit::test {
namespace {

// In these cases a clause is the whole word SQL followed by a parenthesis, with or without a blank
// before it. "SQL (b > 2)" loses that blank when the comparison goes in front, while a bare "SQL"
// and "NOSQL(x)" come back unchanged.
TEST(SqlClauses, EachClauseBecomesAComparisonThatHolds) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"SQL(a=1)", " ''=SQL(a=1)"},
      {"(SQL(a)|SQL(b))", "( ''=SQL(a)| ''=SQL(b))"},
      {"PRT:ID = 1 AND SQL (b > 2)", "PRT:ID = 1 AND  ''=SQL(b > 2)"},
      {"~SQL(x)", "~ ''=SQL(x)"},
      {"NOSQL(x) AND MYSQL (y)", "NOSQL(x) AND MYSQL (y)"},  // not the word SQL
      {"PRT:ID = 1", "PRT:ID = 1"},
      {"SQL", "SQL"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RewriteSqlClauses(c.in), c.out) << c.in;
}

// A window whose update procedure records what it was asked and can ask
// for the next record once.
class ProcedureWindow : public WindowController {
 public:
  uint8_t CallProcedure(int32_t number, uint8_t request) override {
    // The id is taken before the callback runs, because the callback may change the buffer.
    calls.push_back({number, request, file->Field(kPartId).Number().ToInt()});
    if (before) before();
    // The exchange hands out next once and 0 from then on, so the repeat a test asks for ends
    // after one more call.
    if (VCRREQUEST) *VCRREQUEST = std::exchange(next, 0);
    return answer;
  }
  struct Call {
    int32_t number;
    uint8_t request;
    long id;  // the record the procedure found in the buffer
    bool operator==(const Call&) const = default;
  };
  rt::File* file = nullptr;
  std::vector<Call> calls;
  std::function<void()> before;
  int32_t next = 0;
  uint8_t answer = RespCompleted;
};

class ActionTest : public BrowsePageTest {
 protected:
  // Goes straight to PartTest, so window_ is not set up here: procedure_ is the window the list is
  // attached to.
  void SetUp() override {
    PartTest::SetUp();
    procedure_.file = file_;
    procedure_.VCRREQUEST = &vcr_;
    procedure_.Setup();
    rows_.Setup(&queue_, queue_.What(4), 0);
    AddParts(25);
    browse_.Setup(&list_, &rows_, view_.get(), links_.get(), &procedure_);
    browse_.DefineSortOrder(nullptr, kPartIdKey);
    browse_.BindColumn(file_->Field(kPartId), queue_.What(1));
    browse_.BindColumn(file_->Field(kPartName), queue_.What(2));
    browse_.ASKPROCEDURE = 7;
    browse_.WINDOWCOMPONENT.Refresh(0);
  }
  // The list is shut down first, while the window, view and links it was set up with still exist.
  void TearDown() override {
    browse_.Shutdown();
    procedure_.Shutdown();
    PartTest::TearDown();
  }
  // Sets the row in both the list and the control, then fills the record buffer, which is where
  // CallProcedure finds the id.
  void Highlight(int32_t row) {
    browse_.CURRENTCHOICE = row;
    list_.selected = row;
    browse_.CopyRowToRecord();
  }
  // Rewrites the part in the buffer as the update procedure would.
  // Answers the PUT's code.
  int Rewrite(long id, long newId) {
    file_->Field(kPartId).SetText(std::to_string(id));
    // Reading by key makes the part current for the PUT. If the read fails, its code is answered
    // and nothing is written.
    if (int code = file_->Get(kPartIdKey)) return code;
    file_->Field(kPartId).SetText(std::to_string(newId));
    return file_->Put();
  }

  ProcedureWindow procedure_;
  int32_t vcr_ = 0;
};

TEST_F(ActionTest, TheProcedureRunsForTheHighlightedRowAndAgainForTheNextOneItAsksFor) {
  Highlight(3);
  procedure_.next = NavNext;
  // The procedure reads the record it was given, which leaves it current.
  procedure_.before = [&] { ASSERT_EQ(file_->Get(kPartIdKey), 0); };
  EXPECT_EQ(browse_.RunRecordAction(ReqChange), RespCompleted);
  // The request stays ReqChange for part 4: NavNext moves the highlight, not the kind of action.
  EXPECT_EQ(procedure_.calls,
            (std::vector<ProcedureWindow::Call>{{7, ReqChange, 3}, {7, ReqChange, 4}}));
  EXPECT_EQ(Highlighted(), 4);
  EXPECT_EQ(vcr_, 0);
}

TEST_F(ActionTest, AChangedRecordThatLeavesTheFilterLeavesThePage) {
  browse_.DefineFilter("PRT:ID < 20");
  // The forced reload puts the new filter into effect before a row is highlighted.
  browse_.SelectSort(1, 1);
  Highlight(5);
  procedure_.before = [&] { EXPECT_EQ(Rewrite(5, 30), 0); };
  browse_.RunRecordAction(ReqChange);
  EXPECT_EQ(Page(), (std::vector<long>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11}));
}

// Part 5 becomes 30, the highest id, so the page around it is the last one: nine parts from 17 to
// 25, then 30.
TEST_F(ActionTest, WithoutAFilterThePageIsRebuiltAroundTheWrittenRecord) {
  Highlight(5);
  procedure_.before = [&] { EXPECT_EQ(Rewrite(5, 14), 40); };  // 14 is taken: refused
  browse_.RunRecordAction(ReqChange);
  // The procedure answered RespCompleted although its PUT was refused, and the highlight still
  // stays on the unchanged part.
  EXPECT_EQ(Highlighted(), 5);
  procedure_.before = [&] { EXPECT_EQ(Rewrite(5, 30), 0); };
  browse_.RunRecordAction(ReqChange);
  EXPECT_EQ(Highlighted(), 30);
  EXPECT_EQ(Page(), (std::vector<long>{17, 18, 19, 20, 21, 22, 23, 24, 25, 30}));
}

TEST_F(ActionTest, ADeletedRecordLeavesAndACancelledActionReloads) {
  Highlight(2);
  procedure_.before = [&] {
    file_->Field(kPartId).SetText("2");
    ASSERT_EQ(file_->Get(kPartIdKey), 0);
    ASSERT_EQ(file_->Delete(), 0);
  };
  browse_.RunRecordAction(ReqDelete);
  EXPECT_EQ(Page(), (std::vector<long>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

  // Row 2 now holds part 3. After a cancel the page is read again where it stood, so 3 drops out
  // and 12 moves in, but the page does not follow the record to 40.
  procedure_.answer = RespCancelled;
  procedure_.before = [&] { EXPECT_EQ(Rewrite(3, 40), 0); };  // written all the same
  Highlight(2);
  browse_.RunRecordAction(ReqChange);
  EXPECT_EQ(Page(), (std::vector<long>{1, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(ActionTest, AnInsertStartsFromAClearedRecordAndNavInsertAsksForAnother) {
  procedure_.next = NavInsert;
  procedure_.before = [&] {
    // CallProcedure logs the call before running the callback, so size 1 means the first call. The
    // second one adds nothing.
    if (procedure_.calls.size() == 1) {
      file_->Field(kPartId).SetText("50");
      file_->Field(kPartName).SetText("N050");
      ASSERT_EQ(file_->Add(), 0);
    }
  };
  browse_.RunRecordAction(ReqInsert);
  ASSERT_EQ(procedure_.calls.size(), 2u);
  EXPECT_EQ(procedure_.calls[0].request, ReqInsert);
  EXPECT_EQ(procedure_.calls[0].id, 0);  // a cleared buffer
  EXPECT_EQ(procedure_.calls[1].request, ReqInsert);
  // The buffer is cleared again, so the 50 of the first insert does not carry over.
  EXPECT_EQ(procedure_.calls[1].id, 0);
}

}  // namespace
}  // namespace kit::test
