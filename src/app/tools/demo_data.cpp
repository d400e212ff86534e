// Demonstration count lines, so that a newcomer's first list is not empty.
#include <chrono>
#include <filesystem>
#include <random>

#include "app/tools/count_data.h"
#include "app/tools/tool_support.h"
#include "data/file_access.h"
#include "data/transaction.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/error_state.h"
#include "runtime/data/decimal.h"
#include "runtime/storage/file.h"

namespace app::tools {
namespace {

constexpr const char* kVendors[] = {"ACME", "NORTHWND", "GLOBEX", "INITECH", "UMBRELLA", "STARK", "WAYNE", "HOOLI"};
constexpr const char* kKinds[] = {"Hex Bolt", "Wood Screw", "Washer", "Hinge", "Drawer Slide", "Cable Tie",
                                  "Wall Anchor", "Shelf Bracket", "Door Handle", "Padlock", "Tape Measure",
                                  "Paint Brush", "Sandpaper", "Extension Cord", "LED Bulb", "Light Switch"};
constexpr const char* kSizes[] = {"M4", "M6", "M8", "1/4\"", "3/8\"", "Small", "Medium", "Large", "25mm", "50mm"};
constexpr const char* kFinishes[] = {"Zinc", "Brass", "Steel", "Black", "White", "Nickel"};
// The blank entry leaves about one line in eight without a USERDEF value.
constexpr const char* kBins[] = {"A1", "A2", "B1", "B2", "C", "DSP", "BCK", ""};

// A date as the runtime keeps it: days since 28 December 1800.
int32_t RuntimeDate(std::chrono::year_month_day d) {
  using namespace std::chrono;
  // 28 December 1800 itself gives 0, and 1 January 1801 gives 4.
  return static_cast<int32_t>((sys_days(d) - sys_days(year(1800) / December / 28)).count());
}

}  // namespace

// Builds each line from one seeded generator and adds it through the access object, inside a
// single transaction when one can be begun. The draws depend on their order: adding, removing or
// moving one changes the values that follow for the same seed.
int64_t WriteDemoData(kit::FileAccess& access, int lines, uint32_t seed, std::string* error) {
  access.OpenFile();
  if (access.ClaimFile(kit::UseBorrow) != kit::SevBenign) {
    *error = OpenFailureText(access);
    access.CloseFile();
    return -1;
  }
  std::mt19937 rng(seed);
  auto pick = [&](auto& list) { return list[rng() % std::size(list)]; };
  // Both ends are included: between(-6, 6) takes the remainder by 13, 0 to 12, and adds it to -6.
  // hi must not be below lo.
  auto between = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); };
  using namespace std::chrono;
  int32_t lastCount = RuntimeDate(year(2026) / November / 30);
  int32_t today = RuntimeDate(year(2026) / December / 21);
  // If enrolling or beginning fails, the lines are still written, but without a transaction; a
  // later failure then leaves the earlier lines in the file.
  bool inTransaction = kit::EnrolFile(access.FILE) == 0 && kit::BeginTransaction(2) == 0;
  int64_t written = 0;
  for (int i = 1; i <= lines; ++i) {
    // The buffer is reused, so without the clear an uncounted line would keep the NEWONHAND,
    // NEWDATE and SCANNED of a counted one before it.
    access.FILE->Clear();
    auto f = [&](int field) { return access.BufferField(field); };
    std::string kind = pick(kKinds);
    f(PID::SORTNUMBER).SetNumber(rt::Decimal::FromInt(i * 10));
    f(PID::SKU).SetText("SKU-" + std::to_string(10000 + between(0, 89999)));
    f(PID::PARTNUMBER).SetText("PN-" + std::to_string(between(1000, 9999)) + "-" + std::string(1, char('A' + between(0, 25))));
    f(PID::DESCRIPTION).SetText(kind + " " + pick(kSizes) + " " + pick(kFinishes));
    f(PID::VENDOR).SetText(pick(kVendors));
    f(PID::DEPARTMENT).SetNumber(rt::Decimal::FromInt(between(1, 12) * 10));
    f(PID::USERDEF).SetText(pick(kBins));
    int onHand = between(0, 400);
    // Units are hundredths: 120 on hand becomes 12000, or 12050 for about a quarter of the lines,
    // stored as 120.00 or 120.50.
    f(PID::OLDONHAND).SetNumber(rt::Decimal::FromUnits(onHand * 100 + (rng() % 4 == 0 ? 50 : 0), 2));
    f(PID::OLDDATE).SetNumber(rt::Decimal::FromInt(lastCount));
    // A third of the lines have been counted already, a few of them off.
    if (rng() % 3 == 0) {
      // Kept from going below zero: 3 on hand with a draw of -6 counts as 0. A draw of 0 leaves
      // the count equal, and SCANNED then stays blank.
      int counted = std::max(0, onHand + (rng() % 5 == 0 ? between(-6, 6) : 0));
      f(PID::NEWONHAND).SetNumber(rt::Decimal::FromInt(counted));
      f(PID::NEWDATE).SetNumber(rt::Decimal::FromInt(today));
      f(PID::SCANNED).SetText(counted == onHand ? "" : "M");
    }
    int costMils = between(40, 250000);  // thousandths of a unit
    f(PID::COST).SetNumber(rt::Decimal::FromUnits(costMils, 3));
    // The price is 140 to 220 percent of the cost, rounded from thousandths to cents: 1238 at 150
    // percent gives 1857, plus 5 is 1862, divided by 10 is 186, or 1.86. The largest product,
    // 250000 * 220, fits in an int.
    int priceCents = (costMils * between(140, 220) / 100 + 5) / 10;
    f(PID::PRICE).SetNumber(rt::Decimal::FromUnits(priceCents, 2));
    if (access.TryAddRecord() != kit::SevBenign) {
      *error = "Line " + std::to_string(i) + " could not be written (error " + std::to_string(access.LASTERROR) +
               ": " + rt::ErrorTextNow() + ")";
      if (inTransaction) kit::RollbackTransaction();
      access.CloseFile();
      return -1;
    }
    ++written;
  }
  if (inTransaction && kit::CommitTransaction() != 0) {
    *error = "The demonstration lines could not be saved: " + rt::ErrorTextNow();
    access.CloseFile();
    return -1;
  }
  access.CloseFile();
  return written;
}

int RunDemo(const std::string& folder, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    err << "demo: the folder " << folder << " cannot be made: " << ec.message() << "\n";
    return 1;
  }
  // Set before the probe, so that the check for an existing file looks in this folder.
  rt::SetDataFolder(folder);
  rt::File& probe = PIDetail().Instance();
  // An instance that is already open is not probed, but it counts as an existing file in the test
  // below.
  bool exists = !probe.IsOpen() && probe.Open(rt::OpenReadOnly | rt::DenyNone) == rt::ErrNone;
  if (exists) probe.Close();
  if (exists || probe.IsOpen()) {
    // Never mix made-up lines into somebody's count.
    err << "demo: " << folder << " already holds a PIDetail file; choose an empty folder\n";
    return 1;
  }
  // Only a dictionary opened here is closed here; one the thread already had stays open for its
  // owner.
  bool opened = PIDetailAccess() == nullptr;
  if (opened) OpenDictionary();
  std::string error;
  // The fixed seed makes each run of the command ask for the same 300 lines, with sort numbers 10
  // to 3000.
  int64_t n = WriteDemoData(*PIDetailAccess(), 300, 20261222, &error);
  if (opened) CloseDictionary();
  if (n < 0) {
    err << "demo: " << error << "\n";
    return 1;
  }
  out << "demo: " << n << " count lines written to " << folder << "\n";
  return 0;
}

}  // namespace app::tools
