#include "app/tools/count_data.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "app/tools/csv.h"
#include "data/file_access.h"
#include "data/transaction.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/error_state.h"
#include "runtime/data/decimal.h"
#include "runtime/storage/file.h"

namespace app::tools {
namespace {

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string Trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}

// The field a header names: "PID:SKU", "sku", " Sku " all name PID:SKU.
int FieldOfHeader(const rt::RecordLayout& layout, std::string_view name) {
  std::string n = Upper(Trimmed(name));
  if (n.rfind("PID:", 0) == 0) n = n.substr(4);
  for (int f = 1; f <= layout.FieldCount(); ++f) {
    if (Upper(rt::RecordLayout::BareLabel(layout.Field(f)->label)) == n) return f;
  }
  return 0;
}

// Checks one value against its field; nullopt when it fits, else the reason.
std::optional<std::string> Check(const rt::FieldDesc& f, const std::string& text) {
  if (!rt::IsNumeric(f.type)) {
    if (text.size() > f.size) {
      return "the text for " + f.label + " is " + std::to_string(text.size()) + " characters long; it holds " +
             std::to_string(f.size);
    }
    return std::nullopt;
  }
  std::string t = Trimmed(text);
  if (t.empty()) return std::nullopt;
  std::optional<rt::Decimal> d = rt::Decimal::Parse(t);
  if (!d) return "\"" + t + "\" is not a number (" + f.label + ")";
  rt::Decimal n = d->Normalized();
  int places = f.type == rt::FieldType::Decimal ? f.places : 0;
  if (n.Places() > places) {
    return places == 0 ? "\"" + t + "\" is not a whole number (" + f.label + ")"
                       : "\"" + t + "\" has more than " + std::to_string(places) + " decimal places (" + f.label + ")";
  }
  bool fits;
  switch (f.type) {
    case rt::FieldType::Long: fits = n >= rt::Decimal::FromInt(INT32_MIN) && n <= rt::Decimal::FromInt(INT32_MAX); break;
    case rt::FieldType::Short: fits = n >= rt::Decimal::FromInt(INT16_MIN) && n <= rt::Decimal::FromInt(INT16_MAX); break;
    case rt::FieldType::UShort: fits = n >= rt::Decimal::FromInt(0) && n <= rt::Decimal::FromInt(UINT16_MAX); break;
    case rt::FieldType::Byte: fits = n >= rt::Decimal::FromInt(0) && n <= rt::Decimal::FromInt(255); break;
    default: {
      __int128 limit = 1;
      for (int i = 0; i < f.Digits(); ++i) limit *= 10;
      __int128 units = n.Rescaled(places).Units();
      fits = units < limit && -units < limit;
    }
  }
  if (!fits) return "\"" + t + "\" is too large for " + f.label;
  return std::nullopt;
}

std::string FieldText(const rt::AnyRef& ref) {
  if (!rt::IsNumeric(ref.Type())) {
    std::string s = ref.Text();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  if (ref.Type() == rt::FieldType::Decimal) return ref.Number().ToFixed(ref.Places());
  return ref.Text();
}

// Opens the file for the tools: counted, then claimed so that a failure
// shows here rather than at the first row.
bool OpenForTool(kit::FileAccess& access, std::string* error) {
  access.OpenFile();
  if (access.ClaimFile(kit::UseBorrow) == kit::SevBenign) return true;
  std::string why = rt::FileErrorTextNow().empty() ? rt::ErrorTextNow() : rt::FileErrorTextNow();
  *error = "The data file PIDetail could not be opened (error " + std::to_string(access.LASTERROR) + ")" +
           (why.empty() ? "" : ": " + why);
  access.CloseFile();
  return false;
}

}  // namespace

ImportSummary ImportCsv(std::istream& in, kit::FileAccess& access, const ImportOptions& options) {
  ImportSummary s;
  const rt::RecordLayout& layout = PIDetail().Layout();
  CsvReader reader(in);
  std::vector<std::string> header;
  if (!reader.Next(header)) {
    s.error = reader.Error().empty() ? "The file is empty: its first line must name the fields"
                                     : "The first line cannot be read: " + reader.Error();
    return s;
  }
  std::vector<int> columns;
  for (const std::string& name : header) {
    int f = FieldOfHeader(layout, name);
    if (f == 0) {
      s.error = "The first line must name the fields; \"" + name + "\" is not a field of PIDetail";
      return s;
    }
    if (std::find(columns.begin(), columns.end(), f) != columns.end()) {
      s.error = "The first line names " + layout.Field(f)->label + " twice";
      return s;
    }
    columns.push_back(f);
  }
  if (std::find(columns.begin(), columns.end(), int(PID::SORTNUMBER)) == columns.end()) {
    s.error = "The first line must name PID:SORTNUMBER, the key of every record";
    return s;
  }
  if (!OpenForTool(access, &s.error)) return s;

  bool inTransaction = false;
  int pending = 0;
  auto commit = [&] {
    if (inTransaction) kit::CommitTransaction();
    inTransaction = false;
    pending = 0;
  };
  std::vector<std::string> row;
  for (;;) {
    bool got = reader.Next(row);
    if (!got && reader.Error().empty()) break;
    if (got && row.size() == 1 && row[0].empty()) continue;  // a blank line
    ++s.rows;
    if (options.progress && options.progressEvery > 0 && s.rows % options.progressEvery == 0) {
      options.progress(s.rows);
    }
    if (!got) {
      s.problems.push_back({reader.Line(), reader.Error()});
      continue;
    }
    if (row.size() != columns.size()) {
      s.problems.push_back({reader.Line(), "the row has " + std::to_string(row.size()) + " fields; the first line names " +
                                               std::to_string(columns.size())});
      continue;
    }
    std::optional<std::string> problem;
    for (size_t i = 0; i < row.size() && !problem; ++i) problem = Check(*layout.Field(columns[i]), row[i]);
    if (problem) {
      s.problems.push_back({reader.Line(), *problem});
      continue;
    }
    if (!inTransaction && options.batch > 1) {
      inTransaction = kit::EnrolFile(access.FILE) == 0 && kit::BeginTransaction(2) == 0;
    }
    access.FILE->Clear();
    for (size_t i = 0; i < row.size(); ++i) {
      rt::AnyRef ref = access.BufferField(columns[i]);
      if (rt::IsNumeric(ref.Type())) {
        std::string t = Trimmed(row[i]);
        ref.SetNumber(t.empty() ? rt::Decimal() : *rt::Decimal::Parse(t));
      } else {
        ref.SetText(row[i]);
      }
    }
    if (access.TryAddRecord() == kit::SevBenign) {
      ++s.imported;
    } else if (access.LASTERROR == 15) {
      s.problems.push_back({reader.Line(), "sort number " + access.BufferField(PID::SORTNUMBER).Text() +
                                               " is already in the file"});
    } else {
      s.problems.push_back({reader.Line(), "the record could not be written (error " +
                                               std::to_string(access.LASTERROR) + ": " + rt::ErrorTextNow() + ")"});
    }
    if (++pending >= options.batch) commit();
  }
  commit();
  access.CloseFile();
  return s;
}

int64_t ExportCsv(kit::FileAccess& access, std::ostream& out, std::string* error, int64_t* unreadable) {
  const rt::RecordLayout& layout = PIDetail().Layout();
  if (!OpenForTool(access, error)) return -1;
  std::vector<std::string> fields;
  for (int f = 1; f <= layout.FieldCount(); ++f) fields.push_back(layout.Field(f)->label);
  WriteCsvRecord(out, fields);
  int64_t n = 0;
  // Records that cannot be read are stepped over and counted, so a damaged
  // file still gives up every record that can be saved.
  access.FILE->Send("SKIPDAMAGED=on");
  access.FILE->Set(PID::PISORTKEY);
  while (access.TryReadNext() == kit::SevBenign) {
    fields.clear();
    for (int f = 1; f <= layout.FieldCount(); ++f) fields.push_back(FieldText(access.BufferField(f)));
    WriteCsvRecord(out, fields);
    ++n;
  }
  std::string skipped;
  if (unreadable && access.FILE->Send("SKIPPED", &skipped) == rt::ErrNone) *unreadable = std::atoll(skipped.c_str());
  access.CloseFile();
  if (!access.HitEnd()) {
    *error = "Reading PIDetail stopped after " + std::to_string(n) + " records (error " +
             std::to_string(access.LASTERROR) + ": " + rt::ErrorTextNow() + ")";
    return -1;
  }
  if (!out) {
    *error = "The CSV file could not be written";
    return -1;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Commands

namespace {

// Opens this thread's dictionary for one command and closes it after.
class DictionaryScope {
 public:
  DictionaryScope() : opened_(PIDetailAccess() == nullptr) {
    if (opened_) OpenDictionary();
  }
  ~DictionaryScope() {
    if (opened_) CloseDictionary();
  }
  kit::FileAccess& Access() { return *PIDetailAccess(); }

 private:
  bool opened_;
};

}  // namespace

int RunImport(const std::string& csvPath, std::ostream& log) {
  std::ifstream in(csvPath, std::ios::binary);
  if (!in) {
    log << "import: " << csvPath << " cannot be read\n";
    return 1;
  }
  DictionaryScope dictionary;
  ImportOptions options;
  options.progress = [&](int64_t rows) { log << "import: " << rows << " rows read\n" << std::flush; };
  ImportSummary s = ImportCsv(in, dictionary.Access(), options);
  if (!s.error.empty()) {
    log << "import: " << csvPath << ": " << s.error << "; nothing was imported\n";
    return 1;
  }
  for (const RowProblem& p : s.problems) log << csvPath << ":" << p.line << ": skipped: " << p.reason << "\n";
  log << "import: " << s.rows << " rows read, " << s.imported << " imported, " << s.problems.size()
      << " skipped\n";
  return 0;
}

int RunExport(const std::string& csvPath, std::ostream& log) {
  // Written beside the target and renamed into place: a failed export
  // never leaves half a file under the real name.
  std::string tmp = csvPath + ".part";
  std::string error;
  int64_t n, unreadable = 0;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      log << "export: " << csvPath << " cannot be written\n";
      return 1;
    }
    DictionaryScope dictionary;
    n = ExportCsv(dictionary.Access(), out, &error, &unreadable);
    out.close();
    if (n >= 0 && !out) {
      n = -1;
      error = "The CSV file could not be written";
    }
  }
  if (n < 0 || std::rename(tmp.c_str(), csvPath.c_str()) != 0) {
    std::remove(tmp.c_str());
    log << "export: " << (error.empty() ? csvPath + " cannot be written" : error) << "\n";
    return 1;
  }
  log << "export: " << n << " records written to " << csvPath << "\n";
  if (unreadable > 0) {
    log << "export: " << unreadable << " records could not be read (the file is damaged; see rud-erez check)\n";
    return 1;
  }
  return 0;
}

}  // namespace app::tools
