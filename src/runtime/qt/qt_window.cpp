#include "runtime/qt/qt_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#include "runtime/qt/key_map.h"
#include "runtime/qt/paged_list.h"
#include "runtime/qt/reachable_place.h"
#include "runtime/qt/window_font.h"
#include "runtime/qt/window_surface.h"
#include "runtime/ui/equates.h"

// RawInput is filled with designated initializers; the fields left out keep
// their defaults, which is what GCC's -Wextra would warn about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace rt {

namespace {

bool Defaulted(int v) { return v == kDefault; }

// Keys an entry edits by itself; everything else is the runtime's.
bool EditsItself(const QKeyEvent* e) {
  const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
      return !(mods & Qt::AltModifier);
    case Qt::Key_Home:
    case Qt::Key_End:
      return mods == Qt::NoModifier;
    default: break;
  }
  if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut) ||
      e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Undo) ||
      e->matches(QKeySequence::Redo) || e->matches(QKeySequence::SelectAll)) {
    return true;
  }
  if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = e->text();
  return !text.isEmpty() && text.at(0).isPrint();
}

bool ModifierOnly(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
         key == Qt::Key_Meta || key == Qt::Key_AltGr;
}


}  // namespace

QtWindow::QtWindow(std::shared_ptr<const WindowState> state, QtFrameWindow* frame, InputSink sink)
    : state_(std::move(state)), sink_(std::move(sink)), frameHost_(frame) {
  ApplyScope guard(applying_);
  Build();
}

QtWindow::~QtWindow() {
  closing_ = true;
  if (frameWindow_) {
    frameWindow_->closing_ = true;
    delete frameWindow_;
  }
  if (sub_) delete sub_;
  if (top_) delete top_;
}

QWidget* QtWindow::Outer() const {
  if (frameWindow_) return frameWindow_;
  return outer_;
}

Rect QtWindow::ShownRect() const {
  const QWidget* sized = frameWindow_ ? static_cast<QWidget*>(frameWindow_) : surface_;
  const QPoint at = PixelPointToDialog(Outer()->pos(), units_);
  const QSize size = PixelSizeToDialog(sized->size(), units_);
  return Rect{at.x(), at.y(), size.width(), size.height()};
}

QWidget* QtWindow::Control(int number) const {
  auto it = controls_.find(number);
  return it == controls_.end() ? nullptr : it->second.data();
}

namespace {

// A window of fixed size shows no maximise box and no resize border, in the
// frame and on the desktop alike; the window manager reads the same hints.
constexpr Qt::WindowFlags kFixedSizeFlags =
    Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

}  // namespace

void QtWindow::Build() {
  const WindowState& s = *state_;
  if (s.kind == WindowKind::Frame) {
    frameWindow_ = new QtFrameWindow;
    surface_ = frameWindow_->Area();
    connect(frameWindow_, &QtFrameWindow::itemChosen, this, [this](int control) {
      Send(RawInput{.kind = InputKind::Menu, .control = control});
    });
    connect(frameWindow_, &QtFrameWindow::closeRequested, this,
            [this] { Send(RawInput{.kind = InputKind::Close}); });
    frameWindow_->installEventFilter(this);
  } else if (s.mdiChild && frameHost_ != nullptr) {
    surface_ = new WindowSurface;
    sub_ = new QMdiSubWindow;
    outer_ = sub_.data();
    sub_->setWidget(surface_);
    sub_->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!s.resizable) sub_->setWindowFlags(Qt::SubWindow | kFixedSizeFlags);
    frameHost_->Area()->addSubWindow(sub_);
    // The area has given the sub-window its frame: what it adds around the
    // surface is known before the window shows.
    const QMargins frame = sub_->contentsMargins();
    margins_ = QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    sub_->installEventFilter(this);
    // The frame becoming active again (a message box closed, the user came
    // back from another program) makes this the active window once more
    // without a change of the sub-window's own state.
    frameHost_->installEventFilter(this);
    connect(sub_, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
              if (applying_ > 0 || closing_) return;
              if ((before ^ now) & Qt::WindowActive) {
                const bool active = now & Qt::WindowActive;
                if (active) Activated();
                Send(RawInput{.kind = InputKind::Activate, .active = active});
              }
              const Qt::WindowStates shape = Qt::WindowMaximized | Qt::WindowMinimized;
              if ((before & shape) != (now & shape)) {
                InputKind kind = InputKind::Restore;
                if (now & Qt::WindowMaximized) kind = InputKind::Maximize;
                if (now & Qt::WindowMinimized) kind = InputKind::Iconize;
                Send(RawInput{.kind = kind});
              }
            });
  } else {
    Qt::WindowFlags flags = Qt::Window;
    if (!s.resizable) flags |= kFixedSizeFlags;
    surface_ = new WindowSurface(nullptr, flags);
    top_ = surface_;
    outer_ = surface_;
    top_->installEventFilter(this);
  }
  if (!frameWindow_) surface_->installEventFilter(this);

  ApplyHeader();
  for (const ControlState& c : s.controls) ApplyControl(c);
  FinishControls();
  ApplyOuterGeometry();
  if (s.settled) Show();
}

void QtWindow::Show() {
  // Placed and sized first, then shown: a window manager places a window
  // where it is when it maps, and need not follow a move made after.
  shown_ = true;
  ApplyOuterGeometry();
  if (top_ && state_->placeChosen) CentreOverFrame();
  Outer()->show();
  if (sub_) {
    const QSize measured = sub_->size() - surface_->size();
    if (measured != margins_ && !sub_->isMaximized() && !sub_->isMinimized()) {
      margins_ = measured;
      ApplyOuterGeometry();
    }
    FitToFrame(kFitTries);
  }
  ApplyWindowShape();
  ApplyFocus();
}

void QtWindow::CentreOverFrame() {
  // A window of its own that the program did not place (a progress
  // dialog) opens over the middle of the frame, as a desktop's dialogs do,
  // not in the screen's corner over the frame's title and menu.
  QtFrameWindow* frame = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* f = qobject_cast<QtFrameWindow*>(w); f != nullptr && f->isVisible()) frame = f;
  }
  if (frame == nullptr) return;
  const QRect over = frame->frameGeometry();
  QPoint to = over.center() - QPoint(top_->width() / 2, top_->height() / 2);
  if (const QScreen* screen = frame->screen()) {
    const QRect room = screen->availableGeometry();
    to.setX(std::clamp(to.x(), room.left(), std::max(room.left(), room.right() + 1 - top_->width())));
    to.setY(std::clamp(to.y(), room.top(), std::max(room.top(), room.bottom() + 1 - top_->height())));
  }
  top_->move(to);
  // The runtime holds the place it has now, or its next update would put it back.
  const QPoint units = PixelPointToDialog(to, units_);
  Send(RawInput{.kind = InputKind::Move, .x = units.x(), .y = units.y()});
}

void QtWindow::FitToFrame(int tries) {
  if (closing_ || !sub_ || frameHost_ == nullptr) return;
  // The frame's area is known once the window manager has shown the frame;
  // a window opening with it (the first run's) waits for that, a little at
  // a time, so the scripted user still sees the program busy.
  QWindow* frame = frameHost_->windowHandle();
  if ((frame == nullptr || !frame->isExposed()) && tries > 0) {
    QTimer::singleShot(20, this, [this, tries] { FitToFrame(tries - 1); });
    return;
  }
  // A window larger than the frame's area (the frame at its first-run
  // size) grows the frame to show it whole, where the screen allows, and
  // is fitted to what the area still lacks.
  const QSize area = frameHost_->MakeRoomFor(sub_->geometry());
  const QSize outer = FitInto(area);
  if (outer == sub_->size() && (outer.width() > area.width() || outer.height() > area.height())) {
    ScrollWithin(area);
    KeepInReach(area, sub_->size());
  } else {
    KeepInReach(area, outer);
  }
}

QSize QtWindow::FitInto(const QSize& area) {
  const QSize outer = sub_->size();
  if (sub_->isMaximized() || sub_->isMinimized() || state_->maximized || state_->iconized) return outer;
  const QSize room = area - margins_;
  const QSize now = surface_->size();
  if (now.width() <= room.width() && now.height() <= room.height()) return outer;
  // The largest size in dialog units that is no wider or higher in pixels.
  const auto fitting = [this](int pixels, bool across) {
    int units = across ? PixelsToDialogUnitsX(pixels, units_) : PixelsToDialogUnitsY(pixels, units_);
    while (units > 0 && (across ? DialogUnitsToPixelsX(units, units_) : DialogUnitsToPixelsY(units, units_)) > pixels) {
      --units;
    }
    return units;
  };
  // A window without a list to give up room cannot be laid out smaller.
  if (state_->smallestWidth <= 0 || state_->smallestHeight <= 0) return outer;
  int width = state_->at.width, height = state_->at.height;
  if (now.width() > room.width()) width = std::max(state_->smallestWidth, std::min(width, fitting(room.width(), true)));
  if (now.height() > room.height()) height = std::max(state_->smallestHeight, std::min(height, fitting(room.height(), false)));
  if (width == state_->at.width && height == state_->at.height) return outer;
  // The runtime lays the controls out for the new size (its list gives up
  // rows and width, window_fit.h) and sends the window at that size.
  Send(RawInput{.kind = InputKind::Resize, .width = width, .height = height});
  return DialogSizeToPixels(width, height, units_) + margins_;
}

void QtWindow::ScrollWithin(const QSize& area) {
  if (scroller_ || area.isEmpty()) return;
  ApplyScope guard(applying_);
  // The kept row: the controls below every control but buttons (a form's
  // OK and Cancel); with none, the whole surface scrolls.
  int lowest = 0;
  for (const ControlState& c : state_->controls) {
    if (!c.visible || c.placement.list != 0 || c.type == ControlType::Button || c.type == ControlType::Group ||
        c.type == ControlType::Tab) {
      continue;
    }
    lowest = std::max(lowest, PixelRect(c.at, Control(c.number)).bottom() + 1);
  }
  std::vector<int> kept;
  for (const ControlState& c : state_->controls) {
    if (c.placement.list == 0 && c.type == ControlType::Button && PixelRect(c.at, Control(c.number)).top() >= lowest) {
      kept.push_back(c.number);
    }
  }
  auto* box = new QWidget;
  auto* scroller = new QScrollArea(box);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroller->setWidgetResizable(false);
  const QSize full = surface_->size();
  sub_->setWidget(box);  // the surface comes back to the sub-window's parent
  scroller->setWidget(surface_);
  scroller_ = scroller;
  const int rowTop = kept.empty() ? full.height() : lowest;
  keptRowTop_ = rowTop;
  if (!kept.empty()) {
    keptRow_ = new QWidget(box);
    keptRow_->setFont(surface_->font());
    keptRow_->installEventFilter(this);
  }
  for (int number : kept) {
    if (const ControlState* c = state_->Control(number)) PlaceControl(*c, Control(number));
  }
  // As large as the area lets it be: the kept row whole, the rest scrolled,
  // wider by the bar where it scrolls down, so it need not scroll across.
  const int rowHeight = full.height() - rowTop;
  const bool down = full.height() + margins_.height() > area.height();
  const int bar = down ? scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  const QSize wanted = full + margins_ + QSize(bar, 0);
  scrolledRoom_ = QSize(std::min(wanted.width(), area.width()), std::min(wanted.height(), area.height()));
  const int scrolledHeight = scrolledRoom_.height() - margins_.height() - rowHeight;
  const int innerWidth = scrolledRoom_.width() - margins_.width();
  scroller->setGeometry(0, 0, innerWidth, scrolledHeight);
  if (keptRow_) keptRow_->setGeometry(0, scrolledHeight, innerWidth, rowHeight);
  surface_->setFixedSize(full.width(), full.height());
  sub_->setFixedSize(scrolledRoom_);
  box->show();
  surface_->show();
}

QWidget* QtWindow::HomeOf(const ControlState& c) const {
  if (!keptRow_ || c.placement.list != 0 || c.type != ControlType::Button) return surface_;
  QWidget* w = Control(c.number);
  return PixelRect(c.at, w).top() >= keptRowTop_ ? keptRow_.data() : surface_;
}

bool QtWindow::Holds(const QWidget* widget) const {
  if (widget == nullptr) return false;
  if (widget == surface_ || surface_->isAncestorOf(widget)) return true;
  return keptRow_ && (widget == keptRow_ || keptRow_->isAncestorOf(widget));
}

void QtWindow::KeepInReach(const QSize& area, const QSize& outer) {
  if (sub_->isMaximized() || sub_->isMinimized() || state_->maximized || state_->iconized) return;
  // The runtime's default places cascade down and right; in a small frame
  // the third window runs off the bottom of the area.  A window fitted to
  // the area goes where all of it shows, wherever it was placed.
  const QRect visible(QPoint(0, 0), area);
  const bool fitted = outer != sub_->size();
  const QPoint to = ReachablePlace(QRect(sub_->pos(), outer), visible, !fitted && !state_->placeChosen);
  if (to == sub_->pos()) return;
  sub_->move(to);
  // The place the window has now is the one the runtime holds, or the next
  // update would put it back.
  const QPoint units = PixelPointToDialog(to, units_);
  Send(RawInput{.kind = InputKind::Move, .x = units.x(), .y = units.y()});
}

void QtWindow::Apply(const WindowUpdate& update) {
  if (!update.state) return;
  ApplyScope guard(applying_);
  state_ = update.state;
  if (update.headerChanged || update.menuChanged) ApplyHeader();
  for (int number : update.removedControls) RemoveControl(number);
  for (int number : update.changedControls) {
    if (const ControlState* c = state_->Control(number)) ApplyControl(*c);
  }
  if (!update.removedControls.empty() || !update.changedControls.empty()) FinishControls();
  if (!shown_) {
    // The state sent at opening is followed by the one the program set up
    // (its restored place): the window shows with that one.
    if (state_->settled) Show();
    return;
  }
  if (update.headerChanged) {
    ApplyOuterGeometry();
    ApplyWindowShape();
  }
  ApplyFocus();
}

void QtWindow::ApplyHeader() {
  const WindowState& s = *state_;
  QWidget* outer = Outer();
  if (outer) outer->setWindowTitle(QString::fromStdString(s.caption));
  if (frameWindow_) {
    frameWindow_->setWindowTitle(QString::fromStdString(s.caption));
    frameWindow_->SetMenus(s.menu);
    frameWindow_->SetStatusText(QString::fromStdString(s.statusText));
    frameWindow_->statusBar()->setVisible(s.statusBar);
  }
  const QFont font = WindowFont(s.font.name, s.font.size, s.font.weight);
  if (!fontApplied_ || surface_->font() != font) {
    fontApplied_ = true;
    surface_->setFont(font);
    units_ = DialogMetrics(font);
    // Every control is placed in units of the font.
    for (const ControlState& c : s.controls) {
      if (QWidget* w = Control(c.number)) PlaceControl(c, w);
    }
    for (const ControlState& c : s.controls) {
      if (c.type == ControlType::Sheet) FitTabs(c.number);
    }
  }
  if (outer) {
    if (s.cursor.empty()) {
      outer->unsetCursor();
    } else {
      outer->setCursor(Qt::WaitCursor);
    }
  }
}

void QtWindow::ApplyOuterGeometry() {
  const WindowState& s = *state_;
  QWidget* outer = Outer();
  if (!outer) return;
  const QSize size = DialogSizeToPixels(s.at.width, s.at.height, units_);
  const bool hasSize = !Defaulted(s.at.width) && !Defaulted(s.at.height);
  const bool hasPos = !Defaulted(s.at.x) && !Defaulted(s.at.y);
  const QPoint pos = hasPos ? DialogPointToPixels(s.at.x, s.at.y, units_) : QPoint();

  // The normal geometry first, so that restoring brings it back.
  const bool shaped = outer->isMaximized() || outer->isMinimized();
  if (shaped && !s.maximized && !s.iconized) outer->showNormal();
  // A place or size that already reads as the state's in dialog units stays
  // as it is: converting it back to pixels could move the window by the
  // rounding each time the runtime echoes what the user did.
  QWidget* sized = frameWindow_ ? outer : surface_;
  const bool sizeDiffers = PixelSizeToDialog(sized->size(), units_) != QSize(s.at.width, s.at.height);
  if (hasSize && !frameWindow_) {
    static_cast<WindowSurface*>(surface_)->SetSizeHint(sizeDiffers || !shown_ ? size : sized->size());
  }
  if (s.resizable && !frameWindow_ && s.smallestWidth > 0 && s.smallestHeight > 0) {
    // No smaller than its layout can go: its list keeps two rows.
    const QSize smallest = DialogSizeToPixels(s.smallestWidth, s.smallestHeight, units_);
    surface_->setMinimumSize(smallest);
    if (sub_) sub_->setMinimumSize(smallest + margins_);
  }
  if (outer->isMaximized() || outer->isMinimized()) return;
  if (hasSize && (sizeDiffers || !shown_)) {
    if (!s.resizable && !frameWindow_) {
      ApplyFixedSize(size);
    } else if (sub_) {
      sub_->resize(size + margins_);
    } else {
      outer->resize(size);
    }
  }
  const bool posDiffers = PixelPointToDialog(outer->pos(), units_) != QPoint(s.at.x, s.at.y);
  if (hasPos && (posDiffers || !shown_)) outer->move(pos);
}

void QtWindow::ApplyFixedSize(const QSize& size) {
  surface_->setFixedSize(size);
  // The sub-window too, or Tile would stretch it around its surface; it
  // still shrinks to its caption when minimised.  One that scrolls inside
  // itself keeps the size the area has room for.
  if (sub_) sub_->setFixedSize(scroller_ ? scrolledRoom_ : size + margins_);
}

void QtWindow::ApplyWindowShape() {
  const WindowState& s = *state_;
  QWidget* outer = Outer();
  if (!outer) return;
  if (s.maximized && !outer->isMaximized()) outer->showMaximized();
  if (s.iconized && !outer->isMinimized()) outer->showMinimized();
}

bool QtWindow::IsActive() const {
  if (sub_ && frameHost_) {
    return frameHost_->isActiveWindow() && frameHost_->Area()->activeSubWindow() == sub_;
  }
  QWidget* outer = Outer();
  return outer && outer->isActiveWindow();
}

void QtWindow::ApplyFocus() {
  // The runtime's focus is the one truth.  It is put on its widget whenever
  // that can be done: the window active and taking input, the widget shown
  // and enabled.  Until then every chance (the next state, the window
  // becoming active, a message box closing) tries again, and a focus that
  // is already there is left alone, so asking twice changes nothing.
  const int focus = state_->focus;
  QWidget* w = Control(focus);
  if (w == nullptr || blocked_ || !IsActive()) return;
  if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) return;
  const Qt::FocusReason reason = focusReason_;
  focusReason_ = Qt::OtherFocusReason;
  if (!w->hasFocus()) {
    ApplyScope guard(applying_);
    // Focus that Tab moved looks like keyboard focus (the style draws its
    // ring); Qt grants that only inside its own Tab handling.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
      w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    }
    w->setFocus(reason);
  }
  // In a window that scrolls inside itself the focus is brought into view.
  if (scroller_ && surface_->isAncestorOf(w)) scroller_->ensureWidgetVisible(w);
  // An entry reached by its letter has its text selected, as with Tab.
  // Qt selected it, but a state sent before the runtime took the move may
  // have put the focus back for a moment, and that drops the selection.
  const bool byLetter = letterFocus_ == focus;
  if (byLetter) letterFocus_ = 0;
  if (state_->focusSelects != focusSelectsShown_ || byLetter) {
    focusSelectsShown_ = state_->focusSelects;
    // An entry the program selects has its text selected, as when the
    // keyboard brings the focus there: typing replaces the value (an
    // in-place quantity) instead of running into the old one.
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->selectAll();
  }
}

void QtWindow::Activated() {
  ApplyFocus();
  // Qt puts back the focus the window last had once the activation is
  // through; the runtime's is put over it after that.
  QTimer::singleShot(0, this, [this] { ApplyFocus(); });
}

void QtWindow::Activate() {
  if (sub_ && frameHost_) {
    frameHost_->raise();
    frameHost_->activateWindow();
    if (sub_->isMinimized()) sub_->showNormal();
    frameHost_->Area()->setActiveSubWindow(sub_);
  } else if (QWidget* outer = Outer()) {
    outer->raise();
    outer->activateWindow();
  }
  ApplyFocus();
}

void QtWindow::SetBlocked(bool blocked) {
  if (blocked == blocked_) return;
  blocked_ = blocked;
  if (frameWindow_) {
    frameWindow_->menuBar()->setEnabled(!blocked);
  } else if (!blocked) {
    ApplyFocus();
  }
}

bool QtWindow::Swallows(const QWidget* widget) const {
  // The frame's area holds other threads' windows; a blocked frame only
  // locks its menu bar.
  if (!blocked_ || frameWindow_ || widget == nullptr) return false;
  return Holds(widget);
}

QWidget* QtWindow::FocusTarget() const {
  // As ApplyFocus: a widget that cannot take the focus leaves it on the surface.
  QWidget* w = Control(state_->focus);
  if (w == nullptr || !w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) return surface_;
  return w;
}

bool QtWindow::FocusShown() const {
  // An inactive window gets the focus only when the user brings it back;
  // there is nothing to wait for.
  if (!IsActive()) return true;
  QWidget* w = FocusTarget();
  return w == surface_ || (w->hasFocus() && state_->focusSelects == focusSelectsShown_);
}

QPoint QtWindow::GlobalPoint(int x, int y) const {
  return surface_->mapToGlobal(DialogPointToPixels(x, y, units_));
}

int QtWindow::ControlOf(const QObject* widget) const {
  while (widget) {
    const QVariant v = widget->property(kControlProperty);
    if (v.isValid()) return v.toInt();
    if (widget == surface_) return 0;
    widget = widget->parent();
  }
  return 0;
}

void QtWindow::Send(RawInput input) {
  if (closing_) return;
  // The user went on before the runtime took the move to a letter's entry.
  if (input.kind == InputKind::Key || input.kind == InputKind::Click || input.kind == InputKind::Text) {
    letterFocus_ = 0;
  }
  input.window = state_->id;
  if (sink_) sink_(input);
}

void QtWindow::SendKey(int control, int qtKey, Qt::KeyboardModifiers modifiers,
                       const QString& text) {
  int ch = 0;
  if (text.size() == 1 && text.at(0).isPrint()) ch = text.at(0).unicode();
  // Only a key that has a number of its own is reported by it.  A typed
  // character without one ('(', '&', '.') goes as its character alone: its
  // code would be the number of a named key ('(' is 0x28, Down), and typing
  // it on a list would scroll instead of reaching the locator.
  const int code = RuntimeKeyCode(qtKey, modifiers);
  if (code == 0 && ch == 0) return;
  if (code == KeyTab) focusReason_ = Qt::TabFocusReason;
  if (code == KeyShiftTab) focusReason_ = Qt::BacktabFocusReason;
  Send(RawInput{.kind = InputKind::Key, .control = control, .keyCode = code, .keyChar = ch});
}

bool QtWindow::HandleKey(QWidget* target, QKeyEvent* event) {
  if (ModifierOnly(event->key())) return false;
  if (blocked_) return true;
  const int control = ControlOf(target);
  if (qobject_cast<QLineEdit*>(target) && EditsItself(event)) return false;
  if (qobject_cast<QAbstractButton*>(target) && event->key() == Qt::Key_Space) return false;
  if (qobject_cast<QTabBar*>(target) &&
      (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    return false;
  }
  SendKey(control, event->key(), event->modifiers(), event->text());
  return true;
}

bool QtWindow::eventFilter(QObject* watched, QEvent* event) {
  if (closing_) return false;
  // A sub-window being destroyed is a plain QWidget by then: the filter
  // sees the events of its last moments, so it reads the window only as
  // one (outer_), never through sub_.
  const bool child = !frameWindow_ && state_->mdiChild && frameHost_ != nullptr && outer_;
  if (child && watched == frameHost_) {
    if (event->type() == QEvent::WindowActivate && IsActive()) Activated();
    return false;
  }
  QWidget* outer = Outer();
  switch (event->type()) {
    case QEvent::KeyPress: {
      // A key reaches the filters of the widgets up the chain only when the
      // one before did not take it; the first control it reaches reports.
      auto* w = qobject_cast<QWidget*>(watched);
      if (w == nullptr) return false;
      if (w != surface_ && w->property(kControlProperty).isValid()) {
        return HandleKey(w, static_cast<QKeyEvent*>(event));
      }
      if (w == surface_) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || focus == surface_ || !surface_->isAncestorOf(focus)) {
          return HandleKey(w, static_cast<QKeyEvent*>(event));
        }
      }
      return false;
    }
    case QEvent::ShortcutOverride: {
      // Tab and the keys the runtime acts on must reach KeyPress rather
      // than the widgets' own focus handling.
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) event->accept();
      return false;
    }
    case QEvent::FocusIn: {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (applying_ > 0 || watched == surface_) return false;
      // Mouse presses report themselves as clicks; a mnemonic is the one
      // way the user moves the focus that the runtime does not see.
      if (reason == Qt::ShortcutFocusReason) {
        const int control = ControlOf(watched);
        if (control != 0 && control != state_->focus) {
          Send(RawInput{.kind = InputKind::Focus, .control = control});
          letterFocus_ = control;
        }
      }
      return false;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && qobject_cast<QLineEdit*>(watched)) {
        Send(RawInput{.kind = InputKind::Click, .control = ControlOf(watched)});
        return false;
      }
      if (mouse->button() == Qt::RightButton && !qobject_cast<PagedList*>(watched) &&
          watched != outer && watched != surface_) {
        Send(RawInput{.kind = InputKind::RightClick, .control = ControlOf(watched)});
        return false;
      }
      return false;
    }
    case QEvent::Close:
      if (watched == outer) {
        event->ignore();
        Send(RawInput{.kind = InputKind::Close});
        return true;
      }
      return false;
    case QEvent::Resize: {
      // A window's size is its surface's; the frame's is the whole of it,
      // menu and status bar included, as it is applied.
      QWidget* sized = frameWindow_ ? static_cast<QWidget*>(frameWindow_) : surface_;
      if (watched == sized && applying_ == 0 && outer && !outer->isMaximized() &&
          !outer->isMinimized()) {
        const QSize units = PixelSizeToDialog(sized->size(), units_);
        if (units.width() != state_->at.width || units.height() != state_->at.height) {
          Send(RawInput{.kind = InputKind::Resize, .width = units.width(),
                        .height = units.height()});
        }
      }
      return false;
    }
    case QEvent::Move:
      if (watched == outer && applying_ == 0 && !outer->isMaximized() && !outer->isMinimized()) {
        const QPoint units = PixelPointToDialog(outer->pos(), units_);
        if (units.x() != state_->at.x || units.y() != state_->at.y) {
          Send(RawInput{.kind = InputKind::Move, .x = units.x(), .y = units.y()});
        }
      }
      return false;
    case QEvent::WindowStateChange:
      if (watched == outer && !child && applying_ == 0) {
        InputKind kind = InputKind::Restore;
        if (outer->isMaximized()) kind = InputKind::Maximize;
        if (outer->isMinimized()) kind = InputKind::Iconize;
        Send(RawInput{.kind = kind});
      }
      return false;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      if (watched == outer && !child && applying_ == 0) {
        const bool active = event->type() == QEvent::WindowActivate;
        if (active) Activated();
        Send(RawInput{.kind = InputKind::Activate, .active = active});
      }
      return false;
    default:
      return false;
  }
}

}  // namespace rt
