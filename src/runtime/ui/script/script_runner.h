// Runs a scripted-user script against a screen (the headless presenter's
// or the desktop's), as a person would use the program: every step first
// waits until the program is idle,
// so what a step sees never depends on timing.  The first failed step ends
// the run; its message names the line ("line 12: expected ..., got ...").
//
//   auto presenter = rt::HeadlessPresenter::Install();
//   ... start the program's first thread ...
//   rt::ScriptResult r = rt::ScriptRunner(*presenter).RunText(text);
//   return r.ExitStatus();
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/ui/script/script.h"

namespace rt {

class ScriptScreen;

struct ScriptOptions {
  // How long a step waits for the program to settle; "timeout MS" in a
  // script changes it from that line on.
  std::chrono::milliseconds idleTimeout{5000};
  // Told each step's line before it runs ("line 3: click 21"); may be empty.
  std::function<void(const std::string&)> trace;
  // Told each step's line once it has passed and the program has settled
  // again (a desktop run may take a picture of the screen); may be empty.
  std::function<void(int line)> settled;
};

struct ScriptResult {
  bool ok = false;
  int failedLine = 0;      // 0 when ok
  std::string message;     // why the run failed; "" when ok
  std::string output;      // what the dump steps printed
  int ExitStatus() const { return ok ? 0 : 1; }
};

class ScriptRunner {
 public:
  explicit ScriptRunner(ScriptScreen& screen, ScriptOptions options = {});

  ScriptResult Run(const Script& script);
  // Parses, then runs; a parse error, or a script without a single step,
  // fails the run before any step.
  ScriptResult RunText(std::string_view text);

 private:
  bool Step(const ScriptStep& step, ScriptResult& result);
  bool Idle(const ScriptStep& step, ScriptResult& result);
  bool TargetWindow(int& window, std::string& why) const;
  bool ResolveControl(int window, const ControlRef& ref, int& number, std::string& why) const;

  ScriptScreen& presenter_;
  ScriptOptions options_;
  std::string caption_;    // "" follows the active window
  int ordinal_ = 1;
  std::chrono::milliseconds timeout_;   // options_.idleTimeout until a timeout step
};

}  // namespace rt
