/*
 * Reads and writes the one record that holds the count settings, and turns tolerances to and from
 * text. Each tolerance is stored as a flag and a value, so that having none stays distinct from a
 * tolerance of zero. A write first compares the wanted settings with the stored ones through
 * SettingsChangeText, then reads the record again inside a transaction that also takes a history
 * entry. Reader and writer share one file instance, and each closes it only if it opened it.
 */
#include "app/count/count_settings.h"

#include "app/count/history_transaction.h"
#include "dictionary/count_history.h"
#include "dictionary/count_review.h"
#include "runtime/core/error_state.h"
#include "runtime/storage/file.h"

namespace app::count {
namespace {

// The flag alone decides: a zero flag gives no tolerance whatever the value field holds, while a
// set flag with value 0 is a real tolerance of zero.
std::optional<rt::Decimal> Tolerance(rt::File& f, int setField, int valueField) {
  if (f.Field(setField).Number().IsZero()) return std::nullopt;
  return f.Field(valueField).Number();
}

}  // namespace

// A missing file or record is not a failure: the answer is true and *out keeps its defaults. False
// comes with *error filled, and *out holds defaults then too.
bool ReadCountSettings(CountSettings* out, std::string* error) {
  *out = CountSettings{};
  rt::File& f = CountSettingsFile().Instance();
  const bool wasOpen = f.IsOpen();
  if (!wasOpen) {
    const int opened = f.Open(rt::OpenReadOnly | rt::DenyNone);
    if (opened == rt::ErrNotFound) return true;  // made by the first change
    if (opened != 0) {
      *error = "The count settings could not be read (" + rt::ErrorTextNow() + ")";
      return false;
    }
  }
  f.Clear();
  f.Field(CNS::ID).SetNumber(rt::Decimal::FromInt(CNS::kTheRecord));
  const int code = f.Get(CNS::IDKEY);
  bool ok = true;
  if (code == 0) {
    out->tolerances.quantity = Tolerance(f, CNS::QUANTITYSET, CNS::QUANTITY);
    out->tolerances.percent = Tolerance(f, CNS::PERCENTSET, CNS::PERCENT);
    out->tolerances.value = Tolerance(f, CNS::VALUESET, CNS::VALUE);
    out->blind = !f.Field(CNS::BLIND).Number().IsZero();
  } else if (code != rt::ErrNoRecord && code != rt::ErrNoMoreRecords) {
    *error = "The count settings could not be read (" + rt::ErrorTextNow() + ")";
    ok = false;
  }
  if (!wasOpen) f.Close();
  return ok;
}

// When the settings cannot be read this answers false, and the error text goes no further.
bool BlindCounting() {
  CountSettings settings;
  std::string error;
  return ReadCountSettings(&settings, &error) && settings.blind;
}

std::string ToleranceText(const std::optional<rt::Decimal>& tolerance) {
  return tolerance ? tolerance->ToFixed(2) : std::string();
}

// digits counts both sides of the point and places those after it. Blank text clears *out and
// succeeds; refused text leaves *out as it was.
bool ParseTolerance(const std::string& text, int digits, int places, std::optional<rt::Decimal>* out,
                    std::string* error) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) {
    out->reset();
    return true;
  }
  const std::string trimmed = text.substr(b, text.find_last_not_of(' ') - b + 1);
  bool plain = !trimmed.empty();
  int dots = 0, decimals = 0, whole = 0;
  for (char c : trimmed) {
    if (c == '.') {
      if (++dots > 1) plain = false;
    } else if (c >= '0' && c <= '9') {
      (dots ? decimals : whole)++;
    } else {
      plain = false;
    }
  }
  // A lone "." gets through the loop but has no digit, so it is refused here. A minus sign already
  // fails the loop, which keeps tolerances from being negative.
  if (!plain || whole + decimals == 0) {
    *error = "\"" + trimmed + "\" is not a number: give one such as 5 or 2.5, or nothing to clear it";
    return false;
  }
  // With digits 9 and places 2, 1234567.89 fits, but 12345678 has eight whole digits where seven
  // are allowed. Leading zeros count as well.
  if (decimals > places || whole > digits - places) {
    *error = "\"" + trimmed + "\" does not fit: at most " + std::to_string(digits - places) + " digits and " +
             std::to_string(places) + " decimals";
    return false;
  }
  *out = rt::Decimal::Parse(trimmed)->Rescaled(places);
  return true;
}

std::vector<std::string> SettingsLines(const CountSettings& s) {
  return {"quantity tolerance: " + ToleranceText(s.tolerances.quantity),
          "percent tolerance: " + ToleranceText(s.tolerances.percent),
          "value tolerance: " + ToleranceText(s.tolerances.value),
          std::string("blind count: ") + (s.blind ? "on" : "off")};
}

// An empty result means no difference, which WriteCountSettings relies on. Setting a quantity of 5
// where there was none gives "Quantity tolerance: blank -> 5.00".
std::string SettingsChangeText(const CountSettings& a, const CountSettings& b) {
  std::string text;
  auto note = [&text](const char* name, const std::string& from, const std::string& to) {
    if (from == to) return;
    if (!text.empty()) text += "; ";
    text += std::string(name) + ": " + (from.empty() ? "blank" : from) + " -> " + (to.empty() ? "blank" : to);
  };
  note("Quantity tolerance", ToleranceText(a.tolerances.quantity), ToleranceText(b.tolerances.quantity));
  note("Percent tolerance", ToleranceText(a.tolerances.percent), ToleranceText(b.tolerances.percent));
  note("Value tolerance", ToleranceText(a.tolerances.value), ToleranceText(b.tolerances.value));
  note("Blind count", a.blind ? "on" : "off", b.blind ? "on" : "off");
  return text;
}

namespace {

// The reverse of Tolerance; clearing one also zeroes its value field, so no old number stays
// behind the flag.
void SetTolerance(rt::File& f, int setField, int valueField, const std::optional<rt::Decimal>& t) {
  f.Field(setField).SetNumber(rt::Decimal::FromInt(t ? 1 : 0));
  f.Field(valueField).SetNumber(t ? *t : rt::Decimal());
}

bool Failed(std::string* error, const char* what) {
  *error = std::string(what) + " (" + rt::ErrorTextNow() + ")";
  return false;
}

}  // namespace

// On success *before holds the settings that were replaced, or the unchanged ones when nothing was
// written.
bool WriteCountSettings(const CountSettings& settings, CountSettings* before, std::string* error) {
  if (!ReadCountSettings(before, error)) return false;
  if (SettingsChangeText(*before, settings).empty()) return true;  // nothing to write, nothing to record
  rt::File& f = CountSettingsFile().Instance();
  const bool wasOpen = f.IsOpen();
  if (!wasOpen) {
    int opened = f.Open(rt::OpenReadWrite | rt::DenyNone);
    if (opened == rt::ErrNotFound) {
      if (f.Create() != 0) return Failed(error, "The count settings file could not be made");
      opened = f.Open(rt::OpenReadWrite | rt::DenyNone);
    }
    if (opened != 0) return Failed(error, "The count settings could not be opened");
  }
  HistoryEntry entry;
  entry.action = kHistorySettings;
  // The body answers an empty string for success and a message for failure.
  const bool ok = InTransactionWithEntry({&f}, entry, error, [&]() -> std::string {
    // What another station saved meanwhile is what this change replaces.
    f.Clear();
    f.Field(CNS::ID).SetNumber(rt::Decimal::FromInt(CNS::kTheRecord));
    const bool exists = f.Get(CNS::IDKEY) == 0;
    if (exists) {
      before->tolerances.quantity = Tolerance(f, CNS::QUANTITYSET, CNS::QUANTITY);
      before->tolerances.percent = Tolerance(f, CNS::PERCENTSET, CNS::PERCENT);
      before->tolerances.value = Tolerance(f, CNS::VALUESET, CNS::VALUE);
      before->blind = !f.Field(CNS::BLIND).Number().IsZero();
    }
    // Worked out from the record just reread: if the first read saw 5, another station saved 7 and
    // this change sets 10, the entry says 7.00 -> 10.00.
    entry.change = SettingsChangeText(*before, settings);
    f.Field(CNS::ID).SetNumber(rt::Decimal::FromInt(CNS::kTheRecord));
    SetTolerance(f, CNS::QUANTITYSET, CNS::QUANTITY, settings.tolerances.quantity);
    SetTolerance(f, CNS::PERCENTSET, CNS::PERCENT, settings.tolerances.percent);
    SetTolerance(f, CNS::VALUESET, CNS::VALUE, settings.tolerances.value);
    f.Field(CNS::BLIND).SetNumber(rt::Decimal::FromInt(settings.blind ? 1 : 0));
    if ((exists ? f.Put() : f.Add()) != 0) return "The count settings could not be written (" + rt::ErrorTextNow() + ")";
    return "";
  });
  if (!wasOpen) f.Close();
  return ok;
}

}  // namespace app::count
