/*
 * Checks the PIDetail file and rebuilds its keys, for the command line. Both commands pass what
 * CheckFile finds to Report, which words it for the user and decides whether to go on. A check of
 * a whole file then looks for lines without a SKU, and a rebuild that checks out is entered in the
 * count history. Either command ends with status 1 when CheckFile fails or Report finds damage.
 */
#include "app/tools/file_repair.h"

#include <chrono>
#include <string>
#include <vector>

#include "app/tools/dictionary_scope.h"
#include "dictionary/count_history_access.h"
#include "dictionary/pidetail.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"

namespace app::tools {
namespace {

// The file's own error text is preferred, with the general one used when it is empty. Both are
// read as they stand now, so call this straight after the step that failed.
std::string Reason() {
  return rt::FileErrorTextNow().empty() ? rt::ErrorTextNow() : rt::FileErrorTextNow();
}

// Prints what the check found; true when the file is whole.
bool Report(const char* command, const rt::FileCheck& c, std::ostream& out, std::ostream& err) {
  // Each problem is taken by copy so its line breaks can become spaces, which keeps it on one line
  // behind the command's name.
  for (std::string p : c.problems) {
    for (char& ch : p) {
      if (ch == '\n') ch = ' ';
    }
    err << command << ":   " << p << "\n";
  }
  // Damaged records are tested before damaged keys: when both are set, the user must be sent to
  // the backup, because a rebuild works from the records.
  if (c.recordsDamaged) {
    err << command << ": " << c.records << " records read; some records of " << PIDetail().Name()
        << " are damaged and cannot be read.\n"
        << command << ": Rebuilding the keys cannot repair this: restore the file from a backup"
        << " (\"rud-erez export FILE.csv\" saves the records that can still be read).\n";
    return false;
  }
  if (c.keysDamaged) {
    err << command << ": " << c.records << " records read, all whole; the keys of " << PIDetail().Name()
        << " are damaged.\n"
        << command << ": Close the program on every station, then run \"rud-erez rebuild\" to build them anew.\n";
    return false;
  }
  out << command << ": " << c.records << " records read; the records and keys of " << PIDetail().Name()
      << " are whole.\n";
  return true;
}

// A line without a SKU can be neither scanned nor told from another; it is
// what an insert left half made.  True when there is one.
bool ReportLinesWithoutSku(std::ostream& err) {
  // RunCheck calls this only after Report found the file whole, since the walk below depends on
  // the sort key.
  rt::File& f = PIDetail().Instance();
  if (f.Open(rt::OpenReadOnly | rt::DenyNone) != rt::ErrNone) return false;
  std::vector<std::string> numbers;
  f.Clear();
  f.Set(PID::PISORTKEY);
  while (f.Next() == rt::ErrNone) {
    // An empty text and one of blanks alone both give npos here, so either counts as no SKU.
    if (f.Field(PID::SKU).Text().find_first_not_of(' ') == std::string::npos) {
      numbers.push_back(f.Field(PID::SORTNUMBER).Text());
    }
  }
  f.Close();
  if (numbers.empty()) return false;
  std::string list;
  // The comma goes before each number but the first: 3 and 7 give "3, 7".
  for (const std::string& n : numbers) list += (list.empty() ? "" : ", ") + n;
  err << "check: " << numbers.size() << (numbers.size() == 1 ? " line has" : " lines have")
      << " no SKU (sort number " << list << "): give it its SKU or delete it in Count Lines.\n";
  return true;
}

}  // namespace

int RunCheck(std::ostream& out, std::ostream& err) {
  rt::FileDecl& decl = PIDetail();
  // Flushed so the user sees what is being checked before the long read starts.
  out << "check: checking " << decl.Name() << " (" << rt::DriverFor(decl).PathOf(decl) << ")\n" << std::flush;
  rt::FileCheck c;
  if (rt::CheckFile(decl, &c) != rt::ErrNone) {
    err << "check: " << Reason() << "\n";
    return 1;
  }
  if (!Report("check", c, out, err)) return 1;
  // A line without a SKU makes the status 1 even though the records and keys are whole.
  return ReportLinesWithoutSku(err) ? 1 : 0;
}

int RunRebuild(std::ostream& out, std::ostream& err) {
  rt::FileDecl& decl = PIDetail();
  out << "rebuild: rebuilding the keys of " << decl.Name() << " (" << rt::DriverFor(decl).PathOf(decl) << ")\n"
      << std::flush;
  auto started = std::chrono::steady_clock::now();
  // Set a second back so that the first progress report is shown at once, whatever its step is
  // called.
  auto lastShown = started - std::chrono::seconds(1);
  std::string lastStep;
  rt::BuildProgress progress = [&](const std::string& step, int64_t done, int64_t total) {
    auto now = std::chrono::steady_clock::now();
    // A new step is shown at once, the same step at most once a second: of reports at 0, 0.4 and
    // 1.1 seconds, the first and third are printed.
    if (step == lastStep && now - lastShown < std::chrono::seconds(1)) return;
    lastStep = step;
    lastShown = now;
    err << "rebuild: " << step << ": " << done << " of " << total << "\n" << std::flush;
  };
  // A file instance of this thread alone; BUILD needs it closed here and
  // everywhere else (it says so when another station has it open).
  rt::File& file = decl.Instance();
  if (file.IsOpen()) file.Close();
  if (file.Build(progress) != rt::ErrNone) {
    err << "rebuild: the keys were not rebuilt; the file is as it was.\n"
        << "rebuild: " << Reason() << "\n";
    return 1;
  }
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The time is cut, not rounded, to tenths: 12.37 seconds shows as 12.3. It was taken before the
  // check below, which it leaves out.
  out << "rebuild: " << decl.KeyCount() << " keys built anew in " << static_cast<int64_t>(seconds * 10) / 10.0
      << " s; checking the result\n"
      << std::flush;
  rt::FileCheck c;
  // A build that reports success is still checked like any other file, and the history entry is
  // written only if the result is whole.
  if (rt::CheckFile(decl, &c) != rt::ErrNone) {
    err << "rebuild: " << Reason() << "\n";
    return 1;
  }
  if (!Report("rebuild", c, out, err)) return 1;
  // The lines are as they were, but who rebuilt the file, and when, is
  // part of the count's story.
  DictionaryScope dictionary;
  HistoryEntry e;
  e.action = kHistoryRebuild;
  e.change = "Rebuild: " + std::to_string(decl.KeyCount()) + " keys of " + decl.Name() + " built anew";
  // A failure here gives status 1 but undoes nothing: the new keys stay.
  if (WriteHistoryEntryAlone(e) != kit::SevBenign) {
    err << "rebuild: the keys are built, but the count history has no entry for it: " << Reason() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace app::tools
