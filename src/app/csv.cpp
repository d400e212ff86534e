#include "app/csv.h"

#include <algorithm>

namespace app {

bool CsvReader::Fill() {
  // What the stream holds already (at least a byte), so the input is read
  // as the records are taken, never further ahead than the stream itself.
  std::streambuf* in = in_.rdbuf();
  at_ = end_ = 0;
  if (in->sgetc() == std::char_traits<char>::eof()) return false;
  if (buffer_.empty()) buffer_.resize(64 * 1024);
  std::streamsize n = std::clamp<std::streamsize>(in->in_avail(), 1, static_cast<std::streamsize>(buffer_.size()));
  end_ = static_cast<size_t>(std::max<std::streamsize>(0, in->sgetn(buffer_.data(), n)));
  return end_ > 0;
}

int CsvReader::Peek() {
  if (at_ == end_ && !Fill()) return std::char_traits<char>::eof();
  return static_cast<unsigned char>(buffer_[at_]);
}

int CsvReader::Get() {
  int c = Peek();
  if (c == std::char_traits<char>::eof()) return c;
  ++at_;
  if (c == '\n') ++line_;
  if (c == '\r') {
    if (Peek() == '\n') ++at_;
    ++line_;
    return '\n';  // a line break, however it is written
  }
  return c;
}

void CsvReader::TakePlain(std::string& field) {
  for (;;) {
    size_t from = at_;
    while (at_ < end_) {
      char c = buffer_[at_];
      if (c == ',' || c == '"' || c == '\n' || c == '\r') break;
      ++at_;
    }
    field.append(buffer_, from, at_ - from);
    if (at_ < end_ || !Fill()) return;
  }
}

bool CsvReader::Next(std::vector<std::string>& fields) {
  error_.clear();
  if (!started_) {
    started_ = true;
    // A UTF-8 byte-order mark, as spreadsheet programs write one, is no
    // part of the first field.
    std::string head;
    while (head.size() < 3 && Peek() != std::char_traits<char>::eof()) head += static_cast<char>(buffer_[at_++]);
    if (head != "\xEF\xBB\xBF") {
      // Not one: the bytes are the input's, put back before the rest.
      buffer_.replace(0, at_, head);
      end_ = end_ - at_ + head.size();
      at_ = 0;
    }
  }
  if (Peek() == std::char_traits<char>::eof()) {
    fields.clear();
    return false;
  }
  recordLine_ = line_;
  // The fields' strings are kept from record to record, and so their room.
  size_t n = 0;
  auto next = [&]() -> std::string& {
    if (n == fields.size()) fields.emplace_back();
    std::string& f = fields[n++];
    f.clear();
    return f;
  };
  std::string* field = &next();
  bool quoted = false, wasQuoted = false;
  for (;;) {
    if (!quoted && !wasQuoted) TakePlain(*field);
    int c = Get();
    if (quoted) {
      if (c == std::char_traits<char>::eof()) {
        error_ = "a quoted field is not closed before the end of the file";
        fields.clear();
        return false;
      }
      if (c == '"') {
        if (Peek() == '"') {
          Get();
          *field += '"';
        } else {
          quoted = false;
        }
      } else {
        *field += static_cast<char>(c);
      }
      continue;
    }
    if (c == ',' || c == '\n' || c == std::char_traits<char>::eof()) {
      wasQuoted = false;
      if (c != ',') {
        fields.resize(n);
        return true;
      }
      field = &next();
      continue;
    }
    if (c == '"') {
      if (!field->empty() || wasQuoted) {
        error_ = "a quote stands inside a field that does not start with one";
        // Skip the rest of the record so the next one starts cleanly.
        while (c != '\n' && c != std::char_traits<char>::eof()) c = Get();
        fields.clear();
        return false;
      }
      quoted = wasQuoted = true;
      continue;
    }
    if (wasQuoted) {
      error_ = "text follows the closing quote of a field";
      while (c != '\n' && c != std::char_traits<char>::eof()) c = Get();
      fields.clear();
      return false;
    }
    *field += static_cast<char>(c);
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
