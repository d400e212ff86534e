// The desktop presenter: shows the runtime's windows with Qt Widgets.
//
// It is made on the process's main thread, after the QApplication, and
// every widget it owns lives there.  Runtime threads call the Presenter
// operations; each call only queues the change (under a mutex of our own)
// and wakes the GUI thread with a queued invocation, so no Qt object is
// touched from a runtime thread.  The GUI thread applies the queued changes
// in order.  What the user does goes back as RawInput through PostInput to
// the thread that owns the window; MESSAGE and POPUP are answered through
// their ModalReply, on the GUI thread, when the user chooses.
//
//   QApplication app(argc, argv);
//   auto presenter = rt::QtPresenter::Install();
//   rt::Start(Main);                  // the program's first runtime thread
//   app.exec();                       // until the program quits
//   presenter->Shutdown();
//
// Standard menu actions are performed here and never reported.  While a
// message box or popup of a thread is up, or a modal window of it is open,
// the thread's other windows take no input.

#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/ui/presenter.h"

class QMenu;
class QMessageBox;
class QObject;
class QWidget;

namespace rt {

class QtFrameWindow;
class QtWindow;

class QtPresenter : public Presenter {
 public:
  // On the GUI thread, with a QApplication alive.
  QtPresenter();
  ~QtPresenter() override;

  // Makes a new presenter the process's presenter and answers it.
  static std::shared_ptr<QtPresenter> Install();

  // ---- Presenter (any thread) -----------------------------------------
  ScreenMetrics Metrics(const FontSpec& font) const override;
  void WindowOpened(std::shared_ptr<const WindowState> state) override;
  void WindowChanged(const WindowUpdate& update) override;
  void WindowClosed(int window) override;
  void ShowMessage(const MessageRequest& request, std::shared_ptr<ModalReply> reply) override;
  void ShowPopup(const PopupRequest& request, std::shared_ptr<ModalReply> reply) override;
  void ShowPrint(const PrintRequest& request, std::shared_ptr<ModalReply> reply) override;
  void ShowFileDialog(const FileDialogRequest& request, std::shared_ptr<ModalReply> reply) override;
  void Beep(int frequency, int duration) override;

  // ---- GUI thread only --------------------------------------------------
  // Closes every window and answers what is pending (defaults, 0); later
  // calls from runtime threads are dropped.  Also done by the destructor.
  void Shutdown();

  // Applies everything runtime threads have sent so far, without waiting
  // for the event loop.
  void ProcessPending();

  // Where input goes; PostInput unless replaced (tests, benchmarks).
  void SetInputSink(std::function<void(const RawInput&)> sink);

  QtWindow* Window(int window) const;
  QtFrameWindow* Frame() const;
  std::vector<int> Windows() const;          // open windows, in opening order
  QMessageBox* PendingMessage() const;       // the oldest unanswered box
  QMenu* PendingPopup() const;               // the popup on the screen

  // Saves the window (frame, child window with its title bar, or window)
  // as it looks now, as PNG.  False when it is not open or the file cannot
  // be written.
  bool SaveScreenshot(int window, const QString& path) const;
  static bool SaveScreenshot(QWidget* widget, const QString& path);
  // Every open window and the pending message box into folder, as
  // window-<id>.png (the frame's children are in the frame's picture too)
  // and message.png.  Answers the files written.
  std::vector<QString> SaveScreenshots(const QString& folder) const;

 private:
  class Screen;

  struct Inbox;

  // False when the presenter has shut down and the change was dropped.
  bool Queue(std::function<void(Screen&)> change);
  static void Drain(Inbox& inbox, Screen& screen);

  std::unique_ptr<Screen> screen_;
  std::unique_ptr<QObject> waker_;
  // Shared with the queued wake-ups, which may outlive the presenter.
  std::shared_ptr<Inbox> inbox_;

  // The style's scroll bar width, read on the GUI thread when the
  // presenter is made: styles are not for runtime threads.
  int scrollBarExtent_ = 16;
  mutable std::mutex metricsMu_;
  mutable std::map<std::tuple<std::string, int, int>, ScreenMetrics> metrics_;
};

}  // namespace rt
