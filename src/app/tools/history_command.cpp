/*
 * Exports the count history to a CSV file or standard output. RunHistory settles the filter and
 * the output first, then opens the dictionary and has WriteHistoryCsv send the entries to the
 * output's stream. The output is committed only after the entries are all written, and abandoned
 * otherwise. A count of -1 is the failure signal between the steps, with the reason in the shared
 * error text.
 */
#include "app/tools/history_command.h"

#include <cctype>
#include <vector>

#include "app/csv.h"
#include "app/tools/dictionary_scope.h"
#include "app/tools/field_text.h"
#include "app/tools/output_file.h"
#include "app/tools/tool_support.h"
#include "dictionary/count_history_access.h"
#include "dictionary/pidetail.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"

namespace app::tools {
namespace {

// For a text of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole text is
// erased.
std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Ignores case so that the walk along the SKU key does not end at an entry whose SKU differs from
// the filter only in case.
bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

int64_t WriteHistoryCsv(kit::FileAccess& access, const HistoryFilter& filter, std::ostream& out, std::string* error) {
  // A failed open returns before the header is written, so the stream is still untouched.
  if (!OpenForTool(access, error)) return -1;
  rt::File& h = *access.FILE;
  std::string text;
  {
    std::vector<std::string> header;
    std::string name;
    // The loop has no condition because the closing zero must be handled too: it ends the last
    // name, which is added before the break.
    for (const char* c = kHistoryCsvHeader;; ++c) {
      if (*c == ',' || *c == 0) {
        header.push_back(name);
        name.clear();
        if (*c == 0) break;
      } else {
        name += *c;
      }
    }
    WriteCsvRecord(out, header);
  }
  const bool bySku = !filter.sku.empty();
  if (bySku) {
    // One SKU's entries are together on its key, in the order written.
    h.Clear();
    // The record was cleared first so that nothing left in it from an earlier read takes part in
    // where the walk starts.
    h.Field(HIS::SKU).SetText(filter.sku);
    h.SetFromRecord(HIS::SKUKEY);
  } else {
    h.Set(HIS::SEQUENCEKEY);
  }
  int64_t n = 0;
  // Tells a walk that ended because the SKU's entries were done from one that broke off, as the
  // end of the file is not reached then.
  bool pastSku = false;
  while (access.TryReadNext() == kit::SevBenign) {
    // The key runs on into the next SKU, so the first entry with another one ends the walk.
    if (bySku && !SameNoCase(Trimmed(h.Field(HIS::SKU).Text()), filter.sku)) {
      pastSku = true;
      break;
    }
    const std::string time = Trimmed(h.Field(HIS::TIME).Text());
    // ISO times compare as text; a day is the start of its times.
    if (!filter.since.empty() && time < filter.since) continue;
    // A line at a time into one buffer, as the export writes.
    text.clear();
    AppendCsvField(text, h.Field(HIS::SEQUENCE).Text(), true);
    AppendCsvField(text, time, false);
    AppendCsvField(text, Trimmed(h.Field(HIS::STATION).Text()), false);
    AppendCsvField(text, Trimmed(h.Field(HIS::USER).Text()), false);
    AppendCsvField(text, Trimmed(h.Field(HIS::ACTION).Text()), false);
    // An entry of no one line (an import's summary, a rebuild) has no
    // line's values.
    const bool line = h.Field(HIS::SORTNUMBER).Number().ToInt() != 0;
    // Empty cells, not zeros, for an entry without a line, so that they cannot be taken for a
    // count of 0.
    AppendCsvField(text, line ? h.Field(HIS::SORTNUMBER).Text() : "", false);
    AppendCsvField(text, Trimmed(h.Field(HIS::SKU).Text()), false);
    // As the export writes New On Hand.
    AppendCsvField(text, line ? FieldText(PID::NEWONHAND, h.Field(HIS::OLDONHAND)) : "", false);
    AppendCsvField(text, line ? FieldText(PID::NEWONHAND, h.Field(HIS::NEWONHAND)) : "", false);
    AppendCsvField(text, Trimmed(h.Field(HIS::CHANGE).Text()), false);
    text += "\r\n";
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    ++n;
  }
  // TryReadNext stops the loop at the end of the file and on a failure alike; HitEnd tells the two
  // apart.
  const bool complete = access.HitEnd() || pastSku;
  // Fetched before CloseFile, which could replace the error text.
  const std::string why = complete ? "" : LastFailureText();
  access.CloseFile();
  if (!complete) {
    *error = "Reading the count history stopped after " + std::to_string(n) + " entries" +
             (why.empty() ? "" : ": " + why);
    return -1;
  }
  // One test after the loop is enough, because a stream that failed on an earlier row stays
  // failed.
  if (!out) {
    *error = "The CSV file could not be written";
    return -1;
  }
  return n;
}

std::string CheckHistoryDay(const std::string& day) {
  const std::optional<int32_t> d = ParseIsoDate(day);
  // Day 0 is refused as well: 1800-12-28 is a calendar day, but its number means no date.
  if (day.size() != 10 || !d || *d == 0) return "--since takes a day as YYYY-MM-DD, not \"" + day + "\"";
  return "";
}

int RunHistory(const std::string& path, const HistoryFilter& filter, std::ostream& out, std::ostream& err) {
  // Tested before the output is prepared, so a mistyped day leaves the target alone.
  if (!filter.since.empty()) {
    if (std::string why = CheckHistoryDay(filter.since); !why.empty()) {
      err << "history: " << why << "\n";
      return 1;
    }
  }
  OutputFile file;
  std::string error;
  if (!file.Prepare(path, &error)) {
    err << "history: " << error << "; nothing was written\n";
    return 1;
  }
  if (!file.OpenStream(&error)) {
    err << "history: " << path << " cannot be written: " << error << "\n";
    return 1;
  }
  int64_t n;
  {
    // The inner block closes the dictionary, if this scope opened it, before the file is
    // committed.
    DictionaryScope dictionary;
    // What a station that ended in the middle of a save left behind is
    // taken back first, where the folder can be written at all.
    RepairCountHistory();
    n = WriteHistoryCsv(*CountHistoryAccess(), filter, file.Stream(), &error);
  }
  std::string why;
  // A failed commit is turned into -1 so that it goes through the same clean-up and message as a
  // failed read.
  if (n >= 0 && !file.Commit(&why)) {
    n = -1;
    error = "The CSV file " + path + " " + why;
  }
  // Zero entries is a success: the file then holds the header alone.
  if (n < 0) {
    file.Abandon();
    err << "history: " << error << "; nothing was written\n";
    return 1;
  }
  (file.ToStandardOutput() ? err : out) << "history: " << n << (n == 1 ? " entry" : " entries") << " written to "
                                        << path << "\n";
  return 0;
}

}  // namespace app::tools
