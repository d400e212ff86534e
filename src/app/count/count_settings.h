// The count's settings, shared by every station: the tolerances and blind
// counting, kept in the CountSettings file beside the count lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/count/tolerance.h"

namespace app::count {

struct CountSettings {
  Tolerances tolerances;
  bool blind = false;
};

// What the file holds (no tolerance and blind off while it has no record);
// false with `error` set when it exists but cannot be read.
bool ReadCountSettings(CountSettings* out, std::string* error);

// The setting as `settings` prints it: "", or the number at its places.
std::string ToleranceText(const std::optional<rt::Decimal>& tolerance);
// Blank: not set; else a number not below zero that the field holds.  False
// with `error` set for anything else.
bool ParseTolerance(const std::string& text, int digits, int places, std::optional<rt::Decimal>* out,
                    std::string* error);

// Whether the counting windows hide Old On Hand; off when unknown.
bool BlindCounting();

// "quantity tolerance: 5.00" and so on, a line each, in the file's order.
std::vector<std::string> SettingsLines(const CountSettings& settings);

}  // namespace app::count

namespace app::count {

// What changed, for the history: "Quantity tolerance: 5.00 -> 3.00; Blind
// count: off -> on"; empty when nothing did.
std::string SettingsChangeText(const CountSettings& before, const CountSettings& after);

// Writes the settings in one transaction (the file is made on first use);
// `before` receives what they were.  False with `error` set when the write
// failed: then nothing changed.
bool WriteCountSettings(const CountSettings& settings, CountSettings* before, std::string* error);

}  // namespace app::count
