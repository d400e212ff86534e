// The locator's search value built from the typed text, without a window.
#include "browse/list_locator.h"

#include <gtest/gtest.h>

#include "browse_page_fixture.h"

namespace kit::test {
namespace {

class LocatorTest : public BrowsePageTest {
 protected:
  void SetUp() override {
    BrowsePageTest::SetUp();
    Open(5);
    browse_.SelectSortOrder(2);  // by name
    browse_.AttachLocator(&locator_);
    locator_.Setup(0, file_->Field(kPartName), 1, &browse_);
    browse_.WINDOWCOMPONENT.Refresh(0);
  }
  void TearDown() override {
    browse_.ActiveSort()->LOCATOR = nullptr;
    BrowsePageTest::TearDown();
  }
  std::string Search() { return Clip(file_->Field(kPartName).Text()); }

  IncrementalListLocator locator_;
};

TEST_F(LocatorTest, TheSearchValueIsTheTypedTextUpperCasedAndQuoted) {
  locator_.SetTypedText("o'brien");
  locator_.UpdateSearchValue();
  EXPECT_EQ(Search(), "O''BRIEN");
  locator_.NOCASE = 0;
  locator_.UpdateSearchValue();
  EXPECT_EQ(Search(), "o''brien");
}

TEST_F(LocatorTest, ADescendingOrderEndsTheSearchValueWithCharacter254) {
  browse_.DefineOrder("-UPPER(PRT:NAME)");
  browse_.ResetView();
  locator_.SetTypedText("12");
  locator_.UpdateSearchValue();
  EXPECT_EQ(Search(), "12\xFE");
}

TEST_F(LocatorTest, TypedTextIsCutAt39CharactersAndClearedBySearchChanges) {
  locator_.SetTypedText(std::string(50, 'x'));
  EXPECT_EQ(locator_.GetTypedText(), std::string(39, 'x'));
  locator_.ClearSearch();
  EXPECT_EQ(locator_.GetTypedText(), "");
  EXPECT_EQ(Search(), "");
  locator_.SetTypedText("abc");
  locator_.BindSearchField(file_->Field(kPartName));
  EXPECT_EQ(locator_.GetTypedText(), "");
  // Another sort order clears the locator of the new one.
  locator_.SetTypedText("abc");
  browse_.SelectSort(1, 0);
  browse_.SelectSort(2, 0);
  EXPECT_EQ(locator_.GetTypedText(), "");
}

TEST_F(LocatorTest, AnEntryNotAcceptedOrWithoutALocatorMovesNothing) {
  browse_.CURRENTCHOICE = 3;
  browse_.CopyRowToRecord();
  browse_.ApplyLocatorEntry();  // no control was accepted
  EXPECT_EQ(Highlighted(), 3);
  EXPECT_EQ(locator_.AcceptEntry(), 0);  // nothing typed
}

// A blank entry is blank whatever the search field makes of it: a number
// field holds 0, a descending order's value its end mark.
TEST_F(LocatorTest, AnEntryAcceptedBlankIsBlankInEveryOrder) {
  struct Case {
    const char* name;
    int sort;
    int field;
    const char* order;  // "" the sort order's own
  } cases[] = {
      {"a number", 1, kPartId, ""},
      {"text, descending", 2, kPartName, "-UPPER(PRT:NAME)"},
      {"a number, descending", 1, kPartId, "-PRT:ID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    browse_.SelectSortOrder(c.sort);
    if (*c.order) browse_.DefineOrder(c.order);
    browse_.ResetView();
    locator_.Setup(0, file_->Field(c.field), 1, &browse_);
    locator_.SetTypedText("");
    EXPECT_EQ(locator_.AcceptEntry(), 0);
    locator_.SetTypedText("  ");
    EXPECT_EQ(locator_.AcceptEntry(), 0);
    locator_.SetTypedText("1");
    EXPECT_EQ(locator_.AcceptEntry(), 1);
  }
}

}  // namespace
}  // namespace kit::test
