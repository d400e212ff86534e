// The count data tools: loading PIDetail records from CSV, writing them
// back out, and making a demonstration data folder.
//
// A row that fails its checks is reported with its line number and reason
// and skipped whole; nothing of it is written.
//
// Import into a file that holds records (or that another station has
// open) writes through the thread's PIDetail access object (its Try
// forms), so imported records pass the same checks and error mapping as a
// record written by the program, in transactions that cover only rows
// being written (the rows are read and checked first), each ended by a
// count of rows and by time, so another station's save never waits long.
// Import into an empty file nobody else has open loads the rows in bulk
// (rt::BulkLoad): the file stays empty until every row is in and the keys
// are built, then holds them all.  Every commit is checked: when a write
// fails the import stops and says how many of its rows are in the file.
//
// The CSV's first line names the columns by field label, with or without
// the "PID:" prefix, in any case ("PID:SKU", "sku"); a UTF-8 byte-order
// mark before it is dropped.  Without a PID:SORTNUMBER column the lines are
// numbered after the highest in the file, in the file's order; a blank
// sort number in the column is an error for its row; any other field without a column or with a
// blank cell is blank (zero).  Export writes every field in declaration
// order, every record in sort-number order, decimals at their full places,
// dates as YYYY-MM-DD (field_text.h), so import then export gives the same
// text.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace kit {
class FileAccess;
}

namespace app::tools {

struct RowProblem {
  int64_t line = 0;  // where the row starts in the file
  std::string reason;
};

struct ImportSummary {
  int64_t rows = 0;      // data rows read
  int64_t imported = 0;  // rows of this import that are in the file
  std::vector<RowProblem> problems;  // one per skipped row
  std::string error;     // set when nothing could be imported at all
  // Set when a write or a commit failed: the import stopped there, and
  // only `imported` rows are in the file; none from line `lostFrom` on.
  std::string stopped;
  int64_t lostFrom = 0;
  bool bulk = false;     // loaded in bulk into an empty file
  bool cancelled = false;  // options.cancelled stopped it: nothing was written
  bool historyFailed = false;  // the bulk load's entry in the count history could not be written
};

struct ImportOptions {
  // Called at most every `progressEvery` with the rows read so far, and
  // with -k while the bulk load builds key k.
  std::function<void(int64_t rows)> progress;
  std::chrono::milliseconds progressEvery{1000};
  // A transaction ends after this many rows or this long, whichever is
  // first: another station's save waits for at most about one of them.
  int batch = 50000;
  std::chrono::milliseconds batchTime{50};
  bool allowBulk = true;  // an empty file may be loaded in bulk
  // The file's name as the count history's "Import" entries give it.
  std::string source;
  // Asked with every few hundred rows while a cancel still leaves the file
  // as it was (rows read and checked before the first transaction, a bulk
  // load before its keys are built); true stops the import there with
  // nothing written (ImportSummary::cancelled).
  std::function<bool()> cancelled;
  // Heard once, when the import starts writing what a cancel could no
  // longer take back; `cancelled` is not asked after it.
  std::function<void()> committing;
};

// What the desktop gives a long import or export: how far it has come (a
// line saying so, and the part done from 0 to 1, or -1 when not known),
// and whether the user cancelled.  A cancelled import leaves the file as
// it was, a cancelled export leaves no file; both say so and answer 1.
struct RunControl {
  std::function<void(const std::string& what, double done)> progress;
  std::function<bool()> cancelled;
  std::function<void()> committing;  // from here a cancel of the import is not taken
};

// `access` is the thread's PIDetail access object, set up or not.
ImportSummary ImportCsv(std::istream& in, kit::FileAccess& access, const ImportOptions& options = {});

// Answers the number of records written, or -1 with `error` set.  Records
// that cannot be read (a damaged file) are stepped over; `unreadable` gets
// how many.
int64_t ExportCsv(kit::FileAccess& access, std::ostream& out, std::string* error,
                  int64_t* unreadable = nullptr);
// The same, asking `go` with the records written so far after every few
// hundred: false stops the export (answering -1, `error` "cancelled").
int64_t ExportCsv(kit::FileAccess& access, std::ostream& out, std::string* error, int64_t* unreadable,
                  const std::function<bool(int64_t written)>& go);

// A few hundred plausible count lines: SKUs, descriptions, vendors,
// departments, quantities, costs and prices.  The same seed gives the same
// lines.  Answers the number written, or -1 with `error` set.
int64_t WriteDemoData(kit::FileAccess& access, int lines, uint32_t seed, std::string* error);

// The commands, as "rud-erez import FILE.csv", "export FILE.csv" and
// "demo DIR" run them: each prints what it did to `out` and every failure,
// warning and skipped row (with progress now and then) to `err`, and
// answers the process's exit status (0 done, 1 failed; an import that
// skipped any row answers 1, as does one that stopped).  Import and export
// work on the data folder set for the run (export as output_file.h says:
// "-" is standard output); demo makes DIR, makes it the data folder and
// fills it.  They open and close the thread's dictionary themselves.
int RunImport(const std::string& csvPath, std::ostream& out, std::ostream& err, const RunControl& control = {});
int RunExport(const std::string& csvPath, std::ostream& out, std::ostream& err, const RunControl& control = {});
int RunDemo(const std::string& folder, std::ostream& out, std::ostream& err);

}  // namespace app::tools
