// rud-erez: the program's entry point.  Chooses the presenter (the desktop
// by default, the headless one for scripts without a screen), the data
// folder, and runs the start-up; its exit status is the program's.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>

#include "app/main/command_line.h"
#include "app/main_frame.h"
#include "app/startup.h"
#include "app/tools/count_data.h"
#include "app/tools/file_repair.h"
#include "app/tools/history_command.h"
#include "app/tools/scan_file.h"
#include "app/tools/report_command.h"
#include "app/serve/serve_command.h"
#include "app/tools/review_commands.h"
#include "data/file_access_module.h"
#include "errors/dialog/message_dialog.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/core/error_state.h"
#include "runtime/core/stop_signal.h"
#include "runtime/storage/database.h"
#include "runtime/storage/driver.h"
#include "runtime/qt/qt_host.h"
#include "runtime/ui/headless/headless_presenter.h"
#include "runtime/ui/modal.h"
#include "runtime/ui/script/script_runner.h"

#ifndef RUD_VERSION
#define RUD_VERSION "0.1.0"
#endif

namespace {

app::ProgramParts Parts() {
  static app::NoDesktopSettings desktop;  // Linux desktops keep no drag setting
  app::ProgramParts parts;
  parts.mainProcedure = app::Main;
  parts.desktop = &desktop;
  parts.fileModule = kit::FileAccessModule();
  parts.openDictionary = app::OpenDictionary;
  parts.closeDictionary = app::CloseDictionary;
  parts.errorHooks.message = [](std::string_view text, std::string_view caption,
                                std::string_view icon, int buttons, int defaultButton,
                                int style) {
    return rt::Message(text, caption, icon, buttons, defaultButton, style);
  };
  parts.errorHooks.historyDialog = kit::RunHistoryDialog;
  return parts;
}

// A command's parts: what the error reporter would show goes to standard
// error instead.
app::ProgramParts ToolParts() {
  app::ProgramParts parts = Parts();
  parts.errorHooks.message = [](std::string_view text, std::string_view caption, std::string_view, int,
                                int defaultButton, int) {
    std::cerr << "rud-erez: " << caption << ": " << text << "\n";
    return defaultButton;
  };
  parts.errorHooks.historyDialog = nullptr;
  return parts;
}

[[noreturn]] void NoDisplay(const std::string& why) {
  std::fprintf(stderr, "rud-erez: no display was found (%s); without one, these work: %s\n", why.c_str(),
               app::CommandsWithoutDisplay().c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// The frame's and every window's icon (the desktop entry names the same).
rt::DesktopStart Desktop() {
  rt::DesktopStart start;
  start.iconPattern = ":/icons/rud-erez-%1.png";
  start.iconSizes = {16, 32, 48, 64, 128, 256};
  start.noDisplay = NoDisplay;
  return start;
}

int RunDesktop(int argc, char** argv) {
  auto host = rt::QtHost::ForDesktop(argc, argv, Desktop());
  app::ProgramParts parts = Parts();
  parts.host.run = [&] { host->Run(); };
  parts.host.quit = [&] { host->Quit(); };
  return app::RunProgram(std::move(parts));
}

bool ReadScript(const std::string& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "rud-erez: cannot read the script %s\n", file.c_str());
    return false;
  }
  std::stringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// When the program has ended; the script's side waits for it.
class ProgramEnd {
 public:
  void Ended() {
    std::lock_guard<std::mutex> lock(mu_);
    ended_ = true;
    changed_.notify_all();
  }
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, timeout, [&] { return ended_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  bool ended_ = false;
};

// Runs the script against screen and, when it passes, closes what is still
// open as a user would.  A script that fails (or does not parse, or is
// empty) ends the program at once with status 1: a list thread may be
// waiting in a message box that nobody will ever answer, and nothing the
// script left behind may keep the process up.
void RunScript(rt::ScriptScreen& screen, const std::string& file, const std::string& text,
               ProgramEnd& end, rt::ScriptOptions options = {}) {
  rt::ScriptResult result = rt::ScriptRunner(screen, options).RunText(text);
  std::fputs(result.output.c_str(), stdout);
  std::fflush(stdout);
  if (!result.ok) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), result.message.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  std::vector<rt::ScriptScreen::WindowInfo> open = screen.Windows();
  for (auto w = open.rbegin(); w != open.rend(); ++w) screen.CloseWindow(w->id);
  if (!end.WaitFor(options.idleTimeout)) {
    std::fprintf(stderr, "%s: the program did not end when its windows were closed\n", file.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
}

// The script runs on a thread of its own; the GUI thread runs the event
// loop until both the program and the script are done.
int RunDesktopScript(int argc, char** argv, const std::string& scriptFile) {
  std::string text;
  if (!ReadScript(scriptFile, text)) return 2;
  auto host = rt::QtHost::ForDesktop(argc, argv, Desktop());
  host->QuitOnlyWhenTold();
  rt::ScriptScreen& screen = host->DesktopScreen();
  ProgramEnd end;
  app::ProgramParts parts = Parts();
  parts.host.run = [&] {
    // The script's every step runs on this thread's event loop, so the loop
    // goes on until the script is done, whatever else ends it.
    std::atomic<bool> done{false};
    std::thread runner([&] {
      rt::ScriptOptions options;
      // RUD_SCRIPT_SHOTS=DIR keeps a picture of the screen after every step
      // (DIR/line-NNN.png), to see what the script saw.
      if (const char* shots = std::getenv("RUD_SCRIPT_SHOTS"); shots && *shots) {
        std::filesystem::create_directories(shots);
        options.settled = [&host, folder = std::string(shots)](int line) {
          char name[32];
          std::snprintf(name, sizeof name, "/line-%03d.png", line);
          host->SaveScreen(folder + name);
        };
      }
      RunScript(screen, scriptFile, text, end, options);
      done = true;
      host->Quit();
    });
    while (!done) host->Run();
    runner.join();
  };
  parts.host.quit = [&] { end.Ended(); };
  return app::RunProgram(std::move(parts));
}

// Runs the script on the main thread while the program runs on its own.
int RunHeadless(const std::string& scriptFile) {
  std::string text;
  if (!ReadScript(scriptFile, text)) return 2;
  auto presenter = rt::HeadlessPresenter::Install();
  ProgramEnd end;
  app::ProgramParts parts = Parts();
  parts.host.run = [&] { RunScript(*presenter, scriptFile, text, end); };
  parts.host.quit = [&] { end.Ended(); };
  return app::RunProgram(std::move(parts));
}

// The count data tools run as the program's main procedure, so they have
// the same services and per-thread objects as a window would; what the
// error reporter would show goes to standard error instead.
int RunTool(const app::CommandLine& cl) {
  const app::CommandLine::Mode mode = cl.mode;
  const std::string& file = cl.file;
  int status = 1;
  app::ProgramParts parts = ToolParts();
  parts.mainProcedure = [&] {
    using Mode = app::CommandLine::Mode;
    if (mode == Mode::Import) status = app::tools::RunImport(file, std::cout, std::cerr);
    if (mode == Mode::Export) status = app::tools::RunExport(file, std::cout, std::cerr);
    if (mode == Mode::Demo) status = app::tools::RunDemo(file, std::cout, std::cerr);
    if (mode == Mode::Check) status = app::tools::RunCheck(std::cout, std::cerr);
    if (mode == Mode::Rebuild) status = app::tools::RunRebuild(std::cout, std::cerr);
    if (mode == Mode::Scan) status = app::tools::RunScan(file, std::cout, std::cerr);
    if (mode == Mode::Review) {
      app::count::ReviewLines lines = app::count::ReviewLines::Outside;
      app::count::ParseReviewLines(cl.lines, &lines);
      status = app::tools::RunReview(file, lines, std::cout, std::cerr);
    }
    if (mode == Mode::Adjustments) status = app::tools::RunAdjustments(file, std::cout, std::cerr);
    if (mode == Mode::History) {
      status = app::tools::RunHistory(file, {cl.sku, cl.since}, std::cout, std::cerr);
    }
    if (mode == Mode::Settings) {
      app::tools::SettingsChange change{cl.quantityTolerance, cl.percentTolerance, cl.valueTolerance, cl.blind};
      status = app::tools::RunSettings(change, std::cout, std::cerr);
    }
  };
  int runtime = app::RunProgram(std::move(parts));
  return runtime != 0 ? runtime : status;
}

// The report: as the other tools; for a PDF with the runtime's painting
// host on this thread (offscreen unless told otherwise), which paints the
// pages while the report's thread reads the lines.
int RunReportTool(int argc, char** argv, const app::CommandLine& cl) {
  std::string name = cl.file;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool pdf = name.size() >= 4 && name.compare(name.size() - 4, 4, ".pdf") == 0;
  std::unique_ptr<rt::QtHost> host;
  if (pdf) host = rt::QtHost::ForPainting(argc, argv);
  app::count::ReportLines lines = app::count::ReportLines::Differences;
  app::count::ParseReportLines(cl.lines, &lines);
  int status = 1;
  app::ProgramParts parts = ToolParts();
  parts.mainProcedure = [&] { status = app::tools::RunReport(cl.file, lines, std::cout, std::cerr); };
  if (pdf) {
    parts.host.run = [&] { host->Run(); };
    parts.host.quit = [&] { host->Quit(); };
  }
  int runtime = app::RunProgram(std::move(parts));
  return runtime != 0 ? runtime : status;
}

// Every user of the machine can read a process's arguments (ps,
// /proc/PID/cmdline), so a password given with --database is taken out of
// them at once; the program keeps its own copy to connect with.
void HidePasswordInArguments(char** argv, const app::CommandLine& cl) {
  if (cl.databaseArgument == 0) return;
  bool had = false;
  std::string shown = rt::WithoutPassword(cl.database, &had);
  if (!had) return;
  char* arg = argv[cl.databaseArgument];
  size_t length = std::strlen(arg);
  std::memcpy(arg, shown.data(), std::min(length, shown.size()));
  std::memset(arg + std::min(length, shown.size()), 0, length - std::min(length, shown.size()));
  std::fprintf(stderr,
               "rud-erez: warning: the connection string given with --database holds a password, which other "
               "users could read while the program runs; put it in ~/.pgpass, PGPASSFILE or PGPASSWORD instead\n");
}

// The web scan station: the server needs an event loop, which runs on
// this thread while the station's procedure waits for Ctrl+C or SIGTERM.
int RunServeTool(int argc, char** argv, const app::CommandLine& cl) {
  auto host = rt::QtHost::ForEvents(argc, argv);
  app::serve::ServeOptions options;
  if (!cl.listen.empty()) options.listen = cl.listen;
  options.certFile = cl.certFile;
  options.keyFile = cl.keyFile;
  int status = 1;
  app::ProgramParts parts = ToolParts();
  parts.mainProcedure = [&] { status = app::serve::RunServe(options, std::cout, std::cerr); };
  parts.host.run = [&] { host->Run(); };
  parts.host.quit = [&] { host->Quit(); };
  int runtime = app::RunProgram(std::move(parts));
  return runtime != 0 ? runtime : status;
}

// The commands that read the count and never add to it.
bool ReadsOnly(app::CommandLine::Mode mode) {
  using Mode = app::CommandLine::Mode;
  return mode == Mode::Export || mode == Mode::Report || mode == Mode::Check || mode == Mode::Rebuild ||
         mode == Mode::Review || mode == Mode::Adjustments || mode == Mode::History;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::CommandLine cl = app::ParseCommandLine(args);
  HidePasswordInArguments(argv, cl);
  using Mode = app::CommandLine::Mode;
  switch (cl.mode) {
    case Mode::Help:
      std::fputs(app::UsageText(), stdout);
      return 0;
    case Mode::Version:
      std::printf("rud-erez %s\n", RUD_VERSION);
      return 0;
    case Mode::Error:
      std::fprintf(stderr, "rud-erez: %s\n%s", cl.error.c_str(), app::UsageText());
      return 2;
    default:
      break;
  }
  // Before any thread starts, so that every one inherits the mask and the
  // station's own procedure alone takes the signal.
  if (cl.mode == Mode::Serve) rt::BlockStopSignals();
  if (cl.userData) {
    cl.dataFolder = app::UserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (cl.dataFolder.empty()) {
      std::fprintf(stderr, "rud-erez: --user-data needs HOME or XDG_DATA_HOME\n");
      return 1;
    }
  }
  std::string database = cl.database;
  if (database.empty() && std::getenv("RUD_DATABASE")) database = std::getenv("RUD_DATABASE");
  if (ReadsOnly(cl.mode) && database.empty()) {
    // A command that only reads the count has nothing to read in a folder
    // that holds none; making one there would answer with an empty count
    // instead of saying the folder is wrong.  (On a server the lines are
    // not in the folder.)
    std::string folder = cl.dataFolder.empty() ? "." : cl.dataFolder;
    std::error_code ec;
    bool lines = std::filesystem::is_directory(folder, ec);
    if (lines) {
      rt::SetDataFolder(cl.dataFolder);
      lines = std::filesystem::exists(rt::DriverFor(app::PIDetail()).PathOf(app::PIDetail()), ec);
    }
    if (!lines) {
      std::fprintf(stderr, "rud-erez: no count lines in %s\n", folder.c_str());
      return 1;
    }
  }
  if (!cl.dataFolder.empty()) {
    // A new data folder is made on first use, as the files in it are.
    std::error_code ec;
    std::filesystem::create_directories(cl.dataFolder, ec);
    if (ec || !std::filesystem::is_directory(cl.dataFolder)) {
      std::fprintf(stderr, "rud-erez: cannot use %s as the data folder: %s\n", cl.dataFolder.c_str(),
                   ec ? ec.message().c_str() : "not a folder");
      return 1;
    }
    rt::SetDataFolder(cl.dataFolder);
  }
  // Keyed files on a database server: refuse at once, in one line, when it
  // cannot be reached, rather than with a dialog per file.
  if (!database.empty()) {
    rt::UseDatabase(database);
    if (rt::CheckDatabase() != rt::ErrNone) {
      std::fprintf(stderr, "rud-erez: %s\n", std::string(rt::FileErrorTextNow()).c_str());
      return 1;
    }
  }
  switch (cl.mode) {
    case Mode::Headless:
      return RunHeadless(cl.script);
    case Mode::DesktopScript:
      return RunDesktopScript(argc, argv, cl.script);
    case Mode::Import:
    case Mode::Export:
    case Mode::Demo:
    case Mode::Check:
    case Mode::Rebuild:
    case Mode::Scan:
    case Mode::Review:
    case Mode::Adjustments:
    case Mode::Settings:
    case Mode::History:
      return RunTool(cl);
    case Mode::Report:
      return RunReportTool(argc, argv, cl);
    case Mode::Serve:
      return RunServeTool(argc, argv, cl);
    default:
      return RunDesktop(argc, argv);
  }
}
