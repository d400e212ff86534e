/*
 * Keeps a table from names to procedures, and looks up or replaces entries in it. The frame's
 * StartProcedure asks FindProcedure for a name and runs the result on a thread of its own;
 * RegisterProcedure can change an entry at any moment of the run. Both go through Procedures(),
 * which builds the table on first use, and both hold the table's lock just for their own map
 * access. The procedure found runs after the lock is released, so it may itself look up or
 * register names.
 */
#include "app/procedures.h"

#include "app/count/count_lines.h"
#include "app/count/history_window.h"
#include "app/count/scan_count.h"
#include "app/count/report_window.h"
#include "app/count/review_window.h"
#include "app/count/count_settings_form.h"
#include "app/count_data_window.h"
#include "app/inventory_procedures.h"

#include <map>
#include <mutex>
#include <string>

namespace app {
namespace {

// The map and the lock that guards it, kept together; code that reaches procedures must hold mu.
struct Table {
  std::mutex mu;
  // The keys are the exact strings passed to StartProcedure, case included, and need not match the
  // function's name: "CountHistory" starts CountHistoryWindow. The std::less<> comparison lets
  // find take a string_view without building a std::string first.
  std::map<std::string, Procedure, std::less<>> procedures = {
      {"STDBrowse", STDBrowse},
      {"BrowseForTheStupidUser", BrowseForTheStupidUser},
      {"CountLines", CountLines},
      {"ScanCount", ScanCount},
      {"CountReport", CountReport},
      {"CountReview", CountReview},
      {"CountHistory", CountHistoryWindow},
      {"CountSettings", CountSettingsForm},
      {"ImportCountLines", ImportCountLines},
      {"ExportCountLines", ExportCountLines},
      {"FirstRun", FirstRun},
  };
};

// Being local to the function, the table is filled at the first call, which C++ makes happen once
// even when threads race. A registration made during static initialization therefore finds the
// built-in entries already in place.
Table& Procedures() {
  static Table table;
  return table;
}

}  // namespace

// Gives the same nullptr for an unknown name and for one registered with nullptr, so a caller
// needs a single test.
Procedure FindProcedure(std::string_view name) {
  Table& t = Procedures();
  std::lock_guard<std::mutex> lock(t.mu);
  auto it = t.procedures.find(name);
  return it == t.procedures.end() ? nullptr : it->second;
}

void RegisterProcedure(std::string_view name, Procedure procedure) {
  Table& t = Procedures();
  std::lock_guard<std::mutex> lock(t.mu);
  // Assignment through [] replaces an existing entry, where emplace would leave the old one in
  // force.
  t.procedures[std::string(name)] = procedure;
}

}  // namespace app
