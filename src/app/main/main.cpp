// rud-erez: the program's entry point.  Chooses the presenter (the desktop
// by default, the headless one for scripts), the data folder, and runs the
// start-up; its exit status is the program's.
#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include "app/main/command_line.h"
#include "app/main_frame.h"
#include "app/startup.h"
#include "app/tools/count_data.h"
#include "app/tools/scan_file.h"
#include "app/tools/report_command.h"
#include "data/file_access_module.h"
#include "errors/dialog/message_dialog.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/data_folder.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/qt/print_painter.h"
#include "runtime/qt/qt_presenter.h"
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

int RunDesktop(int argc, char** argv) {
  QApplication application(argc, argv);
  auto presenter = rt::QtPresenter::Install();
  app::ProgramParts parts = Parts();
  parts.host.run = [&] { application.exec(); };
  parts.host.quit = [] { QMetaObject::invokeMethod(qApp, [] { qApp->quit(); }, Qt::QueuedConnection); };
  int status = app::RunProgram(std::move(parts));
  presenter->Shutdown();
  return status;
}

// Runs the script on the main thread while the program runs on its own.
// The script's verdict is the exit status; a program that is still running
// when the script ends has its frame closed, as a user would.
int RunHeadless(const std::string& scriptFile) {
  std::ifstream in(scriptFile, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "rud-erez: cannot read the script %s\n", scriptFile.c_str());
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();

  auto presenter = rt::HeadlessPresenter::Install();
  std::mutex mu;
  std::condition_variable ended;
  bool quit = false;
  rt::ScriptResult result;
  app::ProgramParts parts = Parts();
  parts.host.run = [&] {
    rt::ScriptOptions options;
    result = rt::ScriptRunner(*presenter, options).RunText(text.str());
    std::fputs(result.output.c_str(), stdout);
    if (!result.ok) std::fprintf(stderr, "%s: %s\n", scriptFile.c_str(), result.message.c_str());
    for (const auto& w : presenter->Windows()) presenter->CloseWindow(w.id);
    std::unique_lock<std::mutex> lock(mu);
    ended.wait(lock, [&] { return quit; });
  };
  parts.host.quit = [&] {
    std::lock_guard<std::mutex> lock(mu);
    quit = true;
    ended.notify_all();
  };
  int status = app::RunProgram(std::move(parts));
  return status != 0 ? status : result.ExitStatus();
}

// The count data tools run as the program's main procedure, so they have
// the same services and per-thread objects as a window would; what the
// error reporter would show goes to standard error instead.
int RunTool(app::CommandLine::Mode mode, const std::string& file) {
  int status = 1;
  app::ProgramParts parts = Parts();
  parts.errorHooks.message = [](std::string_view text, std::string_view caption,
                                std::string_view, int, int defaultButton, int) {
    std::cerr << "rud-erez: " << caption << ": " << text << "\n";
    return defaultButton;
  };
  parts.errorHooks.historyDialog = nullptr;
  parts.mainProcedure = [&] {
    using Mode = app::CommandLine::Mode;
    if (mode == Mode::Import) status = app::tools::RunImport(file, std::cout);
    if (mode == Mode::Export) status = app::tools::RunExport(file, std::cout);
    if (mode == Mode::Demo) status = app::tools::RunDemo(file, std::cout);
    if (mode == Mode::Scan) status = app::tools::RunScan(file, std::cout);
  };
  int runtime = app::RunProgram(std::move(parts));
  return runtime != 0 ? runtime : status;
}

// The report: as the other tools, with a Qt application on this thread
// (offscreen unless told otherwise) that paints the PDF's pages while the
// report's thread reads the lines.
int RunReportTool(int argc, char** argv, const app::CommandLine& cl) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  rt::InstallPdfSink();
  app::count::ReportLines lines = app::count::ReportLines::Differences;
  app::count::ParseReportLines(cl.lines, &lines);
  int status = 1;
  app::ProgramParts parts = Parts();
  parts.errorHooks.message = [](std::string_view text, std::string_view caption, std::string_view, int,
                                int defaultButton, int) {
    std::cerr << "rud-erez: " << caption << ": " << text << "\n";
    return defaultButton;
  };
  parts.errorHooks.historyDialog = nullptr;
  parts.mainProcedure = [&] { status = app::tools::RunReport(cl.file, lines, std::cout); };
  parts.host.run = [&] { application.exec(); };
  parts.host.quit = [] { QMetaObject::invokeMethod(qApp, [] { qApp->quit(); }, Qt::QueuedConnection); };
  int runtime = app::RunProgram(std::move(parts));
  return runtime != 0 ? runtime : status;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  app::CommandLine cl = app::ParseCommandLine(args);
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
  if (cl.userData) {
    cl.dataFolder = app::UserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (cl.dataFolder.empty()) {
      std::fprintf(stderr, "rud-erez: --user-data needs HOME or XDG_DATA_HOME\n");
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
  switch (cl.mode) {
    case Mode::Headless:
      return RunHeadless(cl.script);
    case Mode::Import:
    case Mode::Export:
    case Mode::Demo:
    case Mode::Scan:
      return RunTool(cl.mode, cl.file);
    case Mode::Report:
      return RunReportTool(argc, argv, cl);
    default:
      return RunDesktop(argc, argv);
  }
}
