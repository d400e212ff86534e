// The program's start and stop: the process-wide services (AppErrors,
// AppMatcher, AppSettings), each thread's own state, and the main routine
// that runs the frame procedure on the first thread.
//
//   Initialise(modules)  program module: AppMatcher, AppErrors, AppSettings
//                        constructed; file access and error modules set up
//   thread start         (every thread) registry, PIDetail instance,
//                        ErrorStatus, hand-over values zeroed, dictionary
//                        opened (threads after the first)
//   main routine         services set up, first dictionary opened, drag
//                        setting switched off if it was on, Main runs,
//                        settings written back, drag setting restored
//   thread end           dictionary closed, ErrorStatus and PIDetail
//                        instance destroyed
//   process stop         AppSettings, then AppErrors destroyed
#pragma once

#include <functional>
#include <string>

#include "app/desktop_settings.h"
#include "app/relevance_matcher.h"
#include "errors/error_reporter.h"
#include "runtime/core/module.h"
#include "settings/settings_store.h"

namespace app {

// The process-wide services; valid between process start and process stop.
kit::ErrorReporter& AppErrors();
kit::SettingsStore& AppSettings();
RelevanceMatcher& AppMatcher();

// What a run of the program is made of.  The parts that come from other
// layers (the frame procedure, the presenter's message box, the data
// dictionary) are handed in, so tests can run the start-up with doubles.
struct ProgramParts {
  std::function<void()> mainProcedure;        // Main: the frame
  DesktopSettings* desktop = nullptr;         // nullptr: no such setting
  rt::HostLoop host;                          // the presenter's loop, if any
  kit::ErrorReporterHooks errorHooks;         // message box, history dialog
  std::function<void()> openDictionary;       // this thread's PIDetail objects
  std::function<void()> closeDictionary;
  // Called on every thread start and end after the program's own steps
  // (the file access module's registry and trackers).
  rt::Module fileModule;
};

// Runs the whole program and answers its exit status: 0 for a normal end,
// non-zero when the runtime could not start (a one-line reason goes to
// standard error).  A fatal error ends the process from inside with a
// non-zero status (ErrorReporter::HandleFatal).
int RunProgram(ProgramParts parts);

// The settings file of the program, in the data folder.
inline constexpr const char* kSettingsFile = "Zimbrot.INI";

}  // namespace app
