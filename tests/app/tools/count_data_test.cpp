// The count data tools: the CSV reader, import with its row checks,
// export, the round trip and the demonstration folder.
#include "app/tools/count_data.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "app/csv.h"
#include "app/tools/field_text.h"
#include "data/file_access.h"
#include "data/transaction.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/storage/file.h"
#include "runtime/storage/file_callback.h"
#include "test_data_folder.h"

namespace app::tools {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Collects the good records and, if asked, the errors as "line: reason". Without an errors list
// malformed records are dropped silently, so a test expecting them must pass one.
Rows ReadAll(const std::string& text, std::vector<std::string>* errors = nullptr) {
  std::istringstream in(text);
  CsvReader r(in);
  Rows rows;
  std::vector<std::string> f;
  for (;;) {
    bool got = r.Next(f);
    // Next answers false both at the end and for a malformed record; only an empty Error() means
    // the end. Stopping on false alone would lose the records after a bad one.
    if (!got && r.Error().empty()) break;
    if (got) rows.push_back(f);
    if (!got && errors) errors->push_back(std::to_string(r.Line()) + ": " + r.Error());
  }
  return rows;
}

TEST(CsvReader, ReadsQuotedFieldsAndEveryLineEnding) {
  struct Case { const char* text; Rows rows; };
  // A line break inside quotes reads as a single "\n" even when written CR LF. A byte-order mark
  // is dropped only when its three bytes are complete; a partial one is data.
  const Case cases[] = {
      {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}},
      {"\"x, y\",\"say \"\"hi\"\"\"\r\n", {{"x, y", "say \"hi\""}}},
      {"\"two\r\nlines\",z\n", {{"two\nlines", "z"}}},
      {",,\n", {{"", "", ""}}},
      {"\"\",a\n", {{"", "a"}}},
      {"\xEF\xBB\xBFSortNumber,sku\n1,a\n", {{"SortNumber", "sku"}, {"1", "a"}}},  // a byte-order mark
      {"\xEF\xBBx,y\n", {{"\xEF\xBBx", "y"}}},  // not one: kept
      {"\xEF", {{"\xEF"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.text), c.rows) << c.text;
}

TEST(CsvReader, MalformedRecordsAreErrorsAndTheNextRecordStillReads) {
  std::vector<std::string> errors;
  // Three ways to be malformed: a quote inside an unquoted field, text after a closing quote, and
  // a quote still open at the end of input. The good record between them must survive.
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
  // A leading blank forces quotes, an empty field does not. The line break inside a field stays LF
  // while the record itself ends in CR LF.
  EXPECT_EQ(out.str(), "plain,\"a,b\",\"say \"\"x\"\"\",\"two\nlines\",\" lead\",\r\n");
}

// Fails the nth call of an operation; counts every operation.
class Injector : public rt::FileCallback {
 public:
  // Registers itself with the file and unregisters on destruction, so the file must outlive it.
  // Calls made before construction are not counted, which is why tests import their first rows
  // beforehand.
  explicit Injector(rt::File& f) : file_(f) { f.RegisterCallback(this); }
  ~Injector() override { file_.UnregisterCallback(this); }
  // Holds one failure per operation: a second call for the same op replaces the first. nth counts
  // from 1.
  void FailNth(int op, int nth, int code) { fail_[op] = {nth, code}; }
  int Count(int op) { return seen_[op]; }
  // Clears the counts only; a failure set with FailNth stays armed and counts afresh from here.
  void Reset() { seen_.clear(); }
  // Counts the call first, then refuses it by returning false with the code as text. Only the nth
  // call matches, so later calls of the same operation go through again.
  bool BeforeDriverCall(int op, const rt::DriverParams&, std::string& code, std::string&) override {
    int n = ++seen_[op];
    auto it = fail_.find(op);
    if (it == fail_.end() || it->second.first != n) return true;
    code = std::to_string(it->second.second);
    return false;
  }
  bool AfterDriverCall(int, const rt::DriverParams&, std::string&, std::string&) override { return true; }

 private:
  rt::File& file_;
  std::map<int, std::pair<int, int>> fail_;
  std::map<int, int> seen_;
};

// Input handed out four bytes at a time; each refill asks `probe`.
class WatchedInput : public std::streambuf {
 public:
  WatchedInput(std::string text, std::function<bool()> probe) : text_(std::move(text)), probe_(std::move(probe)) {}
  int reads = 0, readsInTransaction = 0;

 protected:
  // Asks the probe at the moment the reader needs more input, so the two counters show whether a
  // transaction was open during a read. The end of input is not counted.
  int_type underflow() override {
    if (at_ >= text_.size()) return traits_type::eof();
    ++reads;
    if (probe_()) ++readsInTransaction;
    size_t n = std::min<size_t>(4, text_.size() - at_);
    // The get area points straight into text_, so that string must not change while it is being
    // read.
    setg(&text_[at_], &text_[at_], &text_[at_] + n);
    at_ += n;
    // Converting through to_int_type keeps a 0xFF byte from being taken for the end of input.
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string text_;
  std::function<bool()> probe_;
  size_t at_ = 0;
};

class CountData : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = rud_test::MakeTestDataFolder("tools");
    ASSERT_FALSE(dir_.empty());
    OpenDictionary();
  }
  // The dictionary is closed and this thread's files are ended before the folder they live in is
  // removed.
  void TearDown() override {
    CloseDictionary();
    rt::EndThreadFiles();
    rud_test::RemoveTestDataFolder(dir_);
  }
  ImportSummary Import(const std::string& text, const ImportOptions& options = {}) {
    std::istringstream in(text);
    return ImportCsv(in, *PIDetailAccess(), options);
  }
  // ExportCsv answers the number of records, or -1 on failure. A failure is noted without ending
  // the test, and whatever was written is still returned.
  std::string Export() {
    std::ostringstream out;
    std::string error;
    EXPECT_GE(ExportCsv(*PIDetailAccess(), out, &error), 0) << error;
    return out.str();
  }
  // Counts by reading the file through in sort number order, opening and closing it itself, so
  // tests can call it between imports. Any answer other than SevBenign ends the loop, so a read
  // error would show as a low count.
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
  // The files must be closed before the data folder changes and opened after it, so that the
  // dictionary works on the new folder. Tests pass a folder below dir_.
  void UseFolder(const std::string& folder) {
    CloseDictionary();
    rt::EndThreadFiles();
    std::filesystem::create_directories(folder);
    rt::SetDataFolder(folder);
    OpenDictionary();
  }
  std::string dir_;
};

// Both ways of writing: in bulk (an empty file) and in transactions.
class ImportWays : public CountData, public ::testing::WithParamInterface<bool> {
 protected:
  ImportOptions Options() {
    ImportOptions o;
    // Only permits bulk loading; a file that already holds lines is still written in transactions.
    o.allowBulk = GetParam();
    o.batch = 2;  // several transactions, a duplicate across them
    return o;
  }
};
INSTANTIATE_TEST_SUITE_P(BulkOrNot, ImportWays, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Bulk" : "Transactions"; });

TEST_P(ImportWays, BadRowsAreReportedWithTheirLinesAndSkippedWhole) {
  ImportSummary s = Import(
      "\xEF\xBB\xBF"
      "SortNumber,pid:sku,Description,PID:NEWONHAND,cost,newdate\r\n"
      "10,A-1,\"Bolt, hex\",12.5,1.250,2026-12-21\r\n"
      "20,A-2,\"two\r\nlines\",3,0,\r\n"           // lines 3 and 4
      "10,a-3,duplicate sort,1,1,\r\n"             // 5
      "30,A-4,bad number,twelve,1,\r\n"            // 6
      "40,SKU-MUCH-TOO-LONG-X,long,1,1,\r\n"       // 7
      "50,A-5,too precise,1.255,1,\r\n"            // 8
      "60,A-6\r\n"                                 // 9
      "70,A-7,fine,,,81000\r\n"
      "80,A-8,big,100000,1,\r\n"                   // 11
      " ,A-9,blank sort,1,1,\r\n"                  // 12
      "90,A-10,no such day,1,1,2026-02-30\r\n"     // 13
      "20,A-11,dup in a later batch,1,1,\r\n"   // 14
      "100,Caf\xE9,latin one,1,1,\r\n"           // 15
      "110,A-12,M\xC3\xBCller Gr\xC3\xB6\xC3\x9F" "e \xC3\xB8 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9,1,1,\r\n",  // 16
      Options());
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(s.stopped, "");
  // Both ways of writing must give the same counts, problems and file; only this flag differs.
  EXPECT_EQ(s.bulk, GetParam());
  EXPECT_EQ(s.rows, 14);
  // Rows 10, 20 and 70 go in; the other eleven of the fourteen are each reported once.
  EXPECT_EQ(s.imported, 3);
  const std::pair<int64_t, const char*> expected[] = {
      {5, "sort number 10 is already in the file"},
      {6, "\"twelve\" is not a number (PID:NEWONHAND)"},
      {7, "the text for PID:SKU is 19 bytes long; it holds 16"},
      {8, "\"1.255\" has more than 2 decimal places (PID:NEWONHAND)"},
      {9, "the row has 2 fields; the first line names 6"},
      {11, "\"100000\" is too large for PID:NEWONHAND"},
      {12, "the sort number (PID:SORTNUMBER) is blank"},
      {13, "\"2026-02-30\" is not a date (PID:NEWDATE takes YYYY-MM-DD)"},
      {14, "sort number 20 is already in the file"},
      {15, "the text for PID:SKU is not UTF-8 text"},
      {16, "the text for PID:DESCRIPTION is 49 bytes long; it holds 30"},
  };
  ASSERT_EQ(s.problems.size(), std::size(expected));
  for (size_t i = 0; i < s.problems.size(); ++i) {
    EXPECT_EQ(s.problems[i].line, expected[i].first) << i;
    EXPECT_EQ(s.problems[i].reason, expected[i].second) << i;
  }
  std::string out = Export();
  // The leading line break ties the match to the start of a record. Fields the input did not name
  // come out as zero or blank, and 12.5 gains its second decimal.
  EXPECT_NE(out.find("\r\n10,0.00,12.50,,2026-12-21,,A-1,\"Bolt, hex\",1.250,,0,,0.00,\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\"two\nlines\""), std::string::npos);
  EXPECT_NE(out.find("\r\n70,0.00,0.00,,2022-10-05,,A-7,fine,"), std::string::npos) << out;  // day 81000
  EXPECT_EQ(Records(), 3);
}

TEST_F(CountData, DatesReadAsIsoOrDayNumbersAndWriteAsIso) {
  // Day 1 is 1800-12-29, so 1801-01-01 is day 4. Day 0 is the blank date and writes as empty text,
  // while negative days still write as dates.
  const std::pair<const char*, int32_t> days[] = {
      {"", 0}, {"1800-12-29", 1}, {"1801-01-01", 4}, {"2022-10-05", 81000}, {"2000-02-29", 72746}, {"9999-12-31", 2994626},
  };
  for (auto [iso, day] : days) {
    EXPECT_EQ(IsoDate(day), iso) << day;
    if (*iso) {
      EXPECT_EQ(ParseIsoDate(iso), day) << iso;
    }
  }
  EXPECT_EQ(IsoDate(-1), "1800-12-27");
  EXPECT_EQ(IsoDate(2994627), "2994627");  // beyond year 9999: the day number, which reads back the same
  // The form is strict: four, two and two digits with hyphens, and a month and day that exist.
  for (const char* bad : {"2026-13-01", "2026-1-01", "2026-01-32", "26-01-01", "2026/01/01", "2026-01-0x"}) {
    EXPECT_FALSE(ParseIsoDate(bad)) << bad;
  }
}

TEST_F(CountData, AFailedCommitStopsTheImportAndSaysWhatIsInTheFile) {
  ASSERT_EQ(Import("SortNumber\r\n1\r\n").imported, 1);  // a file with lines: written in transactions
  kit::FileAccess& a = *PIDetailAccess();
  a.OpenFile();
  a.ClaimFile(kit::UseBorrow);
  Injector injector(*a.FILE);
  // Batches of two: sort numbers 2 and 3 make the first commit, "x" is skipped, and 4 and 5 make
  // the second, which fails with 90. The first import ran before the injector existed, so its
  // commit does not count.
  injector.FailNth(rt::OpCommit, 2, 90);
  ImportOptions o;
  o.batch = 2;
  ImportSummary s = Import("SortNumber\r\n2\r\n3\r\nx\r\n4\r\n5\r\n6\r\n", o);
  a.CloseFile();
  EXPECT_FALSE(s.bulk);
  EXPECT_NE(s.stopped.find("the rows could not be saved (error 90"), std::string::npos) << s.stopped;
  // Rows already committed stay: 2 and 3 count as imported and, with the 1 from before, make the
  // three records found below.
  EXPECT_EQ(s.imported, 2);
  EXPECT_EQ(s.lostFrom, 5);  // the transaction of lines 5 and 6 was rolled back
  EXPECT_EQ(s.rows, 5);      // and nothing after it was read
  EXPECT_EQ(Records(), 3);
  EXPECT_NE(Export().find("\r\n3,"), std::string::npos);
  EXPECT_EQ(Export().find("\r\n4,"), std::string::npos);
}

TEST_F(CountData, NoTransactionIsOpenWhileTheInputIsReadAndEachEndsByCountOrTime) {
  // One line in the file beforehand rules out bulk loading, so the rows have to go through
  // transactions.
  ASSERT_EQ(Import("SortNumber\r\n1\r\n").imported, 1);
  kit::FileAccess& a = *PIDetailAccess();
  a.OpenFile();
  a.ClaimFile(kit::UseBorrow);
  Injector injector(*a.FILE);
  struct Case { int batch; std::chrono::milliseconds time; int commits; };
  // 27 good rows: by count, 10 a transaction; by time, one row each.
  int offset = 0;
  // Of the numbers 2 to 41, the thirteen divisible by 3 are bad. The 27 good rows commit as 10, 10
  // and 7; if bad rows counted towards a batch, 40 rows would give four commits. A batch time of
  // zero ends the transaction after each good row.
  for (Case c : {Case{10, std::chrono::hours(1), 3}, Case{1000, std::chrono::milliseconds(0), 27}}) {
    // The injector lives through both cases, so its commit count must start again for each.
    injector.Reset();
    std::string text = "SortNumber,sku\r\n";
    for (int i = 2; i <= 41; ++i) {
      text += (i % 3 ? std::to_string(i + offset) : "bad") + ",S" + std::to_string(i) + "\r\n";
    }
    // Moves the second case's sort numbers up by 100; otherwise its rows would be duplicates of
    // the first case's and be skipped.
    offset += 100;
    // Reads a few bytes at a time, and notes whether a transaction is open each time.
    WatchedInput input(text, [&] { return kit::InTransaction(a.FILE); });
    std::istream in(&input);
    ImportOptions o;
    o.batch = c.batch;
    o.batchTime = c.time;
    ImportSummary s = ImportCsv(in, a, o);
    EXPECT_EQ(s.imported, 27);
    EXPECT_EQ(injector.Count(rt::OpCommit), c.commits) << c.batch;
    // Proves the probe was asked often enough to mean something: the first text is 336 bytes, so
    // 84 refills of four.
    EXPECT_GT(input.reads, 50);
    EXPECT_EQ(input.readsInTransaction, 0);
  }
  a.CloseFile();
}

TEST_F(CountData, AFileAnotherStationHasOpenIsWrittenInTransactions) {
  // An import of only a header line goes in bulk, which shows that the empty file qualifies; what
  // changes below is the other station.
  ASSERT_TRUE(Import("SortNumber\r\n").bulk);
  std::promise<void> opened, done;
  std::thread station([&] {
    // A thread of its own opens the file shared, as another station would. The two promises keep
    // it open for the whole import: opened is set after Open, and the file is closed only once
    // done is set.
    rt::File& f = PIDetail().Instance();
    // A failed open is only noted, not fatal, so opened is still set and the main thread does not
    // wait forever.
    EXPECT_EQ(f.Open(rt::OpenReadWrite | rt::DenyNone), 0);
    opened.set_value();
    done.get_future().wait();
    f.Close();
    rt::EndThreadFiles();
  });
  opened.get_future().wait();
  ImportSummary s = Import("SortNumber\r\n1\r\n2\r\n");
  done.set_value();
  station.join();
  EXPECT_FALSE(s.bulk);
  EXPECT_EQ(s.imported, 2);
  EXPECT_EQ(Records(), 2);
}

TEST_F(CountData, AFailedExportKeepsItsReason) {
  ASSERT_EQ(Import("SortNumber\r\n1\r\n2\r\n3\r\n").imported, 3);
  Injector injector(PIDetail().Instance());
  // The second read is refused, so one record has been written by then. The injector comes after
  // the import so that only the export's reads count.
  injector.FailNth(rt::OpNext, 2, 90);
  std::ostringstream out;
  std::string error;
  // A failed export answers -1, not the number written so far; the message carries that number and
  // the cause.
  EXPECT_EQ(ExportCsv(*PIDetailAccess(), out, &error, nullptr), -1);
  EXPECT_NE(error.find("stopped after 1 records (error 1): A file callback refused"), std::string::npos) << error;
}

TEST_F(CountData, AFileWithoutAUsableFirstLineImportsNothing) {
  // Three unusable first lines: none at all, data where the names should be, and one field named
  // twice in different case. These set error and refuse the whole import, unlike a bad row, which
  // is only skipped.
  const std::pair<const char*, const char*> cases[] = {
      {"", "The file is empty"},
      {"10,A-1,Bolt\r\n20,A-2,Nut\r\n", "\"10\" is not a field of PIDetail"},
      {"SortNumber,sku,SKU\r\n1,a,b\r\n", "names PID:SKU twice"},
  };
  for (auto [text, why] : cases) {
    ImportSummary s = Import(text);
    EXPECT_NE(s.error.find(why), std::string::npos) << s.error;
    EXPECT_EQ(s.imported, 0);
  }
  EXPECT_EQ(Records(), 0);
}

// Lines without sort numbers are numbered after the highest in the file,
// in the file's order: into an empty file (loaded in bulk) from 1, into one
// with lines after its last.
TEST_F(CountData, LinesWithoutSortNumbersAreNumberedAfterTheHighest) {
  ImportSummary s = Import("SKU,Description\r\nA-1,Bolt\r\nA-2,Nut\r\n");
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.imported, 2);
  // A given sort number moves the highest to 40, so the next import without numbers continues with
  // 41 and 42 and does not fill the gap after 2.
  ASSERT_EQ(Import("SortNumber,SKU\r\n40,B-0\r\n").imported, 1);
  s = Import("sku\r\nC-1\r\nC-2\r\n");
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.imported, 2);
  const std::string out = Export();
  for (const char* line : {"\n1,", "\n2,", "\n40,", "\n41,", "\n42,"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
  }
  // Numbers follow the order of the input, so C-1 must come before C-2 in the export, which is
  // sorted by them.
  EXPECT_LT(out.find(",C-1,"), out.find(",C-2,"));
  EXPECT_NE(out.find("\n41,0.00,0.00,,,,C-1,"), std::string::npos) << out;
  EXPECT_EQ(Records(), 5);
}

TEST_P(ImportWays, ImportThenExportRoundTripsExactly) {
  const std::string header =
      "PID:SORTNUMBER,PID:OLDONHAND,PID:NEWONHAND,PID:OLDDATE,PID:NEWDATE,PID:PARTNUMBER,PID:SKU,"
      "PID:DESCRIPTION,PID:COST,PID:VENDOR,PID:DEPARTMENT,PID:USERDEF,PID:PRICE,PID:SCANNED\r\n";
  // Dates as day numbers, as exports before ISO dates wrote them, come back as dates.
  const std::string days =
      "-5,-12.30,0.05,81000,81021,PN-1,sku-z,\"Quote \"\"q\"\", comma\",123456.789,ACME,-12,A1,99999.99,M\r\n"
      "7,0.00,0.00,0,-3,,SKU-A,\" leading blank\",0.001,,32767,,0.10,\r\n";
  const std::string iso =
      "-5,-12.30,0.05,2022-10-05,2022-10-26,PN-1,sku-z,\"Quote \"\"q\"\", comma\",123456.789,ACME,-12,A1,99999.99,M\r\n"
      "7,0.00,0.00,,1800-12-25,,SKU-A,\" leading blank\",0.001,,32767,,0.10,\r\n";
  // Day 0 must come back as a blank date and day -3 as 1800-12-25, two days before day -1. The
  // record numbered -5 stays ahead of 7.
  ImportSummary s = Import(header + days, Options());
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.imported, 2);
  EXPECT_TRUE(s.problems.empty());
  EXPECT_EQ(Export(), header + iso);
  // A new folder gives an empty file again, so the sort numbers do not clash and the bulk case can
  // load in bulk a second time.
  UseFolder(dir_ + "/again");
  EXPECT_EQ(Import(header + iso, Options()).imported, 2);
  EXPECT_EQ(Export(), header + iso);
}

TEST_F(CountData, TheCommandsReportAndNeverLeaveHalfAFile) {
  // What was done goes to the one stream, every failure, warning and
  // skipped row to the other; a skipped row fails the import.
  std::string csv = dir_ + "/in.csv";
  std::ofstream(csv) << "SortNumber,SKU\n1,A\n1,B\n2,C\n";
  std::ostringstream out, err;
  // The result is 1 although two rows went in: a skipped row fails the command but does not undo
  // the good ones.
  EXPECT_EQ(RunImport(csv, out, err), 1);
  EXPECT_EQ(out.str(), "import: 3 rows read, 2 imported, 1 skipped\n");
  EXPECT_NE(err.str().find("in.csv:3: skipped: sort number 1 is already in the file"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("1 row was skipped"), std::string::npos) << err.str();
  std::ofstream(csv) << "SortNumber,SKU\n3,D\n";
  // The streams gather text over several runs, so they are emptied before each exact comparison.
  out.str(""), err.str("");
  EXPECT_EQ(RunImport(csv, out, err), 0);
  EXPECT_EQ(out.str(), "import: 1 rows read, 1 imported, 0 skipped\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(RunImport(dir_ + "/missing.csv", out, err), 1);
  EXPECT_NE(err.str().find("missing.csv cannot be read"), std::string::npos) << err.str();

  std::string file = dir_ + "/out.csv";
  out.str(""), err.str("");
  EXPECT_EQ(RunExport(file, out, err), 0);
  // The three records are sort numbers 1 and 2 from the first import and 3 from the second.
  EXPECT_EQ(out.str(), "export: 3 records written to " + file + "\n");
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(std::filesystem::exists(file));
  // After a finished export only the final name exists, with no partial file beside it.
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));
  out.str("");
  EXPECT_EQ(RunExport(dir_ + "/no/such/folder/out.csv", out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("cannot be written"), std::string::npos) << err.str();
}

// Makes a header and n rows with consecutive sort numbers from first on; ManyLines(10, 2000) gives
// 10 to 2009, clear of the line numbered 1 that a test may have stored already.
std::string ManyLines(int first, int n) {
  std::string csv = "SortNumber,SKU\n";
  for (int i = 0; i < n; ++i) csv += std::to_string(first + i) + ",S-" + std::to_string(first + i) + "\n";
  return csv;
}

TEST_P(ImportWays, ACancelLeavesTheFileAsItWasUntilTheImportStartsToCommit) {
  // In transactions the file already holds a line; in bulk it is empty.
  if (!GetParam()) {
    ASSERT_EQ(Import("SortNumber,SKU\n1,KEEP\n", Options()).imported, 1);
  }
  const int64_t before = Records();
  const std::string csv = ManyLines(10, 2000);
  int asked = 0, committing = 0;
  ImportOptions o = Options();
  o.batch = 100000;  // one transaction after every row is read
  // True only the third time it is asked. The import asks once every 256 rows, so it stops after
  // 768 rows, long before the batch of 100000 is full.
  o.cancelled = [&] { return ++asked == 3; };
  o.committing = [&] { ++committing; };
  ImportSummary s = Import(csv, o);
  EXPECT_TRUE(s.cancelled);
  EXPECT_EQ(s.imported, 0);
  EXPECT_EQ(s.rows, 3 * 256);
  EXPECT_EQ(committing, 0);
  EXPECT_EQ(Records(), before);

  // Once it commits a cancel is not taken: the import ends whole.
  o.batch = 300;
  asked = 0;
  o.cancelled = [&] { ++asked; return committing > 0; };
  // The same rows can be imported again only because the cancelled run left none behind; otherwise
  // they would be skipped as duplicates.
  s = Import(csv, o);
  EXPECT_FALSE(s.cancelled);
  EXPECT_EQ(committing, 1);
  EXPECT_EQ(s.imported, 2000);
  EXPECT_EQ(Records(), before + 2000);
}

TEST_F(CountData, TheDesktopsImportAndExportShowHowFarTheyAreAndStopCleanly) {
  std::string csv = dir_ + "/in.csv";
  std::ofstream(csv) << ManyLines(1, 3000);
  RunControl control;
  std::vector<double> parts;
  control.progress = [&](const std::string&, double done) { parts.push_back(done); };
  // Cancels as soon as one progress report has arrived, so the import stops partway and the first
  // fraction lies between 0 and 1.
  control.cancelled = [&] { return parts.size() >= 1; };
  std::ostringstream out, err;
  EXPECT_EQ(RunImport(csv, out, err, control), 1);
  EXPECT_NE(out.str().find("import: cancelled after "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("nothing was imported, the count lines are as they were"), std::string::npos);
  ASSERT_FALSE(parts.empty());
  EXPECT_GT(parts.front(), 0);
  EXPECT_LT(parts.front(), 1);
  EXPECT_EQ(Records(), 0);

  control.cancelled = [] { return false; };
  out.str(""), err.str("");
  // Importing the same file in full confirms that the cancelled run stored no rows that would now
  // be duplicates.
  EXPECT_EQ(RunImport(csv, out, err, control), 0);
  EXPECT_EQ(out.str(), "import: 3000 rows read, 3000 imported, 0 skipped\n");

  // An export cancelled leaves no file, not even its part.
  const std::string file = dir_ + "/out.csv";
  control.cancelled = [] { return true; };
  out.str(""), err.str("");
  EXPECT_EQ(RunExport(file, out, err, control), 1);
  EXPECT_EQ(out.str(), "export: cancelled; no file was written\n");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));
  control.cancelled = [] { return false; };
  out.str("");
  EXPECT_EQ(RunExport(file, out, err, control), 0);
  EXPECT_EQ(out.str(), "export: 3000 records written to " + file + "\n");
}

TEST_F(CountData, TheDemoFolderHoldsAFewHundredLinesAndIsNeverReused) {
  // As the program runs it: the thread's dictionary is open already.
  std::string demo = dir_ + "/demo";
  std::ostringstream log;
  ASSERT_EQ(RunDemo(demo, log, log), 0) << log.str();
  // RunDemo leaves the data folder set to the new one, so Records and Export below read the
  // demonstration file.
  EXPECT_EQ(rt::DataFolder(), demo);
  EXPECT_EQ(Records(), 300);
  std::string e = Export();
  EXPECT_NE(e.find("SKU-"), std::string::npos);
  // A second run into the same folder must fail before writing; the count below stays at 300.
  EXPECT_EQ(RunDemo(demo, log, log), 1);
  EXPECT_NE(log.str().find("already holds a PIDetail file"), std::string::npos);
  EXPECT_EQ(Records(), 300);  // untouched
  // And on a thread whose dictionary is not open.
  CloseDictionary();
  rt::EndThreadFiles();
  std::ostringstream log2;
  EXPECT_EQ(RunDemo(dir_ + "/demo2", log2, log2), 0) << log2.str();
  // Records and TearDown expect this thread's dictionary to be open, so it is opened again after
  // the run without one.
  OpenDictionary();
  EXPECT_EQ(Records(), 300);
}

}  // namespace
}  // namespace app::tools
