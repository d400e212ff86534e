// The count data tools: loading PIDetail records from CSV, writing them
// back out, and making a demonstration data folder.
//
// Every write goes through the thread's PIDetail access object (its Try
// forms), so imported records pass the same checks and error mapping as a
// record written by the program.  A row that fails is reported with its
// line number and reason and skipped whole; nothing of it is written.
//
// The CSV's first line names the columns by field label, with or without
// the "PID:" prefix, in any case ("PID:SKU", "sku").  PID:SORTNUMBER is
// required; a field without a column is blank (zero).  Export writes every
// field in declaration order, every record in sort-number order, with
// decimals at their full places, so import then export gives the same
// text.
#pragma once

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
  int64_t imported = 0;
  std::vector<RowProblem> problems;  // one per skipped row
  std::string error;     // set when nothing could be imported at all
};

struct ImportOptions {
  // Called every `progressEvery` rows with the rows read so far.
  std::function<void(int64_t rows)> progress;
  int64_t progressEvery = 10000;
  // Rows written per transaction.
  int batch = 1000;
};

// `access` is the thread's PIDetail access object, set up or not.
ImportSummary ImportCsv(std::istream& in, kit::FileAccess& access, const ImportOptions& options = {});

// Answers the number of records written, or -1 with `error` set.  Records
// that cannot be read (a damaged file) are stepped over; `unreadable` gets
// how many.
int64_t ExportCsv(kit::FileAccess& access, std::ostream& out, std::string* error,
                  int64_t* unreadable = nullptr);

// A few hundred plausible count lines: SKUs, descriptions, vendors,
// departments, quantities, costs and prices.  The same seed gives the same
// lines.  Answers the number written, or -1 with `error` set.
int64_t WriteDemoData(kit::FileAccess& access, int lines, uint32_t seed, std::string* error);

// The commands, as "rud-erez import FILE.csv", "export FILE.csv" and
// "demo DIR" run them: each prints what it did (and every skipped row) to
// `log` and answers the process's exit status (0 done, 1 failed; an import
// with skipped rows still answers 0).  Import and export work on the data
// folder set for the run; demo makes DIR, makes it the data folder and
// fills it.  They open and close the thread's dictionary themselves.
int RunImport(const std::string& csvPath, std::ostream& log);
int RunExport(const std::string& csvPath, std::ostream& log);
int RunDemo(const std::string& folder, std::ostream& log);

}  // namespace app::tools
