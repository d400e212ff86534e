/*
 * Turns a path into a PDF or CSV report and an exit status. The name is checked and the output
 * prepared before the data file is opened, so a bad path fails early. The lines then go either to
 * a PDF sink or to the CSV stream, and each branch leaves its outcome in ok and error. The data
 * file and the dictionary are let go before the output is committed.
 */
#include "app/tools/report_command.h"

#include <cstdio>

#include "app/count/report_output.h"
#include "app/tools/output_file.h"
#include "app/tools/tool_support.h"
#include "data/file_access.h"
#include "dictionary/pidetail_access.h"
#include "errors/message_numbers.h"
#include "runtime/core/error_state.h"

namespace app::tools {
namespace {

// Lowers its own copy of s but not tail, so tail must be given in lower case: REPORT.PDF then
// matches ".pdf".
bool EndsWith(std::string s, const char* tail) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

int RunReport(const std::string& path, count::ReportLines lines, std::ostream& out, std::ostream& err) {
  // Standard output takes the CSV, the form a pipe goes on with.
  bool pdf = path != "-" && EndsWith(path, ".pdf");
  if (!pdf && path != "-" && !EndsWith(path, ".csv")) {
    err << "report: " << path << ": the file's name must end in .pdf or .csv\n";
    return 1;
  }
  OutputFile file;
  std::string error;
  if (!file.Prepare(path, &error)) {
    err << "report: " << error << "\n";
    return 1;
  }
  // A dictionary that was already open is used and left open; one opened here is closed again
  // below.
  bool opened = PIDetailAccess() == nullptr;
  if (opened) OpenDictionary();
  kit::FileAccess& access = *PIDetailAccess();
  bool ok = false;
  access.OpenFile();
  count::ReportProgress progress;
  progress.rows = [&](int64_t rows) { err << "report: " << rows << " rows written\n" << std::flush; };
  progress.counted = [&](int64_t rows) { err << "report: " << rows << " rows counted\n" << std::flush; };
  if (access.ClaimFile(kit::UseBorrow) != kit::SevBenign) {
    error = access.LASTERROR == kit::kMsgFileInUse
                ? OpenFailureText(access)
                : "The data file PIDetail could not be opened (error " + std::to_string(access.LASTERROR) + ": " +
                      LastFailureText() + ")";
  } else if (pdf) {
    // The sink is given the name and not a stream, so OpenStream is skipped on this branch and
    // Commit has just the rename to do.
    std::unique_ptr<rt::print::PageSink> sink = rt::print::OpenPdfSink(file.WriteName());
    if (!sink) {
      error = "This program cannot write PDF files here";
    } else {
      ok = count::WriteReportPages(count::CurrentHeading(lines), *sink, &error, progress);
    }
  } else if (std::string why; !file.OpenStream(&why)) {
    error = "The CSV file cannot be created: " + why;
  } else {
    ok = count::WriteReportCsv(lines, file.Stream(), &error, progress);
  }
  access.CloseFile();
  if (opened) CloseDictionary();
  // A failed report never leaves half a file under the real name.
  std::string why;
  if (ok && !file.Commit(&why)) {
    ok = false;
    error = std::string(pdf ? "The PDF file " : "The CSV file ") + why;
  }
  if (!ok) {
    // Also reached after a failed Commit, which has abandoned the output already; the second
    // removal finds nothing and its result is ignored.
    file.Abandon();
    err << "report: " << path << ": " << (error.empty() ? "cannot be written" : error) << "\n";
    return 1;
  }
  (file.ToStandardOutput() ? err : out) << "report: " << count::ReportLinesLabel(lines) << " written to " << path
                                         << "\n";
  return 0;
}

}  // namespace app::tools
