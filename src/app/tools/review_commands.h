// The review on the command line: `review` writes the review's lines,
// `adjustments` the lines to post to the stock system, `settings` shows or
// changes the count settings.  Each answers the exit status: 0, or 1 with
// the reason on `err`.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "app/count/review_lines.h"

namespace app::tools {

int RunReview(const std::string& path, count::ReviewLines lines, std::ostream& out, std::ostream& err);
int RunAdjustments(const std::string& path, std::ostream& out, std::ostream& err);

// The settings given on the command line; a text given blank clears one.
struct SettingsChange {
  std::optional<std::string> quantity, percent, value;
  std::optional<bool> blind;
  bool Any() const { return quantity || percent || value || blind; }
};
// Prints the settings, after making the change when one is given.
int RunSettings(const SettingsChange& change, std::ostream& out, std::ostream& err);

}  // namespace app::tools
