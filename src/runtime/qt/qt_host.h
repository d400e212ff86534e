// The Qt side of a program's start-up, for a caller that names no Qt type:
// the application object a command needs, whose event loop becomes the
// runtime's host loop (core/runtime_thread.h), and for the desktop the Qt
// presenter with the program's icon.  Made and run on the process's main
// thread; Quit may come from any thread.
//
//   auto host = rt::QtHost::ForDesktop(argc, argv, start);
//   parts.host.run = [&] { host->Run(); };
//   parts.host.quit = [&] { host->Quit(); };
//
// Each kind makes the least application that serves: the desktop a
// widgets application, the painting of a PDF a GUI application (on the
// offscreen platform unless QT_QPA_PLATFORM names one), a server an event
// loop alone.  Nothing here takes the application for a richer kind than
// it is.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rt {

class ScriptScreen;

struct DesktopStart {
  // The icon of the frame and every window: one resource a size, named by
  // `iconPattern` with "%1" standing for the size (":/icons/app-%1.png").
  std::string iconPattern;
  std::vector<int> iconSizes;
  // Told in one line why no display could be had; must not return.  While
  // the toolkit looks for a display its messages are held back, so that a
  // failure is this line and not its page of advice.
  std::function<void(const std::string& why)> noDisplay;
};

class QtHost {
 public:
  // A widgets application with the icon, and the Qt presenter installed.
  static std::unique_ptr<QtHost> ForDesktop(int& argc, char** argv, const DesktopStart& start);
  // Report pages painted into a PDF without a screen (the PDF sink
  // installed, print_painter.h).
  static std::unique_ptr<QtHost> ForPainting(int& argc, char** argv);
  // An event loop and nothing to show (a server).
  static std::unique_ptr<QtHost> ForEvents(int& argc, char** argv);

  // Shuts the presenter down (its windows closed, pending requests
  // answered), then ends the application.
  ~QtHost();
  QtHost(const QtHost&) = delete;
  QtHost& operator=(const QtHost&) = delete;

  // The event loop, until Quit.  May be entered again after it returns.
  void Run();
  // Ends the running loop, or the next one at once; from any thread.
  void Quit();
  // The last window closing does not end Run (a desktop script ends it).
  void QuitOnlyWhenTold();
  // What a script sees and does on the desktop (ForDesktop only), made by
  // the first call, which comes from the main thread.
  ScriptScreen& DesktopScreen();
  // A picture of the whole screen as PNG, as the desktop script screen
  // takes it; false when it cannot be taken or written.
  bool SaveScreen(const std::string& path);

 private:
  struct Parts;
  explicit QtHost(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace rt
