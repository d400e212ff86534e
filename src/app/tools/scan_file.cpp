#include "app/tools/scan_file.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "app/count/scan_counter.h"
#include "app/tools/dictionary_scope.h"
#include "app/tools/tool_support.h"
#include "errors/message_numbers.h"
#include "runtime/core/error_state.h"
#include "runtime/data/utf8.h"
#include "runtime/storage/database.h"
#include "runtime/ui/format/picture.h"

namespace app::tools {
namespace {

// Carriage returns are stripped as well, because the file is read in binary mode.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Wide enough for any number, so that a quantity too large for New On Hand
// is told as such, not as no number.
const rt::Picture kQuantity = rt::Picture::Parse("@n-_40.2");

// Opens the count lines once for the whole run, so that no scan opens
// them again: a failed open would end the run through the fatal message
// of a window, without its summary.
bool OpenForRun(kit::FileAccess& access) {
  const uint8_t lazy = access.LAZYOPEN;
  access.LAZYOPEN = 0;  // TryOpenFile then opens now, reporting nothing
  const bool opened = access.TryOpenFile() == kit::SevBenign;
  access.LAZYOPEN = lazy;
  return opened;
}

// Waits up to `wait` for the database server to answer again.
bool ServerBack(std::chrono::seconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (rt::CheckDatabase() == rt::ErrNone) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

}  // namespace

int ApplyScans(std::istream& in, const std::string& name, std::ostream& out, std::ostream& err,
               std::chrono::seconds wait) {
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(Trim(line));
  const long last = static_cast<long>(lines.size());

  DictionaryScope dictionary;
  ScanCounter counter;
  int scans = 0, notCounted = 0, unknown = 0;
  std::set<int32_t> counted;  // the lines counted
  long stoppedAt = 0;
  std::string stopReason;
  bool open = OpenForRun(dictionary.Access());
  if (!open && rt::OnDatabaseServer() && ServerBack(wait)) open = OpenForRun(dictionary.Access());
  if (!open) {
    stoppedAt = 1;
    stopReason = dictionary.Access().LASTERROR == kit::kMsgFileInUse ? OpenFailureText(dictionary.Access())
                                                                      : "the count lines cannot be opened";
  }
  for (long number = 1; open && number <= last; ++number) {
    const std::string& line = lines[number - 1];
    if (line.empty() || line[0] == '#') continue;
    std::string code = line;
    rt::Decimal quantity = rt::Decimal::FromInt(1);
    if (const size_t comma = line.find(','); comma != std::string::npos) {
      code = Trim(line.substr(0, comma));
      // Written as the station writes numbers (its decimal separator), and
      // read as strictly as a quantity typed into Scan Count.
      bool readable = false;
      const std::string text = kQuantity.Deformat(Trim(line.substr(comma + 1)), &readable);
      std::optional<rt::Decimal> q = readable ? rt::Decimal::Parse(text) : std::nullopt;
      if (!q) {
        err << name << ":" << number << ": " << code << ": not counted: the quantity is not a number\n";
        ++scans;
        ++notCounted;
        continue;
      }
      quantity = *q;
    }
    if (!rt::IsUtf8(code)) {
      err << name << ":" << number << ": not counted: the code is not UTF-8 text\n";
      ++scans;
      ++notCounted;
      continue;
    }
    Scan scan = counter.Apply(code, quantity, true);
    // Nothing was written while the server was away: the same scan goes
    // again once it answers, or the run stops here.
    while (scan.lost && ServerBack(wait)) scan = counter.Apply(code, quantity, true);
    if (scan.lost) {
      stoppedAt = number;
      stopReason = scan.reason;
      break;
    }
    ++scans;
    if (scan.Counted()) {
      counted.insert(scan.sortNumber);
    } else if (scan.result == Scan::Result::Unknown) {
      ++unknown;
      err << name << ":" << number << ": " << scan.code << ": " << scan.reason << " (SKU " << scan.sku << ")\n";
    } else {
      ++notCounted;
      err << name << ":" << number << ": " << scan.code << ": not counted: " << scan.reason << "\n";
    }
  }
  if (stoppedAt != 0) {
    err << "scan: stopped at line " << stoppedAt << ": lines " << stoppedAt << " to " << std::max(stoppedAt, last)
        << " were not scanned (" << stopReason << ")\n";
  }
  out << "scan: " << TotalsText(scans, static_cast<int>(counted.size()), notCounted, unknown) << "\n";
  return notCounted + unknown == 0 && stoppedAt == 0 ? 0 : 1;
}

int RunScan(const std::string& path, std::ostream& out, std::ostream& err, std::chrono::seconds wait) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "scan: " << path << " cannot be read\n";
    return 1;
  }
  return ApplyScans(in, path, out, err, wait);
}

}  // namespace app::tools
