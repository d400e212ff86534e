#include "app/startup.h"

#include <cstdio>
#include <memory>

#include "app/thread_state.h"
#include "data/busy_cursor.h"
#include "kit/severity.h"
#include "runtime/ui/windows.h"
#include "dictionary/pidetail.h"
#include "dictionary/pidetail_access.h"
#include "runtime/core/error_state.h"
#include "runtime/ini/ini_file.h"
#include "runtime/core/per_thread.h"
#include "runtime/core/runtime_thread.h"

namespace app {
namespace {

struct Services {
  RelevanceMatcher matcher;
  std::unique_ptr<kit::ErrorReporter> errors;
  std::unique_ptr<kit::SettingsStore> settings;
};

Services* services = nullptr;
kit::ThreadErrorStatus threadErrorStatus;  // the master instance

// The drag setting as the desktop reported it at start; the scratch value
// only serves as the output argument the changing calls require.
int32_t savedDragSetting = 0;
int32_t dragScratch = 0;

ProgramParts* parts = nullptr;
bool firstThreadStarted = false;  // the first thread runs the main routine

void ProcessStart() {
  services = new Services;
  services->errors = std::make_unique<kit::ErrorReporter>();
  services->settings = std::make_unique<kit::SettingsStore>();
  SetDictionaryErrorReporter(services->errors.get());
  // Long record operations show the wait cursor over the thread's windows.
  kit::SetBusyCursorHandler([](bool busy) { rt::SetCursor(busy ? kit::CursorBusy : ""); });
}

void ProcessStop() {
  kit::SetBusyCursorHandler(nullptr);
  SetDictionaryErrorReporter(nullptr);
  services->settings.reset();
  services->errors.reset();
  delete services;
  services = nullptr;
}

void ThreadStart() {
  // 1. The file registry first: preparing the dictionary registers there.
  if (parts->fileModule.threadStart) parts->fileModule.threadStart();
  // 2.-4. This thread's file instance, error status and hand-over values.
  // Thread end undoes them in reverse through end hooks, which run newest
  // first and before the modules' stop handlers dispose the registry.
  app::PIDetail().Instance();
  rt::OnThreadEnd([] { app::PIDetail().DropInstance(); });
  threadErrorStatus.Current() = {};
  rt::OnThreadEnd([] { threadErrorStatus.Current() = {}; });
  ThreadRequest() = 0;
  ThreadResponse() = 0;
  ToolbarRequest() = 0;
  // 5. The dictionary; the first thread opens its own in the main routine,
  // once the services it reports through are set up.
  bool first = !firstThreadStarted;
  firstThreadStarted = true;
  if (!first && parts->openDictionary) parts->openDictionary();
  rt::OnThreadEnd([] {
    if (parts->closeDictionary) parts->closeDictionary();
  });
}

void MainRoutine() {
  kit::ErrorReporter& errors = AppErrors();
  errors.SetHooks(parts->errorHooks);
  errors.Setup(&threadErrorStatus);
  AppMatcher().Setup();
  AppMatcher().SetOption(1, true);
  AppMatcher().SetOption(2, false);
  AppSettings().Setup(kSettingsFile, kit::StorageFile, 0);
  // Said once here, not at every window that opens or closes.
  if (std::string refused = rt::IniFileRefusal(kSettingsFile); !refused.empty()) {
    std::string text = refused + "; until then window positions are not kept";
    std::fprintf(stderr, "rud-erez: %s\n", text.c_str());
    errors.LogLine(text);
  }
  if (parts->openDictionary) parts->openDictionary();

  DesktopSettings* desktop = parts->desktop;
  savedDragSetting = 0;
  if (desktop && desktop->SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &savedDragSetting, 0) &&
      savedDragSetting == 1) {
    desktop->SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, 0, &dragScratch,
                                  SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
  }

  if (parts->mainProcedure) parts->mainProcedure();

  AppSettings().BeforeShutdown();
  if (desktop && savedDragSetting == 1) {
    desktop->SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, 1, &dragScratch,
                                  SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
  }
  AppSettings().Shutdown();
  AppMatcher().Shutdown();
}

}  // namespace

kit::ErrorReporter& AppErrors() { return *services->errors; }
kit::SettingsStore& AppSettings() { return *services->settings; }
RelevanceMatcher& AppMatcher() { return services->matcher; }

int RunProgram(ProgramParts programParts) {
  parts = &programParts;
  firstThreadStarted = false;
  std::vector<rt::Module> modules;
  modules.push_back({"program", ProcessStart, ProcessStop, ThreadStart, nullptr});
  rt::Module file = programParts.fileModule;
  if (file.name.empty()) file.name = "file access";
  file.threadStart = nullptr;  // run by the program's thread start, first
  modules.push_back(file);
  if (!rt::Initialise(std::move(modules))) {
    // Not starting must not look like success to whoever started us.
    std::fprintf(stderr, "rud-erez: the runtime could not start: %s\n",
                 rt::ErrorTextNow().c_str());
    parts = nullptr;
    return 1;
  }
  int status = rt::RunMain(MainRoutine, programParts.host);
  parts = nullptr;
  return status;
}

}  // namespace app
