#include "app/csv.h"

namespace app {

int CsvReader::Raw() {
  if (headAt_ < head_.size()) return static_cast<unsigned char>(head_[headAt_++]);
  return in_.rdbuf()->sbumpc();
}

int CsvReader::Get() {
  int c = Raw();
  if (c == '\n') ++line_;
  if (c == '\r') {
    if (Peek() == '\n') Raw();
    ++line_;
    return '\n';  // a line break, however it is written
  }
  return c;
}

int CsvReader::Peek() {
  if (headAt_ < head_.size()) return static_cast<unsigned char>(head_[headAt_]);
  return in_.rdbuf()->sgetc();
}

bool CsvReader::Next(std::vector<std::string>& fields) {
  fields.clear();
  error_.clear();
  if (!started_) {
    started_ = true;
    // A UTF-8 byte-order mark, as spreadsheet programs write one, is no
    // part of the first field.
    for (int i = 0; i < 3 && in_.rdbuf()->sgetc() != std::char_traits<char>::eof(); ++i) {
      head_ += static_cast<char>(in_.rdbuf()->sbumpc());
    }
    if (head_ == "\xEF\xBB\xBF") head_.clear();
  }
  if (Peek() == std::char_traits<char>::eof()) return false;
  recordLine_ = line_;
  std::string field;
  bool quoted = false, wasQuoted = false;
  for (;;) {
    int c = Get();
    if (quoted) {
      if (c == std::char_traits<char>::eof()) {
        error_ = "a quoted field is not closed before the end of the file";
        return false;
      }
      if (c == '"') {
        if (Peek() == '"') {
          Get();
          field += '"';
        } else {
          quoted = false;
        }
      } else {
        field += static_cast<char>(c);
      }
      continue;
    }
    if (c == ',' || c == '\n' || c == std::char_traits<char>::eof()) {
      fields.push_back(std::move(field));
      field.clear();
      wasQuoted = false;
      if (c != ',') return true;
      continue;
    }
    if (c == '"') {
      if (!field.empty() || wasQuoted) {
        error_ = "a quote stands inside a field that does not start with one";
        // Skip the rest of the record so the next one starts cleanly.
        while (c != '\n' && c != std::char_traits<char>::eof()) c = Get();
        return false;
      }
      quoted = wasQuoted = true;
      continue;
    }
    if (wasQuoted) {
      error_ = "text follows the closing quote of a field";
      while (c != '\n' && c != std::char_traits<char>::eof()) c = Get();
      return false;
    }
    field += static_cast<char>(c);
  }
}

void AppendCsvField(std::string& line, std::string_view f, bool first) {
  if (!first) line += ',';
  // One pass over the field (find_first_of looks up each byte in the set).
  bool quote = !f.empty() && f.front() == ' ';
  for (size_t i = 0; i < f.size() && !quote; ++i) {
    char c = f[i];
    quote = c == ',' || c == '"' || c == '\r' || c == '\n';
  }
  if (!quote) {
    line += f;
    return;
  }
  line += '"';
  for (char c : f) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

void WriteCsvRecord(std::ostream& out, const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) AppendCsvField(line, fields[i], i == 0);
  line += "\r\n";
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

namespace {

// -12, -0.50, -.5: a negative number, which a spreadsheet reads as one.
bool IsNegativeNumber(std::string_view cell) {
  size_t digits = 0, points = 0;
  for (size_t i = 1; i < cell.size(); ++i) {
    if (cell[i] >= '0' && cell[i] <= '9') {
      ++digits;
    } else if (cell[i] == '.' && ++points == 1) {
      continue;
    } else {
      return false;
    }
  }
  return digits > 0;
}

bool RunsAsFormula(std::string_view cell) {
  if (cell.empty()) return false;
  char c = cell.front();
  return c == '=' || c == '+' || c == '@' || c == '\t' || c == '\r' || (c == '-' && !IsNegativeNumber(cell));
}

}  // namespace

std::string SpreadsheetCell(std::string cell) {
  if (RunsAsFormula(cell)) cell.insert(cell.begin(), '\'');
  return cell;
}

void AppendSpreadsheetField(std::string& line, std::string_view cell, bool first) {
  if (!RunsAsFormula(cell)) {
    AppendCsvField(line, cell, first);
    return;
  }
  std::string marked;
  marked.reserve(cell.size() + 1);
  marked += '\'';
  marked += cell;
  AppendCsvField(line, marked, first);
}

}  // namespace app
