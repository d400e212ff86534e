#include "app/tools/scan_file.h"

#include <fstream>

#include "app/count/scan_counter.h"
#include "app/tools/dictionary_scope.h"
#include "runtime/data/utf8.h"
#include "runtime/ui/format/picture.h"

namespace app::tools {
namespace {

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Wide enough for any number, so that a quantity too large for New On Hand
// is told as such, not as no number.
const rt::Picture kQuantity = rt::Picture::Parse("@n-_40.2");

}  // namespace

int ApplyScans(std::istream& in, const std::string& name, std::ostream& out, std::ostream& err) {
  DictionaryScope dictionary;
  ScanCounter counter;
  int bad = 0;  // lines that are no scan at all
  std::string line;
  for (long number = 1; std::getline(in, line); ++number) {
    line = Trim(line);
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
        ++bad;
        continue;
      }
      quantity = *q;
    }
    if (!rt::IsUtf8(code)) {
      err << name << ":" << number << ": not counted: the code is not UTF-8 text\n";
      ++bad;
      continue;
    }
    Scan scan = counter.Apply(code, quantity, true);
    if (!scan.Counted()) err << name << ":" << number << ": " << scan.code << ": not counted: " << scan.reason << "\n";
  }
  out << "scan: " << counter.ScanCount() + bad << (counter.ScanCount() + bad == 1 ? " scan, " : " scans, ")
      << counter.LinesCounted() << (counter.LinesCounted() == 1 ? " line counted, " : " lines counted, ")
      << counter.NotCounted() + bad << " not counted\n";
  return counter.NotCounted() + bad == 0 ? 0 : 1;
}

int RunScan(const std::string& path, std::ostream& out, std::ostream& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "scan: " << path << " cannot be read\n";
    return 1;
  }
  return ApplyScans(in, path, out, err);
}

}  // namespace app::tools
