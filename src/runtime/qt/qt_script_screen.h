// The scripted user on the desktop: what the widgets show, and input as
// the toolkit's own events.
//
// Made on the GUI thread beside the presenter, used from the script's own
// thread: every query and every input is carried over to the GUI thread
// and runs there, so no widget is touched elsewhere.  Expectations read the
// widgets (an entry's text, the keyboard focus, a list's painted rows, the
// active sub-window, the open message box), never the runtime's model.
// Input goes in as a person's would: a click to the widget under the point
// (refused when another window covers it), keys to the window that has the
// keyboard focus, through the application's event handling.
//
// The program is idle when the runtime is idle and the GUI thread has had
// nothing to process for a short while (window-system replies, such as a
// window manager's activation, come in asynchronously).
//
//   QApplication app(argc, argv);
//   auto presenter = rt::QtPresenter::Install();
//   rt::QtScriptScreen screen(*presenter);
//   ... on a thread of its own: rt::ScriptRunner(screen).RunText(text);

#pragma once

#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/script/script_screen.h"

class QObject;
class QWidget;

namespace rt {

class QtPresenter;
class QtWindow;

class QtScriptScreen : public ScriptScreen {
 public:
  // On the GUI thread; presenter outlives the screen.
  explicit QtScriptScreen(QtPresenter& presenter);
  ~QtScriptScreen() override;

  std::vector<WindowInfo> Windows() const override;
  int FindWindow(const std::string& caption, int occurrence = 1) const override;
  int ActiveWindow() const override;
  std::string Caption(int window) const override;
  std::vector<ControlInfo> Controls(int window) const override;
  std::string OutOfReach(int window, int control) const override;
  std::optional<ControlInfo> Control(int window, int control) const override;
  int ControlNumber(int window, const std::string& use) const override;
  std::vector<std::vector<std::string>> ListCells(int window, int list) const override;
  int ListHighlightedRow(int window, int list) const override;
  std::optional<PendingMessage> Message() const override;
  std::optional<PendingPopup> Popup() const override;
  std::string Dump(int window) const override;

  bool PressKey(int window, int keyCode, int control = 0) override;
  bool TypeText(int window, int control, const std::string& text) override;
  bool Click(int window, int control) override;
  bool DoubleClick(int window, int control) override;
  bool RightClick(int window, int control) override;
  bool ClickCell(int window, int list, int row, int column = 1) override;
  bool DoubleClickCell(int window, int list, int row, int column = 1) override;
  bool RightClickCell(int window, int list, int row, int column = 1) override;
  bool Wheel(int window, int list, int notches) override;
  bool ChooseTab(int window, int tab) override;
  bool ChooseMenu(int window, const std::vector<std::string>& path) override;
  bool Resize(int window, int width, int height) override;
  bool CloseWindow(int window) override;
  bool Activate(int window) override;
  bool AnswerMessage(const std::string& label) override;
  bool ChoosePopup(int entry) override;
  bool ChoosePopup(const std::string& text) override;
  bool DismissPopup() override;
  std::optional<PendingFileDialog> FileDialog() const override;
  bool AnswerFileDialog(const std::string& path) override;
  bool CancelFileDialog() override;
  std::string LastRefusal() const override;

  bool WaitIdle(std::chrono::milliseconds timeout) override;

  // A picture of the whole screen, window manager's frames included, as
  // PNG; false when it cannot be taken or written.
  bool SaveScreen(const std::string& path) const;

 private:
  enum class Press { Single, Double, Right };
  class EventCounter;

  // Runs f on the GUI thread and answers its result.
  void OnGui(const std::function<void()>& f) const;
  template <class F>
  auto Gui(F f) const {
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
      OnGui(f);
    } else {
      R result{};
      OnGui([&] { result = f(); });
      return result;
    }
  }

  // GUI thread only.
  QtWindow* Find(int window) const;
  int ActiveNow() const;
  std::vector<ControlInfo> ControlsNow(int window) const;
  bool Refuse(const std::string& why) const;
  // A press of button at point (in widget's pixels), delivered to what lies
  // under that point on the screen; refused when that is not widget or one
  // of its children.
  bool PressAt(QWidget* widget, QPoint point, Press press) const;
  QWidget* UsableWidget(int window, int control) const;
  bool ClickControl(int window, int control, Press press);
  bool ClickListCell(int window, int list, int row, int column, Press press);

  QtPresenter& presenter_;
  std::unique_ptr<QObject> context_;   // lives on the GUI thread
  std::unique_ptr<EventCounter> counter_;
  mutable std::string refusal_;
  // The last settled instant: the runtime's idle mark and the GUI's event
  // count then.
  bool quiet_ = false;
  std::uint64_t quietAt_ = 0;
  long eventsAtQuiet_ = 0;
};

}  // namespace rt
