// "rud-erez history FILE.csv [--sku SKU] [--since YYYY-MM-DD]": the count
// history as CSV, oldest entry first.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace kit {
class FileAccess;
}

namespace app::tools {

struct HistoryFilter {
  std::string sku;    // only this SKU's entries (as the SKU key compares); "" all
  std::string since;  // only entries from this UTC day on, "YYYY-MM-DD"; "" all
};

// The header line, as the file's first row.
inline constexpr const char* kHistoryCsvHeader =
    "Sequence,Time,Station,User,Action,SortNumber,SKU,Old New On Hand,New New On Hand,Change";

// Writes the entries of the data folder set for the run to path ("-":
// standard output), as output_file.h says, and what it did to out;
// failures go to err.  Answers the exit status: 0 written, 1 failed.
// Opens and closes the thread's dictionary itself.
int RunHistory(const std::string& path, const HistoryFilter& filter, std::ostream& out, std::ostream& err);

// The entries as CSV, header first, through the thread's history access
// object; answers how many, or -1 with `error` set.
int64_t WriteHistoryCsv(kit::FileAccess& access, const HistoryFilter& filter, std::ostream& out,
                        std::string* error);

// "" when `day` is a calendar day written YYYY-MM-DD, else why not.
std::string CheckHistoryDay(const std::string& day);

}  // namespace app::tools
