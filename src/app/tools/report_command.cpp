/*
 * Writes the count report to a temporary file beside the target and renames it only when writing
 * succeeded. The extension picks the writer, and both writers share one error text, one success
 * flag and the progress callbacks. The data file is closed, and the dictionary too if it was
 * opened here, before the outcome is settled, so the failures gathered above all leave through the
 * same clean-up.
 */
#include "app/tools/report_command.h"

#include <cstdio>
#include <fstream>

#include "app/count/report_output.h"
#include "data/file_access.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/error_state.h"

namespace app::tools {
namespace {

// Works on its own lower-case copy, so "COUNT.PDF" matches ".pdf"; `tail` must be given in lower
// case. The length test keeps the subtraction from wrapping round on a short name.
bool EndsWith(std::string s, const char* tail) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

int RunReport(const std::string& path, count::ReportLines lines, std::ostream& log) {
  bool pdf = EndsWith(path, ".pdf");
  if (!pdf && !EndsWith(path, ".csv")) {
    log << "report: " << path << ": the file's name must end in .pdf or .csv\n";
    return 1;
  }
  // Remembers who opened the dictionary, so that one the caller already had open stays open.
  bool opened = PIDetailAccess() == nullptr;
  if (opened) OpenDictionary();
  kit::FileAccess& access = *PIDetailAccess();
  std::string error;
  bool ok = false;
  std::string tmp = path + ".part";
  access.OpenFile();
  count::ReportProgress progress;
  progress.rows = [&](int64_t rows) { log << "report: " << rows << " rows written\n" << std::flush; };
  progress.counted = [&](int64_t rows) { log << "report: " << rows << " rows counted\n" << std::flush; };
  if (access.ClaimFile(kit::UseBorrow) != kit::SevBenign) {
    error = "The data file PIDetail could not be opened (error " + std::to_string(access.LASTERROR) + ": " +
            rt::ErrorTextNow() + ")";
  } else if (pdf) {
    // The sink lives only in this branch, so it is destroyed before the temporary file is renamed.
    std::unique_ptr<rt::print::PageSink> sink = rt::print::OpenPdfSink(tmp);
    if (!sink) {
      error = "This program cannot write PDF files here";
    } else {
      ok = count::WriteReportPages(count::CurrentHeading(lines), *sink, &error, progress);
    }
  } else {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "The CSV file cannot be created";
    } else {
      ok = count::WriteReportCsv(lines, out, &error, progress);
      // Closing flushes what is still buffered, so a late failure such as a full disk shows in the
      // stream's state only after this.
      out.close();
      if (ok && !out) {
        ok = false;
        error = "The CSV file could not be written";
      }
    }
  }
  access.CloseFile();
  if (opened) CloseDictionary();
  // A failed report never leaves half a file under the real name.
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    // Also reached when the temporary file was never created, so the result of the removal is not
    // looked at.
    std::remove(tmp.c_str());
    log << "report: " << path << ": " << (error.empty() ? "cannot be written" : error) << "\n";
    return 1;
  }
  log << "report: " << count::ReportLinesLabel(lines) << " written to " << path << "\n";
  return 0;
}

}  // namespace app::tools
