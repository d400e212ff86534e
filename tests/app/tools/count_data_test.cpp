// The count data tools: the CSV reader, import with its row checks,
// export, the round trip and the demonstration folder.
#include "app/tools/count_data.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/tools/csv.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/storage/file.h"

namespace app::tools {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows ReadAll(const std::string& text, std::vector<std::string>* errors = nullptr) {
  std::istringstream in(text);
  CsvReader r(in);
  Rows rows;
  std::vector<std::string> f;
  for (;;) {
    bool got = r.Next(f);
    if (!got && r.Error().empty()) break;
    if (got) rows.push_back(f);
    if (!got && errors) errors->push_back(std::to_string(r.Line()) + ": " + r.Error());
  }
  return rows;
}

TEST(CsvReader, ReadsQuotedFieldsAndEveryLineEnding) {
  struct Case { const char* text; Rows rows; };
  const Case cases[] = {
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
      {"\"x, y\",\"say \"\"hi\"\"\"\r\n", {{"x, y", "say \"hi\""}}},
      {"\"two\r\nlines\",z\n", {{"two\nlines", "z"}}},
      {",,\n", {{"", "", ""}}},
      {"\"\",a\n", {{"", "a"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.text), c.rows) << c.text;
}

TEST(CsvReader, MalformedRecordsAreErrorsAndTheNextRecordStillReads) {
  std::vector<std::string> errors;
  Rows rows = ReadAll("a\"b,c\n\"x\"y,z\nok,1\n\"open,2\n", &errors);
  EXPECT_EQ(rows, (Rows{{"ok", "1"}}));
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].substr(0, 2), "1:");
  EXPECT_EQ(errors[1].substr(0, 2), "2:");
  EXPECT_NE(errors[2].find("not closed"), std::string::npos);
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
  std::ostringstream out;
  WriteCsvRecord(out, {"plain", "a,b", "say \"x\"", "two\nlines", " lead", ""});
  EXPECT_EQ(out.str(), "plain,\"a,b\",\"say \"\"x\"\"\",\"two\nlines\",\" lead\",\r\n");
}

class CountData : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/rud-tools-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    rt::SetDataFolder(dir_);
    OpenDictionary();
  }
  void TearDown() override {
    CloseDictionary();
    rt::EndThreadFiles();
    rt::SetDataFolder("");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ImportSummary Import(const std::string& text) {
    std::istringstream in(text);
    return ImportCsv(in, *PIDetailAccess());
  }
  std::string Export() {
    std::ostringstream out;
    std::string error;
    EXPECT_GE(ExportCsv(*PIDetailAccess(), out, &error), 0) << error;
    return out.str();
  }
  int64_t Records() {
    kit::FileAccess& a = *PIDetailAccess();
    a.OpenFile();
    a.ClaimFile(kit::UseBorrow);
    a.FILE->Set(PID::PISORTKEY);
    int64_t n = 0;
    while (a.TryReadNext() == kit::SevBenign) ++n;
    a.CloseFile();
    return n;
  }
  std::string dir_;
};

TEST_F(CountData, BadRowsAreReportedWithTheirLinesAndSkippedWhole) {
  ImportSummary s = Import(
      "SortNumber,pid:sku,Description,PID:NEWONHAND,cost\r\n"
      "10,A-1,\"Bolt, hex\",12.5,1.250\r\n"
      "20,A-2,\"two\r\nlines\",3,0\r\n"         // lines 3 and 4
      "10,A-3,duplicate sort,1,1\r\n"           // line 5
      "30,A-4,bad number,twelve,1\r\n"          // 6
      "40,SKU-MUCH-TOO-LONG-X,long,1,1\r\n"     // 7
      "50,A-5,too precise,1.255,1\r\n"          // 8
      "60,A-6\r\n"                              // 9
      "70,A-7,fine,,\r\n"
      "80,A-8,big,100000,1\r\n");               // 11
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(s.rows, 9);
  EXPECT_EQ(s.imported, 3);
  ASSERT_EQ(s.problems.size(), 6u);
  const std::pair<int64_t, const char*> expected[] = {
      {5, "sort number 10 is already in the file"},
      {6, "\"twelve\" is not a number (PID:NEWONHAND)"},
      {7, "the text for PID:SKU is 19 characters long; it holds 16"},
      {8, "\"1.255\" has more than 2 decimal places (PID:NEWONHAND)"},
      {9, "the row has 2 fields; the first line names 5"},
      {11, "\"100000\" is too large for PID:NEWONHAND"},
  };
  for (size_t i = 0; i < s.problems.size(); ++i) {
    EXPECT_EQ(s.problems[i].line, expected[i].first) << i;
    EXPECT_EQ(s.problems[i].reason, expected[i].second) << i;
  }
  std::string out = Export();
  EXPECT_NE(out.find("\r\n10,0.00,12.50,0,0,,A-1,\"Bolt, hex\",1.250,,0,,0.00,\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\"two\nlines\""), std::string::npos);
  EXPECT_EQ(Records(), 3);
}

TEST_F(CountData, AFileWithoutAUsableFirstLineImportsNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "The file is empty"},
      {"10,A-1,Bolt\r\n20,A-2,Nut\r\n", "\"10\" is not a field of PIDetail"},
      {"SKU,Description\r\nA-1,Bolt\r\n", "must name PID:SORTNUMBER"},
      {"SortNumber,sku,SKU\r\n1,a,b\r\n", "names PID:SKU twice"},
  };
  for (auto [text, why] : cases) {
    ImportSummary s = Import(text);
    EXPECT_NE(s.error.find(why), std::string::npos) << s.error;
    EXPECT_EQ(s.imported, 0);
  }
  EXPECT_EQ(Records(), 0);
}

TEST_F(CountData, ImportThenExportRoundTripsExactly) {
  const std::string text =
      "PID:SORTNUMBER,PID:OLDONHAND,PID:NEWONHAND,PID:OLDDATE,PID:NEWDATE,PID:PARTNUMBER,PID:SKU,"
      "PID:DESCRIPTION,PID:COST,PID:VENDOR,PID:DEPARTMENT,PID:USERDEF,PID:PRICE,PID:SCANNED\r\n"
      "-5,-12.30,0.05,81000,81021,PN-1,sku-z,\"Quote \"\"q\"\", comma\",123456.789,ACME,-12,A1,99999.99,M\r\n"
      "7,0.00,0.00,0,0,,SKU-A,\" leading blank\",0.001,,32767,,0.10,\r\n";
  ImportSummary s = Import(text);
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.imported, 2);
  EXPECT_TRUE(s.problems.empty());
  EXPECT_EQ(Export(), text);
}

TEST_F(CountData, TheCommandsReportAndNeverLeaveHalfAFile) {
  std::string csv = dir_ + "/in.csv";
  std::ofstream(csv) << "SortNumber,SKU\n1,A\n1,B\n2,C\n";
  std::ostringstream log;
  EXPECT_EQ(RunImport(csv, log), 0);
  EXPECT_NE(log.str().find("in.csv:3: skipped: sort number 1 is already in the file"), std::string::npos) << log.str();
  EXPECT_NE(log.str().find("3 rows read, 2 imported, 1 skipped"), std::string::npos) << log.str();
  EXPECT_EQ(RunImport(dir_ + "/missing.csv", log), 1);

  std::string out = dir_ + "/out.csv";
  EXPECT_EQ(RunExport(out, log), 0);
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_FALSE(std::filesystem::exists(out + ".part"));
  EXPECT_EQ(RunExport(dir_ + "/no/such/folder/out.csv", log), 1);
}

TEST_F(CountData, TheDemoFolderHoldsAFewHundredLinesAndIsNeverReused) {
  // As the program runs it: the thread's dictionary is open already.
  std::string demo = dir_ + "/demo";
  std::ostringstream log;
  ASSERT_EQ(RunDemo(demo, log), 0) << log.str();
  EXPECT_EQ(rt::DataFolder(), demo);
  EXPECT_EQ(Records(), 300);
  std::string e = Export();
  EXPECT_NE(e.find("SKU-"), std::string::npos);
  EXPECT_EQ(RunDemo(demo, log), 1);
  EXPECT_NE(log.str().find("already holds a PIDetail file"), std::string::npos);
  EXPECT_EQ(Records(), 300);  // untouched
  // And on a thread whose dictionary is not open.
  CloseDictionary();
  rt::EndThreadFiles();
  std::ostringstream log2;
  EXPECT_EQ(RunDemo(dir_ + "/demo2", log2), 0) << log2.str();
  OpenDictionary();
  EXPECT_EQ(Records(), 300);
}

}  // namespace
}  // namespace app::tools
