#include "app/procedure_window.h"

#include "app/startup.h"
#include "app/thread_state.h"
#include "dictionary/pidetail_access.h"
#include "errors/error_reporter.h"
#include "settings/runtime_window.h"
#include "settings/settings_store.h"

namespace app {

kit::Severity ProcedureWindow::Setup() {
  AppErrors().EnterProcedure(procedure_);
  REQUEST = ThreadRequest();
  kit::Severity r = WindowController::Setup();
  if (r != kit::SevBenign) return r;
  VCRREQUEST = &ToolbarRequest();
  ERRORS = &AppErrors();
  ThreadRequest() = 0;
  ThreadResponse() = 0;
  if (files_ == kClaimFiles) {
    // Opening them claims PIDetail, which opens it: one that another
    // station holds for a while (an import into it, a rebuild) has been
    // said so by now, and the window does not open; the rest of the
    // program goes on.
    PIDetailRelations()->OpenAll(false);
    FILESOPENED = 1;
    if (PIDetailAccess()->USED == 0) return kit::SevNotify;
  }
  return kit::SevBenign;
}

void ProcedureWindow::OpenAtSavedPlace(const rt::WindowDef& window) {
  OpenWindow(window);
  kit::RuntimeWindow place(MYWINDOW);
  AppSettings().RestoreWindow(procedure_, place);
}

kit::Severity ProcedureWindow::Shutdown() {
  kit::Severity r = WindowController::Shutdown();
  if (r != kit::SevBenign) return r;
  if (FILESOPENED != 0) {
    BeforeReleasingFiles();
    PIDetailRelations()->CloseAll(false);
  }
  if (OPENED != 0) {
    kit::RuntimeWindow place(MYWINDOW);
    AppSettings().SaveWindow(procedure_, place);
  }
  AppErrors().LeaveProcedure();
  return kit::SevBenign;
}

}  // namespace app
