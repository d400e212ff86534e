#include "app/main_frame.h"

#include "app/count_data_window.h"
#include "app/frame_window.h"
#include "app/procedure_window.h"
#include "app/procedures.h"
#include "app/startup.h"
#include "app/thread_state.h"
#include "runtime/core/runtime_thread.h"
#include "runtime/ui/accept.h"
#include "window/toolbar_router.h"
#include "window/window_controller.h"

namespace app {
namespace {

// The frame's controller: its Setup and Shutdown restore and save the
// frame's place, and the list and count items start their procedures
// (a procedure this program does not have opens nothing).
class FrameController : public ProcedureWindow {
 public:
  FrameController(const rt::WindowDef& frame, kit::ToolbarRouter& toolbar)
      : ProcedureWindow("Main", kNoFiles), frame_(frame), toolbar_(toolbar) {}

  kit::Severity Setup() override {
    kit::Severity r = ProcedureWindow::Setup();
    if (r != kit::SevBenign) return r;
    FIRSTFIELD = 1;
    AttachToolbar(toolbar_);
    // The title names what is open, "Program - Document" as desktop
    // programs do, so two stations' frames on one screen tell apart.
    rt::WindowDef titled = frame_;
    titled.caption += " - " + CountLinesPlace();
    OpenAtSavedPlace(titled);
    RegisterKeys();
    // A first run leads somewhere: with no count lines yet, the frame
    // offers to import them or to try sample lines.
    if (!HasCountLines()) StartProcedure("FirstRun");
    return kit::SevBenign;
  }

  kit::Severity HandleAccepted() override {
    if (rt::Accepted() == kFileStandardEipBrowse) StartProcedure("STDBrowse");
    if (rt::Accepted() == kFileSavingTheUserFromHimself) StartProcedure("BrowseForTheStupidUser");
    if (rt::Accepted() == kCountLines) StartProcedure("CountLines");
    if (rt::Accepted() == kCountScan) StartProcedure("ScanCount");
    if (rt::Accepted() == kCountReport) StartProcedure("CountReport");
    if (rt::Accepted() == kCountReview) StartProcedure("CountReview");
    if (rt::Accepted() == kCountSettings) StartProcedure("CountSettings");
    if (rt::Accepted() == kCountHistory) StartProcedure("CountHistory");
    if (rt::Accepted() == kCountImport) StartProcedure("ImportCountLines");
    if (rt::Accepted() == kCountExport) StartProcedure("ExportCountLines");
    return WindowController::HandleAccepted();
  }

 private:
  const rt::WindowDef& frame_;
  kit::ToolbarRouter& toolbar_;
};

}  // namespace

int StartProcedure(const char* name) {
  Procedure procedure = FindProcedure(name);
  if (!procedure) return 0;
  return rt::Start(procedure, 25000);
}

void Main() {
  const rt::WindowDef appFrame = AppFrameDefinition();
  kit::ToolbarRouter toolbar;
  auto controller = std::make_unique<FrameController>(appFrame, toolbar);
  ThreadResponse() = controller->Execute();
  // Destroys the controller while appFrame and toolbar, which it holds by reference, still exist.
  controller.reset();
}

}  // namespace app
