/*
 * Serves three commands on the count. The review and adjustments commands walk the same reader and
 * differ in their row callback, which formats CSV into an output that is committed only when both
 * reading and writing succeeded. A callback that answers false ends the walk, and one error text,
 * shared by the helpers, carries the reason up to the command. The settings command changes a
 * local copy, stores it in one write and then prints it.
 */
#include "app/tools/review_commands.h"

#include <vector>

#include "app/count/count_settings.h"
#include "app/csv.h"
#include "app/tools/dictionary_scope.h"
#include "app/tools/output_file.h"
#include "app/tools/tool_support.h"
#include "dictionary/count_review.h"

namespace app::tools {
namespace {

// Writes `path` as export and report do (output_file.h); `write` answers
// false with `error` set.
template <typename Write>
bool WriteFileWhole(const std::string& path, std::string* error, Write write) {
  // Each early return below leaves out uncommitted, so its destructor removes the temporary file.
  OutputFile out;
  if (!out.Prepare(path, error) || !out.OpenStream(error)) return false;
  if (!write(out.Stream())) {
    // A row callback that stops on a bad stream sets no text, so the reason is filled in here.
    if (error->empty()) *error = "could not be written";
    return false;
  }
  return out.Commit(error);
}

// Reads the settings and walks the lines; `row` sees every line wanted.
template <typename Row>
bool WalkReview(count::ReviewLines lines, std::string* error, Row row) {
  count::CountSettings settings;
  if (!count::ReadCountSettings(&settings, error)) return false;
  count::ReviewReader reader(lines, settings.tolerances);
  count::ReviewRow r;
  // The loop ends in the same way after the last line and on a reading failure; the reader's error
  // text, empty when all went well, decides the answer.
  while (reader.Next(r)) {
    if (!row(r)) return false;
  }
  *error = reader.Error();
  return error->empty();
}

}  // namespace

int RunReview(const std::string& path, count::ReviewLines lines, std::ostream& out, std::ostream& err) {
  DictionaryScope dictionary;
  std::string error;
  if (!OpenForTool(dictionary.Access(), &error)) {
    err << "review: " << error << "\n";
    return 1;
  }
  int64_t n = 0;
  const bool ok = WriteFileWhole(path, &error, [&](std::ostream& csv) {
    WriteCsvRecord(csv, {"SKU", "Description", "Old On Hand", "New On Hand", "Difference", "Value", "Status",
                         "Counted By"});
    return WalkReview(lines, &error, [&](const count::ReviewRow& r) {
      WriteCsvRecord(csv, {r.sku, r.description, r.oldOnHand.ToFixed(2), r.newOnHand.ToFixed(2),
                           r.difference.ToFixed(2), r.value.ToFixed(2), ReviewStateName(r.status),
                           r.status == ReviewState::NotCounted ? "" : count::LastCountedBy(r.sortNumber)});
      ++n;
      // A bad stream, as on a full disk, ends the walk at this row. Buffered output may fail only
      // later, which Commit then catches.
      return static_cast<bool>(csv);
    });
  });
  dictionary.Access().CloseFile();
  if (!ok) {
    err << "review: " << path << ": " << error << "\n";
    return 1;
  }
  (path == "-" ? err : out) << "review: " << n << (n == 1 ? " line" : " lines") << " written to " << path << "\n";
  return 0;
}

int RunAdjustments(const std::string& path, std::ostream& out, std::ostream& err) {
  DictionaryScope dictionary;
  std::string error;
  if (!OpenForTool(dictionary.Access(), &error)) {
    err << "adjustments: " << error << "\n";
    return 1;
  }
  int64_t n = 0, leftOut = 0;
  const bool ok = WriteFileWhole(path, &error, [&](std::ostream& csv) {
    WriteCsvRecord(csv, {"SKU", "Part Number", "Old On Hand", "New On Hand", "Difference", "Cost", "Value"});
    // Walks all lines and not just those to post, so that the ones left out can be counted for the
    // closing note.
    return WalkReview(count::ReviewLines::All, &error, [&](const count::ReviewRow& r) {
      // A line sent back for a recount was outside tolerance too.
      if (r.outside || r.status == ReviewState::Recount) ++leftOut;
      // Passing over a line must answer true, since false would end the walk and fail the whole
      // file.
      if (!r.ToPost()) return true;
      WriteCsvRecord(csv, {r.sku, r.partNumber, r.oldOnHand.ToFixed(2), r.newOnHand.ToFixed(2),
                           r.difference.ToFixed(2), r.cost.ToFixed(3), r.value.ToFixed(2)});
      ++n;
      return static_cast<bool>(csv);
    });
  });
  dictionary.Access().CloseFile();
  if (!ok) {
    err << "adjustments: " << path << ": " << error << "\n";
    return 1;
  }
  (path == "-" ? err : out) << "adjustments: " << n << (n == 1 ? " line" : " lines") << " to post written to " << path << "\n";
  // Goes to err even when the rest goes to a file, so it never mixes with CSV on standard output.
  err << "adjustments: " << leftOut << (leftOut == 1 ? " line" : " lines")
      << " outside tolerance left out (recount or accept " << (leftOut == 1 ? "it" : "them") << " first)\n";
  return 0;
}

int RunSettings(const SettingsChange& change, std::ostream& out, std::ostream& err) {
  DictionaryScope dictionary;
  count::CountSettings settings;
  std::string error;
  // The stored settings are the starting point, so an option that was not given keeps its value
  // when the whole set is written back.
  if (!count::ReadCountSettings(&settings, &error)) {
    err << "settings: " << error << "\n";
    return 1;
  }
  if (change.Any()) {
    struct Given {
      // This and into are references: parsing through a const row still fills the tolerance inside
      // settings.
      const std::optional<std::string>& text;
      const char* option;
      int digits, places;
      std::optional<rt::Decimal>& into;
    };
    const Given given[] = {{change.quantity, "--quantity-tolerance", 9, 2, settings.tolerances.quantity},
                           {change.percent, "--percent-tolerance", 7, 2, settings.tolerances.percent},
                           {change.value, "--value-tolerance", 13, 2, settings.tolerances.value}};
    // Every tolerance is parsed before anything is stored. With a good quantity and a bad percent,
    // the loop returns 1 having altered just the local copy.
    for (const Given& g : given) {
      // Tests whether the option was given, not whether it has text, so a blank one still reaches
      // ParseTolerance.
      if (g.text && !count::ParseTolerance(*g.text, g.digits, g.places, &g.into, &error)) {
        err << "settings: " << g.option << ": " << error << "\n";
        return 1;
      }
    }
    // Being optional, a given false is told apart from no option at all.
    if (change.blind) settings.blind = *change.blind;
    count::CountSettings before;
    if (!count::WriteCountSettings(settings, &before, &error)) {
      err << "settings: " << error << "\n";
      return 1;
    }
  }
  for (const std::string& line : count::SettingsLines(settings)) out << line << "\n";
  return 0;
}

}  // namespace app::tools
