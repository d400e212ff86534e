// One open window on the desktop: the widgets that show a WindowState.
//
// A QtWindow lives on the GUI thread and is driven by the presenter: it is
// built from the state the runtime sent when the window opened and brought
// up to date by every later update.  It owns its widgets and never decides
// anything: what the user does is handed to the input sink as RawInput,
// and the window changes only when the runtime's next state says so.
//
// Three shapes: the application frame (a QtFrameWindow whose area holds the
// MDI children), an MDI child (a sub-window in the frame's area) and a
// window of its own.  The controls sit on a surface widget in every case,
// placed in dialog units of the window's font.

#pragma once

#include <QMdiSubWindow>
#include <QObject>
#include <QScrollArea>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "runtime/qt/qt_frame_window.h"
#include "runtime/ui/presenter.h"

namespace rt {

class PagedList;

using InputSink = std::function<void(const RawInput&)>;

class QtWindow : public QObject {
  Q_OBJECT

 public:
  // frame is the frame window an MDI child opens in (null: a window of its
  // own, or the frame itself when state->kind is Frame).
  QtWindow(std::shared_ptr<const WindowState> state, QtFrameWindow* frame, InputSink sink);
  ~QtWindow() override;

  void Apply(const WindowUpdate& update);

  int Id() const { return state_->id; }
  int Thread() const { return state_->thread; }
  const WindowState& State() const { return *state_; }

  // The outermost widget (frame, sub-window or window) and the one the
  // controls sit on.
  QWidget* Outer() const;
  QWidget* Surface() const { return surface_; }
  QtFrameWindow* AsFrame() const { return frameWindow_; }
  QMdiSubWindow* SubWindow() const { return sub_; }
  QWidget* Control(int number) const;

  // Keeps input away while another window of the thread is modal or a
  // message or popup of the thread is up.  The controls stay as they are
  // (enabled, and the focus where it was): only the user's input is held
  // back, through Swallows().
  void SetBlocked(bool blocked);
  bool Blocked() const { return blocked_; }
  // True for input to widget that a blocked window must not take.
  bool Swallows(const QWidget* widget) const;
  // The widget the runtime's focus is on (the surface when it is on none),
  // and whether Qt's focus is there too (as the runtime selects it), so
  // that a key sent to it now goes where a key typed now would; an
  // inactive window counts as shown.
  QWidget* FocusTarget() const;
  bool FocusShown() const;

  // The window became the active one: the runtime's focus comes back.
  void Activated();
  // Makes the window the active one again, raised, with the runtime's
  // focus; after a message box of it has closed.
  void Activate();

  // Converts a point in dialog units of the window to global pixels.
  QPoint GlobalPoint(int x, int y) const;

  FontMetrics Units() const { return units_; }
  // Where the window is and how large, in dialog units, as it is on the
  // screen: the place of its outermost widget (in the frame's area for a
  // child) and the size of its surface (the whole frame for the frame), the
  // numbers a move or resize reports to the runtime.
  Rect ShownRect() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Marks the runtime's state being applied, so that what Qt reports about
  // our own changes (resizes, tab switches, focus) is not sent back as the
  // user's input.
  class ApplyScope {
   public:
    explicit ApplyScope(int& depth) : depth_(depth) { ++depth_; }
    ~ApplyScope() { --depth_; }
    ApplyScope(const ApplyScope&) = delete;
    ApplyScope& operator=(const ApplyScope&) = delete;

   private:
    int& depth_;
  };

  // The dynamic property that names a widget's control number.
  static constexpr const char* kControlProperty = "rudControl";

  void Build();
  void Show();
  void ApplyHeader();
  void ApplyControl(const ControlState& c);
  void RemoveControl(int number);
  QWidget* CreateControl(const ControlState& c);
  void PlaceControl(const ControlState& c, QWidget* widget);
  void RebuildTabs(int sheet);
  void FitTabs(int sheet);
  void FinishControls();
  void ApplyFocus();
  void ApplyOuterGeometry();
  void ApplyFixedSize(const QSize& size);
  void ApplyWindowShape();
  // An MDI child larger than the frame's area (as it will be) opens fitted
  // to it, as far as its layout can give: the outer size it will have.
  QSize FitInto(const QSize& area);
  // Both, once the frame's area is known (at most kFitTries looks apart).
  void FitToFrame(int tries);
  void CentreOverFrame();
  static constexpr int kFitTries = 50;
  // One that cannot fit (a fixed form) scrolls inside itself instead, its
  // row of buttons at the bottom kept in view under the scrolled part.
  void ScrollWithin(const QSize& area);
  // Where a control's widget sits: the surface, or that kept row.
  QWidget* HomeOf(const ControlState& c) const;
  // Whether widget is one of this window's controls or their surface.
  bool Holds(const QWidget* widget) const;
  // An MDI child opens where all of it (at that size) can be seen in the
  // frame's area.
  void KeepInReach(const QSize& area, const QSize& outer);
  void Send(RawInput input);
  void SendKey(int control, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);
  bool HandleKey(QWidget* target, QKeyEvent* event);
  int ControlOf(const QObject* widget) const;
  QRect PixelRect(const Rect& at, QWidget* widget) const;
  bool IsActive() const;

  std::shared_ptr<const WindowState> state_;
  InputSink sink_;
  QtFrameWindow* frameHost_ = nullptr;         // the frame a child opens in
  QtFrameWindow* frameWindow_ = nullptr;       // this window, when it is the frame
  QPointer<QMdiSubWindow> sub_;
  QPointer<QWidget> top_;                    // a window of its own
  QPointer<QWidget> outer_;                  // sub_ or top_, whichever this window is
  QWidget* surface_ = nullptr;
  std::map<int, QPointer<QWidget>> controls_;
  std::map<int, std::deque<std::string>> typed_;  // entry texts sent, not yet echoed
  FontMetrics units_;
  bool fontApplied_ = false;
  // The program's SELECTs shown so far (WindowState::focusSelects).
  int focusSelectsShown_ = 0;
  // Why the next focus change happens: Tab and Shift+Tab make it look like
  // keyboard focus.
  Qt::FocusReason focusReason_ = Qt::OtherFocusReason;
  // The control the user moved to by its letter, until the runtime's focus
  // is there too.
  int letterFocus_ = 0;
  int applying_ = 0;                         // >0 while the runtime's state is applied
  bool blocked_ = false;
  bool shown_ = false;                       // on the screen since the state settled
  bool closing_ = false;
  QSize margins_;                            // outer size minus surface size
  // A window scrolled inside itself (ScrollWithin): the scroll area over the
  // surface, the row of buttons kept under it, the pixel row it starts at
  // on the surface, and the largest outer size the area has room for.
  QPointer<QScrollArea> scroller_;
  QPointer<QWidget> keptRow_;
  int keptRowTop_ = 0;
  QSize scrolledRoom_;
};

}  // namespace rt
