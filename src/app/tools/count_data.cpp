/*
 * Writes the PIDetail records out as CSV, and holds the open and failure-text helpers the data
 * tools share. RunExport prepares the output file, opens the dictionary and passes the stream to
 * ExportCsv, then commits the file or abandons it according to the count that comes back. Progress
 * and cancelling travel the other way, through a callback that ExportCsv asks between records. A
 * cancel is told from a failure only by the error text "cancelled", so both functions must keep
 * that word the same.
 */
#include "app/tools/count_data.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "app/csv.h"
#include "app/tools/dictionary_scope.h"
#include "app/tools/field_text.h"
#include "app/tools/output_file.h"
#include "app/tools/tool_support.h"
#include "data/file_access.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "errors/message_numbers.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"

namespace app::tools {

// The file error is preferred when there is one; otherwise the thread's general error text is
// used, which may itself be empty.
std::string LastFailureText() {
  return rt::FileErrorTextNow().empty() ? rt::ErrorTextNow() : rt::FileErrorTextNow();
}

std::string OpenFailureText(const kit::FileAccess& access) {
  if (access.LASTERROR == kit::kMsgFileInUse) {
    return access.DisplayName() +
           " is in use by another station (an import or a rebuild); try again when it has finished";
  }
  std::string why = LastFailureText();
  return "The data file PIDetail could not be opened (error " + std::to_string(access.LASTERROR) + ")" +
         (why.empty() ? "" : ": " + why);
}

bool OpenForTool(kit::FileAccess& access, std::string* error) {
  access.OpenFile();
  // The failure text is built before CloseFile, because closing clears the error state it is made
  // from.
  if (access.ClaimFile(kit::UseBorrow) == kit::SevBenign) return true;
  *error = OpenFailureText(access);
  access.CloseFile();
  return false;
}

int64_t ExportCsv(kit::FileAccess& access, std::ostream& out, std::string* error, int64_t* unreadable) {
  return ExportCsv(access, out, error, unreadable, {});
}

int64_t ExportCsv(kit::FileAccess& access, std::ostream& out, std::string* error, int64_t* unreadable,
                  const std::function<bool(int64_t written)>& go) {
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
  // A line at a time into one buffer: a million lines make no stream
  // call per field.
  std::string line;
  // The loop ends both at the end of the file and on a failed read; HitEnd tells the two apart
  // afterwards.
  while (access.TryReadNext() == kit::SevBenign) {
    line.clear();
    for (int f = 1; f <= layout.FieldCount(); ++f) AppendCsvField(line, FieldText(f, access.BufferField(f)), f == 1);
    line += "\r\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    ++n;
    // Asked at 256, 512 and so on, so an export of fewer than 256 records is never interrupted.
    if (go && (n & 255) == 0 && !go(n)) {
      access.CloseFile();
      *error = "cancelled";
      return -1;
    }
  }
  // The reason first: asking the driver anything sets the thread's error
  // state anew, and the close clears it.
  bool complete = access.HitEnd();
  std::string why = complete ? "" : LastFailureText();
  int code = access.LASTERROR;
  std::string skipped;
  if (unreadable && access.FILE->Send("SKIPPED", &skipped) == rt::ErrNone) *unreadable = std::atoll(skipped.c_str());
  access.CloseFile();
  if (!complete) {
    *error = "Reading PIDetail stopped after " + std::to_string(n) + " records (error " + std::to_string(code) +
             (why.empty() ? ")" : "): " + why);
    return -1;
  }
  // A stream's failure state sticks, so this one check also catches a write that failed many
  // records earlier.
  if (!out) {
    *error = "The CSV file could not be written";
    return -1;
  }
  return n;
}

int RunExport(const std::string& csvPath, std::ostream& out, std::ostream& err, const RunControl& control) {
  OutputFile file;
  std::string error;
  if (!file.Prepare(csvPath, &error)) {
    err << "export: " << error << "; nothing was exported\n";
    return 1;
  }
  if (!file.OpenStream(&error)) {
    err << "export: " << csvPath << " cannot be written: " << error << "\n";
    return 1;
  }
  int64_t n, unreadable = 0;
  {
    DictionaryScope dictionary;
    // The desktop hears how far it has come every tenth of a second.
    auto last = std::chrono::steady_clock::now();
    std::function<bool(int64_t)> go;
    // With neither hook given, go stays empty and ExportCsv skips asking.
    if (control.progress || control.cancelled) {
      go = [&](int64_t written) {
        if (control.cancelled && control.cancelled()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (control.progress && now - last >= std::chrono::milliseconds(100)) {
          last = now;
          control.progress(std::to_string(written) + " records written", -1);
        }
        return true;
      };
    }
    n = ExportCsv(dictionary.Access(), file.Stream(), &error, &unreadable, go);
  }
  if (n < 0 && error == "cancelled") {
    file.Abandon();
    out << "export: cancelled; no file was written\n";
    return 1;
  }
  std::string why;
  // Committed only after a complete read. A failed commit is turned into n = -1, so it takes the
  // same abandon-and-report path as a failed export.
  if (n >= 0 && !file.Commit(&why)) {
    n = -1;
    error = "The CSV file " + csvPath + " " + why;
  }
  if (n < 0) {
    file.Abandon();
    err << "export: " << error << "; nothing was exported\n";
    return 1;
  }
  // With the records on standard output, what was done goes beside them.
  (file.ToStandardOutput() ? err : out) << "export: " << n << " records written to " << csvPath << "\n";
  // The file has already been committed with the readable records; the status is still 1, so a
  // script can tell that some are missing.
  if (unreadable > 0) {
    err << "export: " << unreadable << " records could not be read (the file is damaged; see rud-erez check)\n";
    return 1;
  }
  return 0;
}

}  // namespace app::tools
