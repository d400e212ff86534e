// The variance report's lines and totals, checked exactly in its CSV; the
// large-department path and the window's row-by-number access give the
// same rows as a plain read.
#include "app/count/report_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "app/count/report_source.h"
#include "app/tools/count_data.h"
#include "app/csv.h"
#include "data/file_access.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/storage/file.h"
#include "test_data_folder.h"

namespace app::count {
namespace {

// Each test gets a data folder and an open dictionary of its own. The order within a test is Load,
// which imports the count lines, then Open, which opens and claims the file; Csv calls Open
// itself. open_ records that Open got as far as the claim, and TearDown closes the file only then.
class Report : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = rud_test::MakeTestDataFolder("report");
    ASSERT_FALSE(dir_.empty());
    OpenDictionary();
  }
  // Undoes the set-up from the inside out: the count file, the dictionary, this thread's files,
  // and only then the folder, so that the files are let go before the folder that holds them is
  // removed.
  void TearDown() override {
    if (open_) PIDetailAccess()->CloseFile();
    CloseDictionary();
    rt::EndThreadFiles();
    rud_test::RemoveTestDataFolder(dir_);
  }
  // Count lines as "sort,sku,description,old,new,cost,department,scanned".
  void Load(const std::string& rows) {
    // The header row is joined on here, so rows holds data lines only, and an empty rows imports
    // no lines at all. Callers write their values by position and must keep this column order.
    std::istringstream in("PID:SORTNUMBER,PID:SKU,PID:DESCRIPTION,PID:OLDONHAND,PID:NEWONHAND,PID:COST,"
                          "PID:DEPARTMENT,PID:SCANNED\n" + rows);
    tools::ImportSummary s = tools::ImportCsv(in, *PIDetailAccess());
    ASSERT_EQ(s.error, "");
    // problems[0] is read only when the assertion fails, and then the list has at least one entry.
    ASSERT_TRUE(s.problems.empty()) << s.problems[0].reason;
  }
  void Open() {
    kit::FileAccess& a = *PIDetailAccess();
    a.OpenFile();
    ASSERT_EQ(a.ClaimFile(kit::UseBorrow), kit::SevBenign);
    open_ = true;
  }
  // Comes straight after Load and only once for each SetUp, because it opens the file itself.
  std::string Csv(ReportLines lines) {
    Open();
    std::ostringstream out;
    std::string error;
    EXPECT_TRUE(WriteReportCsv(lines, out, &error)) << error;
    std::string s = out.str();
    // Line ends become a plain \n so that the expected texts can be written that way. The loop
    // ends when no \r\n is left.
    for (size_t p; (p = s.find("\r\n")) != std::string::npos;) s.replace(p, 2, "\n");
    return s;
  }
  // Reads r to its end and joins five cells of each row, so that two ways of reading can be
  // compared as lists of strings. Error() is checked after the loop, so a read cut short by an
  // error does not pass for a short report.
  static std::vector<std::string> Read(ReportReader& r) {
    std::vector<std::string> rows;
    ReportRow row;
    while (r.Next(row)) {
      ReportCells c = CellsOf(row);
      rows.push_back(c.department + "|" + c.sku + "|" + c.description + "|" + c.difference + "|" + c.value);
    }
    EXPECT_EQ(r.Error(), "");
    return rows;
  }

  std::string dir_;
  bool open_ = false;
};

constexpr const char* kHeader = "Department,SKU,Description,Old On Hand,New On Hand,Difference,Cost,Value\n";

TEST_F(Report, TotalsAreExactInTheCsv) {
  struct Case {
    const char* name;
    const char* rows;
    ReportLines lines;
    const char* csv;  // after the header
  };
  // Values are difference times cost, rounded to cents: 1 x 0.125 gives 0.13, -1 x 0.005 gives
  // -0.01 and -3 x 0.335 = -1.005 gives -1.01, which add up to the -0.89 of the totals.
  // Departments sort as numbers, so -5 comes before 30. Within a department the lines follow the
  // SKU without regard to case, so A-9 precedes c-1 although its sort number is higher.
  const Case cases[] = {
      {"an empty file has a grand total of nothing", "", ReportLines::All, ",,Grand total,0.00,0.00,0.00,,0.00\n"},
      {"half a cent rounds away from zero, both ways; negative differences",
       "1,A,up,1,2,0.125,10,Y\n2,B,down,3,2,0.005,10,Y\n3,C,down more,4,1,0.335,10,Y\n", ReportLines::All,
       "10,A,up,1.00,2.00,1.00,0.125,0.13\n"
       "10,B,down,3.00,2.00,-1.00,0.005,-0.01\n"
       "10,C,down more,4.00,1.00,-3.00,0.335,-1.01\n"
       "10,,Department 10 total,8.00,5.00,-3.00,,-0.89\n"
       ",,Grand total,8.00,5.00,-3.00,,-0.89\n"},
      {"zero cost is worth nothing; a department of one line has its subtotal; departments in order",
       "1,Z,free,5,9,0,30,Y\n2,Q,only,2,2.5,1.999,-5,Y\n", ReportLines::All,
       "-5,Q,only,2.00,2.50,0.50,1.999,1.00\n"
       "-5,,Department -5 total,2.00,2.50,0.50,,1.00\n"
       "30,Z,free,5.00,9.00,4.00,0.000,0.00\n"
       "30,,Department 30 total,5.00,9.00,4.00,,0.00\n"
       ",,Grand total,7.00,11.50,4.50,,1.00\n"},
      {"differences only leaves out equal lines and departments without a difference; SKUs in any case",
       "1,b-2,same,4,4,1,10,Y\n2,c-1,more,1,3,2,20,Y\n3,A-9,less,5,0,1.5,20,\n4,B-1,equal,7,7,3,20,Y\n",
       ReportLines::Differences,
       "20,A-9,less,5.00,0.00,-5.00,1.500,-7.50\n"
       "20,c-1,more,1.00,3.00,2.00,2.000,4.00\n"
       "20,,Department 20 total,6.00,3.00,-3.00,,-3.50\n"
       ",,Grand total,6.00,3.00,-3.00,,-3.50\n"},
      {"not counted yet: a blank scan mark, whatever the quantities",
       "1,b-2,same,4,4,1,10,\n2,c-1,more,1,3,2,20,Y\n3,A-9,less,5,0,1.5,20,\n", ReportLines::Uncounted,
       "10,b-2,same,4.00,4.00,0.00,1.000,0.00\n"
       "10,,Department 10 total,4.00,4.00,0.00,,0.00\n"
       "20,A-9,less,5.00,0.00,-5.00,1.500,-7.50\n"
       "20,,Department 20 total,5.00,0.00,-5.00,,-7.50\n"
       ",,Grand total,9.00,4.00,-5.00,,-7.50\n"},
      {"a cell a spreadsheet would run as a formula is text; negative numbers stay numbers",
       "1,=1+1,\"=cmd|' /C calc'!A0\",1,0,2,10,Y\n2,+A,-minus,0,3,1,10,Y\n3,-12,\"-1,5\",0,1,1,10,Y\n"
       "4,@B,@SUM(A1),0,1,1,10,Y\n",
       ReportLines::Differences,
       "10,'+A,'-minus,0.00,3.00,3.00,1.000,3.00\n"
       "10,-12,\"'-1,5\",0.00,1.00,1.00,1.000,1.00\n"
       "10,'=1+1,'=cmd|' /C calc'!A0,1.00,0.00,-1.00,2.000,-2.00\n"
       "10,'@B,'@SUM(A1),0.00,1.00,1.00,1.000,1.00\n"
       "10,,Department 10 total,1.00,5.00,4.00,,3.00\n"
       ",,Grand total,1.00,5.00,4.00,,3.00\n"},
      {"a description with a comma is quoted", "1,S,\"Bolt, hex\",1,0,2,10,Y\n", ReportLines::Differences,
       "10,S,\"Bolt, hex\",1.00,0.00,-1.00,2.000,-2.00\n10,,Department 10 total,1.00,0.00,-1.00,,-2.00\n"
       ",,Grand total,1.00,0.00,-1.00,,-2.00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture has already run SetUp once, so each case first takes down the previous folder
    // and then builds a new one. TearDown leaves open_ as it was; clearing it keeps the new case
    // from looking open before Csv has opened its file.
    TearDown();
    open_ = false;
    SetUp();
    Load(c.rows);
    EXPECT_EQ(Csv(c.lines), std::string(kHeader) + c.csv);
  }
}

// A leading =, +, @, tab or carriage return always gets the apostrophe, even in "+1". A leading
// minus gets it only when the cell is not a plain negative number: "-12.30" and "-.5" stay, "-"
// and "-1-2" do not. The first character decides, so "a=b" and " =x" are left alone.
TEST(SpreadsheetCell, OnlyWhatASpreadsheetWouldRunGetsAnApostrophe) {
  const std::pair<const char*, const char*> cases[] = {
      {"=1+1", "'=1+1"}, {"+1", "'+1"}, {"@A1", "'@A1"}, {"\tx", "'\tx"}, {"\rx", "'\rx"},
      {"-x", "'-x"},     {"-", "'-"},   {"-1-2", "'-1-2"}, {"-12.30", "-12.30"}, {"-.5", "-.5"},
      {"", ""},          {"a=b", "a=b"}, {" =x", " =x"}, {"12", "12"}, {"'quoted", "'quoted"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(SpreadsheetCell(in), out) << in;
    // The same cell appended in place, quoted where it needs it.
    std::string line = "x", expected = "x";
    // Both strings start with "x" to show that the field is added after what is already there. The
    // expected one quotes the text that already has its apostrophe, so the apostrophe belongs
    // inside the quotes.
    AppendSpreadsheetField(line, in, false);
    AppendCsvField(expected, out, false);
    EXPECT_EQ(line, expected) << in;
  }
}

// 30 lines in three departments; SKUs given in reverse so that the sort
// has work to do, in both cases and of two lengths, so that the in-memory
// order must be the SKU key's.
std::string ThreeDepartments() {
  std::string rows;
  for (int i = 1; i <= 30; ++i) {
    rows += std::to_string(i) + (i % 2 ? ",s-" : ",S-") + std::to_string(i % 5 ? 100 - i : 10 - i / 5) + ",line " + std::to_string(i) + "," +
            std::to_string(i % 4) + ",1,0.5," + std::to_string(10 * (i % 3)) + ",Y\n";
  }
  return rows;
}

TEST_F(Report, ADepartmentTooLargeToSortInMemoryReadsTheSameRows) {
  Load(ThreeDepartments());
  Open();
  ReportReader sorted(ReportLines::All);
  ReportReader byKey(ReportLines::All, 3);  // every department is "large"
  std::vector<std::string> expected = Read(sorted);
  // Thirty lines, a subtotal for each of the three departments and the grand total. Ten lines a
  // department is well over the limit of 3 given to byKey.
  ASSERT_EQ(expected.size(), 30u + 3u + 1u);
  EXPECT_EQ(expected.front(), "0|S-4|line 30|-1.00|-0.50");
  EXPECT_EQ(Read(byKey), expected);
}

TEST_F(Report, TheWindowsRowsByNumberAreTheRowsInOrderFromAnyMark) {
  std::string rows;
  for (int i = 1; i <= 200; ++i) {
    // The SKUs fall from K-999 to K-800 as the sort number rises, so file order and report order
    // differ. The difference is 2 - i % 5, which is zero for 40 of the 200 lines; 160 lines, seven
    // subtotals and the grand total leave 168 rows.
    rows += std::to_string(i) + ",K-" + std::to_string(1000 - i) + ",x," + std::to_string(i % 5) + ",2,1.25," +
            std::to_string(i % 7) + ",Y\n";
  }
  Load(rows);
  Open();
  ReportReader plain(ReportLines::Differences);
  std::vector<std::string> expected = Read(plain);
  ReportSource source;
  ASSERT_TRUE(source.Load(ReportLines::Differences));
  ASSERT_EQ(source.RowCount(), static_cast<long>(expected.size()));
  // With fewer rows the walk below would cross too few marks to show that reading can start again
  // from any of them.
  ASSERT_GT(source.RowCount(), 2 * ReportSource::kMarkEvery);
  // Backwards, so that every block is read again from its mark.
  for (long r = source.RowCount(); r >= 1; --r) {
    const ReportRow* row = source.Row(r);
    ASSERT_NE(row, nullptr) << r;
    ReportCells c = CellsOf(*row);
    // Rows are numbered from 1 in the source and from 0 in the vector, hence r - 1.
    EXPECT_EQ(c.department + "|" + c.sku + "|" + c.description + "|" + c.difference + "|" + c.value,
              expected[static_cast<size_t>(r - 1)])
        << r;
  }
  EXPECT_EQ(source.Cell(source.RowCount(), kFieldDescription), "Grand total");
}

// The texts of each page's row area, top to bottom (headings and the SKU
// or description of a row; numbers left out).
std::vector<std::vector<std::string>> PageRows(const rt::print::Document& d) {
  // A row is told by its y alone: the map keeps the first left-hand text found at each y and sorts
  // the rows from top to bottom. This relies on all texts of a row having exactly the same y.
  std::vector<std::vector<std::string>> pages;
  for (const auto& page : d.pages) {
    std::map<double, std::string> byY;
    for (const auto& t : page.texts) {
      if (t.align == rt::print::Align::Left && t.x < 110 && t.y > 95 && t.y < 800 && !byY.count(t.y)) byY[t.y] = t.text;
    }
    std::vector<std::string> rows;
    for (const auto& [y, text] : byY) rows.push_back(text);
    pages.push_back(rows);
  }
  return pages;
}

TEST_F(Report, EveryLineOnPaperIsUnderItsDepartmentsHeading) {
  // Department 10 with enough lines to run onto a second page, then
  // department 20 whose heading would fall on the last row of that page.
  std::string rows;
  // Runs on across the departments, so that no two lines share a sort number.
  int sort = 0;
  for (int i = 0; i < 60; ++i) rows += std::to_string(++sort) + ",A-" + std::to_string(100 + i) + ",a,1,2,1,10,Y\n";
  // Page 1: the heading and A-100..A-156.  Page 2: "(continued)",
  // A-157..A-159, the subtotal, the heading of 20, its lines and subtotal:
  // 20 has as many lines as leave only the last row for the heading of 30.
  int fill = kRowsPerPage - 1 - (1 + 3 + 1 + 1 + 1);
  for (int i = 0; i < fill; ++i) rows += std::to_string(++sort) + ",B-" + std::to_string(100 + i) + ",b,1,2,1,20,Y\n";
  rows += std::to_string(++sort) + ",C-1,c,1,2,1,30,Y\n";
  Load(rows);
  Open();
  DocumentSink sink;
  std::string error;
  ReportHeading heading{"Data: here", "2026-12-24 18:05", ReportLines::All};
  ASSERT_TRUE(WriteReportPages(heading, sink, &error)) << error;
  auto pages = PageRows(sink.Document());
  // Asserted, not just expected, because the checks below index the pages.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].front(), "Department 10");
  EXPECT_EQ(pages[0].size(), static_cast<size_t>(kRowsPerPage));
  EXPECT_EQ(pages[1].front(), "Department 10 (continued)");
  EXPECT_EQ(pages[1][1], "A-157");
  EXPECT_EQ(pages[1][5], "Department 20");
  EXPECT_EQ(pages[1].size(), static_cast<size_t>(kRowsPerPage - 1));
  // The heading of 30 would be the page's last row; it goes over with its line.
  EXPECT_EQ(pages[1].back(), "Department 20 total");
  // The heading has no "(continued)", since nothing of department 30 was printed on page 2.
  EXPECT_EQ(pages[2], (std::vector<std::string>{"Department 30", "C-1", "Department 30 total", "Grand total"}));
  for (size_t p = 0; p < pages.size(); ++p) {
    bool found = false;
    // Searches all the page's texts, because PageRows leaves the page number out. Page 1 must
    // already give the full count of pages.
    for (const auto& t : sink.Document().pages[p].texts) {
      found = found || t.text == "Page " + std::to_string(p + 1) + " of 3";
    }
    EXPECT_TRUE(found) << "page " << p + 1;
  }
}

}  // namespace
}  // namespace app::count
