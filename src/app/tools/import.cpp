// CSV import: rows read and checked outside any transaction, then written
// in bulk (an empty file) or in short transactions (a file with records).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/tools/count_data.h"
#include "app/csv.h"
#include "app/tools/dictionary_scope.h"
#include "app/tools/field_text.h"
#include "app/tools/tool_support.h"
#include "data/file_access.h"
#include "data/transaction.h"
#include "dictionary/count_history_access.h"
#include "dictionary/pidetail.h"
#include "errors/message_numbers.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/bulk_load.h"
#include "runtime/storage/database.h"
#include "runtime/storage/file.h"

namespace app::tools {
namespace {

using Clock = std::chrono::steady_clock;

// A checked row as a record image, waiting for its transaction.
struct ReadyRow {
  // Kept with the image because a duplicate shows only at writing, when the reader is already
  // further on.
  int64_t line = 0;
  std::vector<std::byte> record;
};

// The line of each row a bulk load took, as runs of consecutive lines: a
// run ends only where a row was skipped, a line was blank or a field held
// a line break, so a file of any length takes a few entries.
class LineRuns {
 public:
  void Add(int64_t line) {
    if (runs_.empty() || line != last_ + 1) runs_.push_back({rows_, line});
    last_ = line;
    ++rows_;
  }
  int64_t Rows() const { return rows_; }
  int64_t Line(int64_t row) const {
    auto run = std::upper_bound(runs_.begin(), runs_.end(), row, [](int64_t r, const Run& x) { return r < x.row; });
    --run;
    return run->line + (row - run->row);
  }

 private:
  struct Run {
    int64_t row, line;
  };
  std::vector<Run> runs_;
  int64_t rows_ = 0, last_ = 0;
};

class Importer {
 public:
  Importer(std::istream& in, kit::FileAccess& access, const ImportOptions& options)
      : reader_(in), access_(access), options_(options), lastProgress_(Clock::now()) {}

  ImportSummary Run() {
    if (!ReadHeader()) return s_;
    if (!OpenForTool(access_, &s_.error)) return s_;
    if (numbering_) nextNumber_ = HighestSortNumber() + 1;
    std::unique_ptr<rt::BulkLoad> bulk;
    if (options_.allowBulk) {
      // The bulk load needs the file closed here; it claims it for itself.
      access_.CloseFile();
      if (!access_.FILE->IsOpen()) rt::BulkLoad::Start(*access_.FILE, &bulk);
      if (!bulk && !OpenForTool(access_, &s_.error)) return s_;
    }
    s_.bulk = bulk != nullptr;
    if (bulk) {
      LoadInBulk(*bulk);
    } else {
      WriteInTransactions();
      access_.CloseFile();
    }
    // Duplicates show when their batch is written, after later rows were read.
    std::stable_sort(s_.problems.begin(), s_.problems.end(),
                     [](const RowProblem& a, const RowProblem& b) { return a.line < b.line; });
    return s_;
  }

 private:
  bool ReadHeader() {
    const rt::RecordLayout& layout = PIDetail().Layout();
    std::vector<std::string> header;
    if (!reader_.Next(header)) {
      s_.error = reader_.Error().empty() ? "The file is empty: its first line must name the fields"
                                         : "The first line cannot be read: " + reader_.Error();
      return false;
    }
    for (const std::string& name : header) {
      int f = FieldOfHeader(layout, name);
      if (f == 0) {
        s_.error = "The first line must name the fields; \"" + name + "\" is not a field of PIDetail";
        return false;
      }
      if (std::find(columns_.begin(), columns_.end(), f) != columns_.end()) {
        s_.error = "The first line names " + layout.Field(f)->label + " twice";
        return false;
      }
      columns_.push_back(f);
    }
    // A file without sort numbers (a spreadsheet from another system
    // seldom has them) has its lines numbered after the highest in the
    // file, in the file's order.
    numbering_ = std::find(columns_.begin(), columns_.end(), int(PID::SORTNUMBER)) == columns_.end();
    return true;
  }

  // The highest sort number in the file, 0 when it has no lines.
  int64_t HighestSortNumber() {
    rt::File& file = *access_.FILE;
    file.Clear();
    file.Field(PID::SORTNUMBER).SetText("2147483647");
    if (file.SetFromRecord(PID::PISORTKEY) != rt::ErrNone || file.Previous() != rt::ErrNone) return 0;
    return file.Field(PID::SORTNUMBER).Number().ToInt();
  }

  // Whether the user stopped the import while that still leaves the file
  // as it was.
  bool Cancelled() {
    if (committing_ || !options_.cancelled || !options_.cancelled()) return false;
    s_.cancelled = true;
    return true;
  }

  // From here what is written stays.
  void Committing() {
    if (committing_) return;
    committing_ = true;
    if (options_.committing) options_.committing();
  }

  // Row counts are passed as positive values and key numbers as negative ones, so one callback
  // serves both. Calls closer together than the interval are dropped unless `now` is set.
  void Progress(int64_t value, bool now = false) {
    if (!options_.progress) return;
    Clock::time_point t = Clock::now();
    if (!now && t - lastProgress_ < options_.progressEvery) return;
    lastProgress_ = t;
    options_.progress(value);
  }

  // The next row that passes its checks, in the file's record buffer;
  // false at the end of the input.  Rows that fail are noted and skipped.
  bool NextRow() {
    const rt::RecordLayout& layout = PIDetail().Layout();
    for (;;) {
      bool got = reader_.Next(row_);
      if (!got && reader_.Error().empty()) return false;
      if (got && row_.size() == 1 && row_[0].empty()) continue;  // a blank line
      ++s_.rows;
      if ((s_.rows & 255) == 0) {
        Progress(s_.rows);
        if (Cancelled()) return false;
      }
      if (!got) {
        s_.problems.push_back({reader_.Line(), reader_.Error()});
        continue;
      }
      if (row_.size() != columns_.size()) {
        s_.problems.push_back({reader_.Line(), "the row has " + std::to_string(row_.size()) +
                                                   " fields; the first line names " + std::to_string(columns_.size())});
        continue;
      }
      // Each field is checked as it is stored: a row that fails leaves
      // the buffer half filled, and the next row clears it.
      access_.FILE->Clear();
      std::optional<std::string> problem;
      for (size_t i = 0; i < row_.size() && !problem; ++i) {
        problem = TakeFieldText(columns_[i], *layout.Field(columns_[i]), access_.BufferField(columns_[i]), row_[i]);
      }
      if (problem) {
        s_.problems.push_back({reader_.Line(), *problem});
        continue;
      }
      if (numbering_) access_.BufferField(PID::SORTNUMBER).SetText(std::to_string(nextNumber_++));
      return true;
    }
  }

  // Takes the sort number from the record buffer, so it must be called while the refused row is
  // still there.
  void Duplicate(int64_t line) {
    s_.problems.push_back({line, "sort number " + access_.BufferField(PID::SORTNUMBER).Text() +
                                     " is already in the file"});
  }

  void Stop(int64_t lostFrom, std::string why) {
    s_.stopped = std::move(why);
    s_.lostFrom = lostFrom;
  }

  // Every row into the empty file, which shows them only once all are in.
  void LoadInBulk(rt::BulkLoad& bulk) {
    int64_t loaded = 0, first = 0;
    // The line and sort number of each row taken, for a duplicate the load
    // finds only as the key is built.  Numbered rows have none.
    LineRuns lines;
    std::vector<int32_t> sorts;
    while (NextRow()) {
      if (first == 0) first = reader_.Line();
      int code = bulk.Add();
      if (code == rt::ErrNone) {
        ++loaded;
        lines.Add(reader_.Line());
        if (!numbering_) sorts.push_back(static_cast<int32_t>(access_.BufferField(PID::SORTNUMBER).Number().ToInt()));
      } else if (code == rt::ErrDuplicateKey) {
        Duplicate(reader_.Line());
      } else {
        Stop(first, "line " + std::to_string(reader_.Line()) + " could not be written (error " +
                        std::to_string(code) + ": " + LastFailureText() + ")");
        return;
      }
    }
    // A cancelled load is abandoned: the file stays empty.
    if (s_.cancelled || Cancelled()) return;
    Progress(s_.rows, true);
    Committing();
    int code = bulk.Finish([&](int key, int) { Progress(-key, true); });
    if (code != rt::ErrNone) {
      Stop(first, "the rows could not be saved (error " + std::to_string(code) + ": " + LastFailureText() + ")");
      return;
    }
    for (int64_t row : bulk.Refused()) {
      if (row < 0 || row >= lines.Rows()) continue;
      std::string number = row < static_cast<int64_t>(sorts.size()) ? std::to_string(sorts[row]) : "?";
      s_.problems.push_back({lines.Line(row), "sort number " + number + " is already in the file"});
      --loaded;
    }
    s_.imported = loaded;
    RecordBulkLoad(loaded);
  }

  // A bulk load is one entry for all its lines: the lines had no count
  // before it, and the file shows them all at once.
  void RecordBulkLoad(int64_t loaded) {
    HistoryEntry e;
    e.action = kHistoryImport;
    e.change = "Import: " + std::to_string(loaded) + " lines from " + options_.source;
    s_.historyFailed = WriteHistoryEntryAlone(e) != kit::SevBenign;
  }

  HistoryEntry LineEntry() {
    rt::File& f = *access_.FILE;
    HistoryEntry e;
    e.action = kHistoryImport;
    e.sortNumber = static_cast<int32_t>(f.Field(PID::SORTNUMBER).Number().ToInt());
    std::string sku = f.Field(PID::SKU).Text();
    sku.erase(sku.find_last_not_of(' ') + 1);
    e.sku = sku;
    e.newOnHand = f.Field(PID::NEWONHAND).Number();
    e.change = "from " + options_.source;
    e.lineAfter = LineChecksum(f.Record(), f.RecordSize());
    return e;
  }

  void WriteInTransactions() {
    std::vector<ReadyRow> batch;
    size_t size = access_.FILE->RecordSize(), n = 0;
    for (;;) {
      // Read and check rows first: no transaction is open meanwhile, so
      // between two transactions other stations get their turn.
      while (n < static_cast<size_t>(std::max(1, options_.batch)) && NextRow()) {
        if (batch.size() <= n) batch.emplace_back();
        batch[n].line = reader_.Line();
        batch[n].record.assign(access_.FILE->Record(), access_.FILE->Record() + size);
        ++n;
      }
      if (n == 0 || s_.cancelled) return;
      Committing();
      size_t written = Write(batch, n);
      if (written == 0) return;
      // Rows a transaction ended by time did not take wait for the next.
      std::rotate(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(written),
                  batch.begin() + static_cast<std::ptrdiff_t>(n));
      n -= written;
    }
  }

  // One transaction over the first rows, ended after `batchTime`; answers
  // how many rows it took, 0 when the import must stop.
  size_t Write(const std::vector<ReadyRow>& rows, size_t n) {
    if (rt::OnDatabaseServer()) return WriteBatch(rows, n);
    int64_t first = rows[0].line;
    // The history first, so it commits first (count_history_access.h).
    if (EnrolCountHistory() != kit::SevBenign || kit::EnrolFile(access_.FILE) != 0 ||
        kit::BeginTransaction(10) != 0) {
      kit::DropEnrolment();
      Stop(first, "no transaction could be started (error " + std::to_string(rt::ErrorCodeNow()) + ": " +
                      LastFailureText() + ")");
      return 0;
    }
    Clock::time_point start = Clock::now();
    int64_t added = 0;
    size_t i = 0;
    while (i < n) {
      const ReadyRow& r = rows[i++];
      access_.FILE->Clear();
      std::memcpy(access_.FILE->Record(), r.record.data(), r.record.size());
      if (access_.TryAddRecord() == kit::SevBenign) {
        ++added;
        entries_.push_back(LineEntry());
      } else if (access_.LASTERROR == kit::kMsgDuplicateKey) {
        Duplicate(r.line);
      } else {
        // The transaction is lost whole, whatever the engine did with it.
        std::string why = "line " + std::to_string(r.line) + " could not be written (error " +
                          std::to_string(access_.LASTERROR) + ": " + LastFailureText() + ")";
        kit::RollbackTransaction();
        entries_.clear();
        Stop(first, why);
        return 0;
      }
      if (Clock::now() - start >= options_.batchTime) break;
    }
    if (!Commit(first)) return 0;
    s_.imported += added;
    return i;
  }

  // The transaction's lines get their history entries, then it commits;
  // false (the import stopped) when either fails.
  bool Commit(int64_t first) {
    if (WriteHistoryEntries(entries_) != kit::SevBenign) {
      std::string why = "the count history could not be written (" + LastFailureText() + ")";
      kit::RollbackTransaction();
      entries_.clear();
      Stop(first, why);
      return false;
    }
    if (kit::CommitTransaction() != 0) {
      Stop(first, "the rows could not be saved (error " + std::to_string(rt::ErrorCodeNow()) + ": " +
                      LastFailureText() + ")");
      for (const HistoryEntry& e : entries_) TakeBackHistoryEntry(e);
      entries_.clear();
      return false;
    }
    entries_.clear();
    return true;
  }

  // On a database server a transaction's rows go as one batch (the
  // driver's AddBatch: two statements however many rows), so its length
  // is known only afterwards: each batch is sized from the last one's
  // pace to end within `batchTime`.
  size_t WriteBatch(const std::vector<ReadyRow>& rows, size_t n) {
    int64_t first = rows[0].line;
    if (EnrolCountHistory() != kit::SevBenign || kit::EnrolFile(access_.FILE) != 0 ||
        kit::BeginTransaction(10) != 0) {
      kit::DropEnrolment();
      Stop(first, "no transaction could be started (error " + std::to_string(rt::ErrorCodeNow()) + ": " +
                      LastFailureText() + ")");
      return 0;
    }
    Clock::time_point start = Clock::now();
    size_t take = std::min(n, batchRows_);
    records_.resize(take);
    for (size_t i = 0; i < take; ++i) {
      records_[i].assign(reinterpret_cast<const char*>(rows[i].record.data()), rows[i].record.size());
    }
    std::vector<int> codes;
    access_.FILE->AddBatch(records_, &codes);
    int64_t added = 0;
    for (size_t i = 0; i < take; ++i) {
      int code = i < codes.size() ? codes[i] : rt::ErrorCodeNow();
      if (code == rt::ErrNone) {
        ++added;
        std::memcpy(access_.FILE->Record(), rows[i].record.data(), rows[i].record.size());
        entries_.push_back(LineEntry());
      } else if (code == rt::ErrDuplicateKey) {
        std::memcpy(access_.FILE->Record(), rows[i].record.data(), rows[i].record.size());
        Duplicate(rows[i].line);
      } else {
        std::string why = "line " + std::to_string(rows[i].line) + " could not be written (error " +
                          std::to_string(code) + ": " + LastFailureText() + ")";
        kit::RollbackTransaction();
        entries_.clear();
        Stop(first, why);
        return 0;
      }
    }
    if (!Commit(first)) return 0;
    s_.imported += added;
    // Aim a little short of the bound: the pace moves from batch to batch.
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    double aim = 0.8 * std::chrono::duration<double>(options_.batchTime).count();
    double next = took > 0 ? static_cast<double>(take) * aim / took : static_cast<double>(options_.batch);
    batchRows_ = static_cast<size_t>(std::clamp(next, 100.0, static_cast<double>(std::max(1, options_.batch))));
    return take;
  }

  CsvReader reader_;
  kit::FileAccess& access_;
  const ImportOptions& options_;
  ImportSummary s_;
  std::vector<int> columns_;
  bool numbering_ = false;   // the file has no sort numbers: the import gives them
  bool committing_ = false;  // writing what a cancel cannot take back
  int64_t nextNumber_ = 0;
  std::vector<std::string> row_;
  std::vector<HistoryEntry> entries_;  // of the transaction under way
  Clock::time_point lastProgress_;
  size_t batchRows_ = 5000;  // the next batch's rows on a database server
  std::vector<std::string> records_;
};

}  // namespace

ImportSummary ImportCsv(std::istream& in, kit::FileAccess& access, const ImportOptions& options) {
  return Importer(in, access, options).Run();
}

int RunImport(const std::string& csvPath, std::ostream& out, std::ostream& err, const RunControl& control) {
  std::ifstream in(csvPath, std::ios::binary);
  if (!in) {
    err << "import: " << csvPath << " cannot be read\n";
    return 1;
  }
  std::error_code sizeError;
  const auto bytes = static_cast<double>(std::filesystem::file_size(csvPath, sizeError));
  DictionaryScope dictionary;
  ImportOptions options;
  options.source = csvPath.substr(csvPath.find_last_of('/') + 1);
  // The desktop hears at once, then every tenth of a second.
  std::chrono::steady_clock::time_point shown;
  bool first = true;
  options.progress = [&](int64_t rows) {
    std::string line;
    if (rows >= 0) {
      line = "import: " + std::to_string(rows) + " rows read";
    } else {
      line = "import: key " + std::to_string(-rows) + " of " + std::to_string(PIDetail().KeyCount()) + " built";
    }
    if (!control.progress) {
      err << line << "\n" << std::flush;
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!first && rows >= 0 && now - shown < std::chrono::milliseconds(100)) return;
    first = false;
    shown = now;
    // Reading is most of the work: the part of the file read so far.
    double done = -1;
    const std::streamoff at = rows >= 0 ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (rows >= 0 && at >= 0 && !sizeError && bytes > 0) done = std::min(1.0, static_cast<double>(at) / bytes);
    if (rows < 0) done = 1;
    control.progress(line.substr(8), done);
  };
  if (control.progress) options.progressEvery = std::chrono::milliseconds(0);
  options.cancelled = control.cancelled;
  options.committing = control.committing;
  ImportSummary s = ImportCsv(in, dictionary.Access(), options);
  if (!s.error.empty()) {
    err << "import: " << csvPath << ": " << s.error << "; nothing was imported\n";
    return 1;
  }
  if (s.cancelled) {
    out << "import: cancelled after " << s.rows << " rows read; nothing was imported, the count lines are as they were\n";
    return 1;
  }
  for (const RowProblem& p : s.problems) err << csvPath << ":" << p.line << ": skipped: " << p.reason << "\n";
  if (!s.stopped.empty()) {
    err << "import: stopped: " << s.stopped << "\n";
    if (s.imported == 0) {
      err << "import: none of the rows of " << csvPath << " are in PIDetail\n";
    } else {
      err << "import: " << s.imported << " rows of " << csvPath << " are in PIDetail; the rows from line "
          << s.lostFrom << " on were not imported\n";
    }
    return 1;
  }
  if (s.historyFailed) {
    err << "import: the lines are in PIDetail, but the count history has no entry for them: "
        << rt::ErrorTextNow() << "\n";
    return 1;
  }
  out << "import: " << s.rows << " rows read, " << s.imported << " imported, " << s.problems.size()
      << " skipped\n";
  // A skipped row is a row of the count that is not in the file: the
  // command did not do all it was asked, as a scan that did not count.
  if (!s.problems.empty()) {
    err << "import: " << s.problems.size() << (s.problems.size() == 1 ? " row was" : " rows were")
        << " skipped (see above); correct and import them again\n";
    return 1;
  }
  return 0;
}

}  // namespace app::tools
