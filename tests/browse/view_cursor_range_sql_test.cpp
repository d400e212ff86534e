// Range limits on a case-insensitive key go to SQL whole: the text the
// view cursor writes (UPPER(field) = UPPER('value'), >= and <=) is no
// longer tested record by record, and gives the records of the range.
#include <gtest/gtest.h>

#include "browse/view_cursor.h"
#include "browse_fixture.h"
#include "runtime/data/record_layout.h"

namespace kit::test {
namespace {

class ViewCursorRangeSql : public PartTest {
 protected:
  void SetUp() override {
    PartTest::SetUp();
    AddParts(30);
    cursor_.Setup(view_.get(), links_.get(), nullptr);
  }
  void TearDown() override {
    cursor_.Shutdown();
    PartTest::TearDown();
  }
  std::vector<long> ReadAll(bool forward) {
    std::vector<long> ids;
    while ((forward ? cursor_.ReadNext() : cursor_.ReadPrevious()) == SevBenign) ids.push_back(Id());
    return ids;
  }
  ViewCursor cursor_;
};

TEST_F(ViewCursorRangeSql, FixedAndRangeLimitsOnTheNameKeyRunAsSql) {
  rt::RecordLayout vars;
  vars.AddString("NAME", 20);
  vars.AddString("LOW", 20);
  vars.AddString("HIGH", 20);
  std::vector<std::byte> buf(vars.Size());
  auto var = [&](int n) { return rt::AnyRef::InRecord(buf.data(), *vars.Field(n)); };
  var(1).SetText("n007");  // another case than the file's "N007"
  var(2).SetText("n012");
  var(3).SetText("N015");

  cursor_.DeclareSortOrder(kPartNameKey);
  cursor_.SetLimitType(LimitFixed);
  cursor_.AddRangePair(var(1), var(1));
  cursor_.ResetView();
  EXPECT_TRUE(view_->FilterInSql()) << view_->Filter();
  EXPECT_EQ(ReadAll(true), (std::vector<long>{7}));

  cursor_.DeclareSortOrder(kPartNameKey);
  cursor_.SetLimitType(LimitRange);
  cursor_.AddRangePair(var(2), var(2));
  cursor_.AddRangePair(var(3), var(3));
  cursor_.ResetView();
  EXPECT_TRUE(view_->FilterInSql()) << view_->Filter();
  EXPECT_EQ(ReadAll(true), (std::vector<long>{12, 13, 14, 15}));
  cursor_.ResetView();
  EXPECT_EQ(ReadAll(false), (std::vector<long>{15, 14, 13, 12}));
  EXPECT_TRUE(TakeReported().empty());
}

}  // namespace
}  // namespace kit::test
