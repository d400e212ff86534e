// ProcedureWindow: what every window controller of this program does around
// the kit's life cycle.  It names its procedure to the error reporter,
// takes the thread's request and hands the thread's values back cleared,
// optionally claims the PIDetail files for the window's lifetime, and keeps
// the window's place in the settings section named after the procedure.
//
//   class MyWindow : public ProcedureWindow {
//    public:
//     MyWindow() : ProcedureWindow("MyWindow", ProcedureWindow::kClaimFiles) {}
//     kit::Severity Setup() override {
//       kit::Severity r = ProcedureWindow::Setup();  // request taken, files claimed
//       if (r != kit::SevBenign) return r;
//       ... controls, components, response buttons ...
//       OpenAtSavedPlace(definition);
//       RegisterKeys();
//       return kit::SevBenign;
//     }
//   };
#pragma once

#include "window/window_controller.h"

namespace rt {
struct WindowDef;
}

namespace app {

class ProcedureWindow : public kit::WindowController {
 public:
  enum Files { kNoFiles, kClaimFiles };

  ProcedureWindow(const char* procedure, Files files) : procedure_(procedure), files_(files) {}

  kit::Severity Setup() override;
  kit::Severity Shutdown() override;

 protected:
  // Opens the window and puts it where it was left.
  void OpenAtSavedPlace(const rt::WindowDef& window);
  // Called by Shutdown before the claimed files are released.
  virtual void BeforeReleasingFiles() {}

  const char* Procedure() const { return procedure_; }

 private:
  const char* procedure_;
  Files files_;
};

}  // namespace app
