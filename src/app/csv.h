// Comma-separated values as RFC 4180 has them: fields separated by commas,
// records by CRLF (a bare LF or CR is accepted too), a field in double
// quotes may hold commas, quotes (doubled) and line breaks.  A UTF-8
// byte-order mark at the start is dropped.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class CsvReader {
 public:
  explicit CsvReader(std::istream& in) : in_(in) {}

  // Reads the next record into `fields`.  False at the end of the input,
  // and false with Error() set when the input ends inside a quoted field
  // or a quote stands in the middle of an unquoted one.
  bool Next(std::vector<std::string>& fields);

  // The line the last record started on (1-based).
  int64_t Line() const { return recordLine_; }
  const std::string& Error() const { return error_; }

 private:
  int Get();
  int Peek();
  bool Fill();  // more of the input into the buffer; false at its end
  // Appends the bytes up to the next comma, quote or line break to `field`.
  void TakePlain(std::string& field);

  std::istream& in_;
  int64_t line_ = 1;
  int64_t recordLine_ = 0;
  std::string error_;
  bool started_ = false;
  // The input is read a block at a time: a field is mostly copied whole
  // from here, not a byte at a time through the stream.
  std::string buffer_;
  size_t at_ = 0, end_ = 0;
};

// One record with quotes where a field needs them, ended by CRLF.
void WriteCsvRecord(std::ostream& out, const std::vector<std::string>& fields);
// The same a field at a time into `line` (a comma before all but the
// first), for a writer that puts out a whole record at once.
void AppendCsvField(std::string& line, std::string_view field, bool first);

// A cell for a CSV that people open in a spreadsheet: one a spreadsheet
// would take for a formula (it begins with =, +, @, a tab, a carriage
// return, or - not followed by a number) gets a leading apostrophe, which
// spreadsheets show as text.  The program's own interchange CSV (export,
// import) keeps every value exact and never does this.
std::string SpreadsheetCell(std::string cell);
// AppendCsvField(line, SpreadsheetCell(cell), first), copying the cell only
// when it gets the apostrophe.
void AppendSpreadsheetField(std::string& line, std::string_view cell, bool first);

}  // namespace app
