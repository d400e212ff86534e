#include "app/main_frame.h"

#include "app/frame_window.h"
#include "app/procedures.h"
#include "app/startup.h"
#include "app/thread_state.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/ui/accept.h"
#include "runtime/ui/windows.h"
#include "settings/runtime_window.h"

namespace app {

int StartProcedure(const char* name) {
  Procedure procedure = FindProcedure(name);
  if (!procedure) return 0;
  return rt::Start(procedure, 25000);
}

void Main() {
  AppErrors().EnterProcedure("Main");
  ThreadRequest() = 0;
  ThreadResponse() = 0;
  rt::WindowDef definition = AppFrameDefinition();
  int frame = rt::Open(definition);
  if (frame) {
    kit::RuntimeWindow frameWindow(frame);
    AppSettings().RestoreWindow("Main", frameWindow);
    rt::AcceptLoop loop(frame);
    while (loop.Next()) {
      if (rt::CurrentEvent() == rt::EventAccepted) {
        if (rt::Accepted() == kFileStandardEipBrowse) StartProcedure("STDBrowse");
        if (rt::Accepted() == kFileSavingTheUserFromHimself) {
          StartProcedure("BrowseForTheStupidUser");
        }
      }
      if (rt::CurrentEvent() == rt::EventCloseWindow || rt::CurrentEvent() == rt::EventCloseDown) {
        AppSettings().SaveWindow("Main", frameWindow);
      }
      loop.Done(0);
    }
  }
  AppErrors().LeaveProcedure();
}

}  // namespace app
