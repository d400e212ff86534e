#include "runtime/qt/qt_presenter.h"

#include "runtime/qt/child_mnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>

#include "runtime/core/idle.h"
#include "runtime/qt/qt_frame_window.h"
#include "runtime/qt/message_box.h"
#include "runtime/qt/paged_list.h"
#include "runtime/qt/person_input.h"
#include "runtime/qt/popup_menu.h"
#include "runtime/qt/print_dialogs.h"
#include "runtime/qt/qt_window.h"
#include "runtime/qt/runtime_look.h"
#include "runtime/qt/window_font.h"
#include "runtime/ui/print/print_request.h"

namespace rt {

namespace {

bool OnGuiThread() {
  return QCoreApplication::instance() != nullptr &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The receiver of the wake-ups.  It is called by name, so that everything
// a runtime thread hands to Qt for the call is made inside Qt: the changes
// themselves travel through the inbox and its std::mutex only.
class GuiWaker : public QObject {
  Q_OBJECT

 public:
  explicit GuiWaker(std::function<void()> drain) : drain_(std::move(drain)) {}

 public slots:
  void Wake() { drain_(); }

 private:
  std::function<void()> drain_;
};

}  // namespace

// Everything that lives on the GUI thread.
class QtPresenter::Screen : public QObject {
 public:
  Screen() {
    QCoreApplication::instance()->installEventFilter(this);
    typeAhead_.setInterval(2);
    QObject::connect(&typeAhead_, &QTimer::timeout, this, [this] { DeliverHeldKeys(); });
    boxFocus_.setSingleShot(true);
    // Long enough that a keyboard-wedge scanner or a macro slowed by a busy
    // machine is not taken for a pause: a box taking the focus makes its
    // window lose and regain it, and the program selects the entry anew.
    boxFocus_.setInterval(1000);
    QObject::connect(&boxFocus_, &QTimer::timeout, this, [this] { FocusBoxesShownWhileTyping(); });
  }
  ~Screen() override {
    CloseAll();
    held_.clear();
    HoldBusyWhileHolding();
  }

  // Keys are held back while their window's thread catches up (typed
  // ahead) and go, in order, where they would have gone had it been
  // instant (HoldKey).  Other input for a window that is held back (a
  // message, popup or modal window of its thread is up) goes nowhere.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && delivering_ == 0) {
      if (const QWidget* widget = qobject_cast<const QWidget*>(watched)) {
        if (event->type() == QEvent::KeyPress) {
          // A box waits for typing to pause before it takes the focus.
          lastKey_ = std::chrono::steady_clock::now();
          if (boxFocus_.isActive()) boxFocus_.start();
        }
        if (HoldKey(widget, static_cast<QKeyEvent*>(event))) return true;
      }
    }
    if (event->type() == QEvent::ShortcutOverride && delivering_ == 0) {
      // A key that is to be held must not reach a shortcut first (F1, a
      // menu's letter), which would act at once, ahead of the keys typed
      // before it: claimed here, it comes as a key press, is held, and is
      // offered to the shortcuts when its turn comes.
      const QWidget* widget = qobject_cast<const QWidget*>(watched);
      int thread = 0, window = 0;
      bool inBox = false;
      if (widget != nullptr && MustHold(widget, static_cast<QKeyEvent*>(event), &thread, &window, &inBox)) {
        event->accept();
        return true;
      }
    }
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick) &&
        delivering_ == 0 && !held_.empty()) {
      // A click after keys that wait comes after them.
      int thread = 0, window = 0;
      bool inBox = false;
      if (auto* widget = qobject_cast<QWidget*>(watched); widget && OwnerOf(widget, &thread, &window, &inBox)) {
        HeldKey click;
        click.thread = thread;
        click.window = window;
        click.receiver = widget;
        click.mouse.reset(event->clone());
        held_.push_back(std::move(click));
        return true;
      }
    }
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
        break;
      default:
        return false;
    }
    const QWidget* widget = qobject_cast<const QWidget*>(watched);
    if (widget == nullptr) return false;
    for (const auto& entry : windows_) {
      if (!entry.second->Swallows(widget)) continue;
      // A click on a window that waits for its box brings the box forward,
      // minimised or hidden behind other windows as it may be.
      if (event->type() == QEvent::MouseButtonPress) RaiseBoxOf(entry.second->Thread());
      return true;
    }
    return false;
  }

  void RaiseBoxOf(int thread) {
    for (Box& b : boxes_) {
      if (b.request.thread != thread || !b.box) continue;
      b.box->showNormal();
      b.box->raise();
      b.box->activateWindow();
      return;
    }
  }

  void Open(std::shared_ptr<const WindowState> state) {
    if (!state || windows_.count(state->id)) return;
    QtFrameWindow* frame = nullptr;
    if (state->kind != WindowKind::Frame && state->mdiChild) {
      QtWindow* host = Find(state->frame);
      if (host == nullptr) host = Find(frameId_);
      if (host) frame = host->AsFrame();
    }
    auto window = std::make_unique<QtWindow>(state, frame, [this](const RawInput& in) {
      if (sink) sink(in);
    });
    if (state->kind == WindowKind::Frame) {
      frameId_ = state->id;
      QObject::connect(window->AsFrame()->Area(), &QMdiArea::subWindowActivated, this,
                       [this](QMdiSubWindow*) { RefreshFrameStatus(); });
    }
    order_.push_back(state->id);
    windows_[state->id] = std::move(window);
    RefreshBlocking();
    RefreshFrameStatus();
  }

  void Change(const WindowUpdate& update) {
    if (!update.state) return;
    if (QtWindow* w = Find(update.state->id)) {
      w->Apply(update);
      if (update.headerChanged) {
        RefreshBlocking();
        RefreshFrameStatus();
      }
    }
  }

  void Close(int id) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    if (id == frameId_) {
      // The frame closing ends the program: every box still up is closed
      // as the user would close it (or, where it cannot be, answered with
      // its default), so that no thread waits for an answer nobody can
      // give and no box stays alone on the desktop.
      CloseBoxes();
      // Its children go with its area; close them first, cleanly.
      for (int child : std::vector<int>(order_)) {
        auto c = windows_.find(child);
        if (c != windows_.end() && c->second->AsFrame() == nullptr && c->second->SubWindow()) {
          Erase(child);
        }
      }
      frameId_ = 0;
    }
    Erase(id);
    RefreshBlocking();
    RefreshFrameStatus();
  }

  void CloseBoxes() {
    for (QPointer<QMessageBox> box : BoxesNow()) {
      if (box) box->close();
    }
    for (Box& b : std::deque<Box>(boxes_)) {
      if (!b.box) continue;
      Answered(b.raw, DefaultOf(b.request));
      b.box->deleteLater();
    }
  }

  std::vector<QPointer<QMessageBox>> BoxesNow() const {
    std::vector<QPointer<QMessageBox>> out;
    for (const Box& b : boxes_) out.push_back(b.box);
    return out;
  }

  void CloseAll() {
    for (Box& box : boxes_) {
      box.answer->Answer(DefaultOf(box.request));
      if (box.box) box.box->deleteLater();
    }
    boxes_.clear();
    if (popup_.menu) popup_.menu->close();
    AnswerPopup(0);
    std::vector<int> ids(order_.rbegin(), order_.rend());
    for (int id : ids) {
      if (id != frameId_) Erase(id);
    }
    if (frameId_) Erase(frameId_);
    frameId_ = 0;
  }

  QWidget* Over(int window) {
    if (QtWindow* w = Find(window)) return w->Outer();
    return FrameWidget();
  }

  void Message(const MessageRequest& request, std::shared_ptr<ModalReply> answer) {
    // The box belongs to the window that asks: the window manager keeps it
    // above that window and gives it a dialog's frame.  The window itself
    // only holds input back while the box is up (see Swallows), so the box
    // is not disabled with it and the focus stays where it was.
    QtWindow* owner = Find(request.window);
    QWidget* over = owner ? owner->Outer() : nullptr;
    if (over == nullptr) over = FrameWidget();
    std::string text = request.text;
    std::replace(text.begin(), text.end(), '|', '\n');
    const MessageBoxRequest r{text, request.caption, RuntimeIconNumber(request.icon),
                              request.buttons, request.defaultButton};
    QMessageBox* box = NewMessageBox(over, r);
    for (const MessageButton& b : request.shown) {
      if (QAbstractButton* button = box->button(StandardButtonOf(b.code))) {
        if (!b.label.empty()) button->setText(QString::fromStdString(b.label));
      }
    }
    // Modal to the asking thread only, which the presenter sees to: Qt's
    // own modality would hold the whole frame, the other threads' lists
    // included.
    box->setWindowModality(Qt::NonModal);
    boxes_.push_back(Box{request, r, box, answer});
    const int ownerId = owner ? owner->Id() : 0;
    QObject::connect(box, &QDialog::finished, this, [this, box, ownerId] {
      boxClosed_[ownerId] = std::chrono::steady_clock::now();
      Answered(box, MessageAnswer(*box, BoxOf(box) ? BoxOf(box)->shown : MessageBoxRequest{}));
      box->deleteLater();
      // Whatever the window manager activates when the box goes, the
      // window that asked is the active one again.
      if (QtWindow* w = Find(ownerId)) {
        if (!w->Blocked()) w->Activate();
      }
    });
    // A box that goes with its window (the frame closing) still answers,
    // or its thread would wait for ever.
    QObject::connect(box, &QObject::destroyed, this, [this, box] {
      if (const Box* b = BoxOf(box)) Answered(box, DefaultOf(b->request));
    });
    RefreshBlocking();
    // While keys typed ahead wait, or came a moment ago (more may follow),
    // the keyboard stays where it is and they reach the box from there: a
    // box taking the focus and giving it back as it closes would let the
    // window system drop the keys typed in between.  It takes the focus
    // once typing pauses.
    const bool typing = HoldsKeysFor(request.thread) || TypingNow();
    box->setAttribute(Qt::WA_ShowWithoutActivating, typing);
    box->setWindowFlag(Qt::WindowDoesNotAcceptFocus, typing);
    box->show();
    if (over != nullptr) {
      // The window manager's title bar goes above the place a box moves
      // to, and is not known before it has framed the box once.
      const int title = std::max(box->geometry().top() - box->frameGeometry().top(), 28);
      box->move(BoxPlace(over, box->size(), title));
    }
    box->raise();
    if (typing) {
      boxFocus_.start();
    } else {
      box->activateWindow();
    }
  }

  // Keys came a moment ago: more may be on their way (a scanner, a macro,
  // a quick hand whose keys the program has caught up with).
  bool TypingNow() const { return std::chrono::steady_clock::now() - lastKey_ < BoxFocusDelay(); }
  std::chrono::milliseconds BoxFocusDelay() const { return std::chrono::milliseconds(boxFocus_.interval()); }

  // A box stands beside the window that asks, below it where the screen
  // has room, else to its right or left, so that what the window shows (the
  // line a "Confirm Delete" is about) stays in sight; centred over the
  // window only where there is room nowhere else, and over the frame for
  // the frame's own questions.
  static QPoint BoxPlace(QWidget* over, QSize box, int title) {
    const QRect area(over->mapToGlobal(QPoint(0, 0)), over->size());
    const QPoint centred = area.center() - QPoint(box.width() / 2, box.height() / 2);
    box += QSize(0, title);  // what the box takes of the screen, title included
    if (qobject_cast<QtFrameWindow*>(over) != nullptr || over->screen() == nullptr) return centred;
    const QRect screen = over->screen()->availableGeometry();
    constexpr int kGap = 12;  // clear of the window's own border and shadow
    const int middleX = std::clamp(area.center().x() - box.width() / 2, screen.left(),
                                   screen.right() + 1 - box.width());
    const int middleY = std::clamp(area.top(), screen.top(), screen.bottom() + 1 - box.height());
    const QPoint candidates[] = {
        {middleX, area.bottom() + 1 + kGap},              // below
        {area.right() + 1 + kGap, middleY},               // right
        {area.left() - kGap - box.width(), middleY},      // left
    };
    for (const QPoint& at : candidates) {
      if (screen.contains(QRect(at, box))) return at + QPoint(0, title);
    }
    return centred;
  }

  void Popup(const PopupRequest& request, std::shared_ptr<ModalReply> answer) {
    if (popup_.answer) {
      // One popup at a time: the desktop cannot show two.
      answer->Answer(0);
      return;
    }
    QtWindow* w = Find(request.window);
    const MenuText parsed = request.menu ? *request.menu : ParseMenuText(request.menuText);
    if (parsed.items.empty()) {
      // Nothing to show, so nothing could be chosen: a menu without items
      // would never open, and never close to answer.
      answer->Answer(0);
      return;
    }
    // Without a parent for the reason message boxes have none.
    QMenu* menu = NewPopupMenu(parsed, nullptr);
    popup_ = PopupSlot{request.thread, menu, answer};
    for (QAction* action : menu->findChildren<QAction*>()) {
      const int number = PopupNumberOf(action);
      if (number == 0) continue;
      QObject::connect(action, &QAction::triggered, this, [this, number, menu] {
        AnswerPopup(number);
        menu->close();
      });
    }
    QObject::connect(menu, &QMenu::aboutToHide, this, [this, menu] {
      // A chosen item reports after the menu hides; wait for it.
      QTimer::singleShot(0, this, [this, menu] {
        if (popup_.menu == menu) AnswerPopup(0);
        menu->deleteLater();
      });
    });
    const bool atMouse = request.x == kDefault || request.y == kDefault || w == nullptr;
    const QPoint at = atMouse ? QCursor::pos() : w->GlobalPoint(request.x, request.y);
    RefreshBlocking();
    menu->popup(at);
  }

  QtWindow* Find(int id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  QtFrameWindow* FrameWidget() const {
    QtWindow* f = Find(frameId_);
    return f ? f->AsFrame() : nullptr;
  }

  QMessageBox* OldestBox() const { return boxes_.empty() ? nullptr : boxes_.front().box.data(); }
  QMenu* CurrentPopup() const { return popup_.menu.data(); }
  const std::vector<int>& Order() const { return order_; }

  std::function<void(const RawInput&)> sink = [](const RawInput& in) { PostInput(in); };
  // The presenter's: applies every change waiting in the inbox, and tells
  // whether any waits.
  std::function<void()> drainInbox;
  std::function<bool()> inboxPending;

 private:

  struct Box {
    MessageRequest request;
    MessageBoxRequest shown;
    QPointer<QMessageBox> box;
    std::shared_ptr<ModalReply> answer;
    const QMessageBox* raw = box.data();  // names the box once it is gone
  };
  struct PopupSlot {
    int thread = 0;
    QPointer<QMenu> menu;
    std::shared_ptr<ModalReply> answer;
  };

  const Box* BoxOf(const QMessageBox* box) const {
    for (const Box& b : boxes_) {
      if (b.raw == box) return &b;
    }
    return nullptr;
  }

  // A key typed while the thread it is for was busy.
  struct HeldKey {
    int thread = 0;
    int window = 0;  // the window it was typed into, or that asked the box it was typed into
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat = false;
    quint32 scanCode = 0, virtualKey = 0, nativeModifiers = 0;
    // A key sent to a widget that did not have the focus (by a program, not
    // typed) goes to that widget; a typed one to wherever the focus is then.
    QPointer<QWidget> receiver;
    std::shared_ptr<QEvent> mouse;  // a click that came after held keys, for receiver
  };

  // Whose is the window (a list, a form, a message box) widget belongs to:
  // the thread and the window (a box's: the window that asked); false for
  // the frame and what is not ours.
  bool OwnerOf(const QWidget* widget, int* thread, int* window, bool* inBox) const {
    *inBox = false;
    for (const Box& b : boxes_) {
      if (b.box && (b.box == widget || b.box->isAncestorOf(widget))) {
        *thread = b.request.thread;
        *window = b.request.window;
        *inBox = true;
        return true;
      }
    }
    for (const auto& [id, w] : windows_) {
      if (w->AsFrame() != nullptr) continue;
      QWidget* outer = w->Outer();
      if (outer != nullptr && (outer == widget || outer->isAncestorOf(widget))) {
        *thread = w->Thread();
        *window = id;
        return true;
      }
    }
    // A box already answered keeps the keyboard until the window system
    // gives it back, and the frame has it with no widget focused until its
    // active window takes it again: what is typed meanwhile is for the
    // window that asked, or the active one.
    const QWidget* top = widget->window();
    if (qobject_cast<const QMessageBox*>(top) != nullptr && top->parentWidget() != nullptr) {
      return OwnerOf(top->parentWidget(), thread, window, inBox);
    }
    if (QtFrameWindow* frame = FrameWidget(); frame != nullptr && widget == frame->window()) {
      if (QMdiSubWindow* active = frame->Area()->activeSubWindow()) {
        for (const auto& [id, w] : windows_) {
          if (w->SubWindow() == active) return OwnerOf(w->Outer(), thread, window, inBox);
        }
      }
    }
    return false;
  }

  // A key for a thread that has not yet done what it was given, or while
  // keys typed before it wait, is held: delivered now it would land in a
  // window the thread is about to change (the quantity editor of the row
  // it is leaving, a list whose box is about to open).  A key typed into a
  // window whose box is up is held too: the box gets it.
  bool MustHold(const QWidget* widget, const QKeyEvent* event, int* thread, int* window, bool* inBox) {
    if (ModifierOnly(event->key()) || !OwnerOf(widget, thread, window, inBox)) return false;
    const QtWindow* aimed = *inBox ? nullptr : Find(*window);
    return !held_.empty() || (inboxPending && inboxPending()) || !IsThreadSettled(*thread, kSettle) ||
           (!*inBox && (BoxFor(*thread) != nullptr || (popup_.answer && popup_.thread == *thread))) ||
           (aimed != nullptr && (FocusComingBack(*aimed) || LandsAside(*aimed, widget)));
  }

  // The window system may give a window back its focus on another control
  // than the runtime's (the list under the row's editor, after a box): a
  // key typed there would be lost to it, so it is held and goes to the
  // runtime's focus.
  static bool LandsAside(const QtWindow& w, const QWidget* widget) {
    const QWidget* target = w.FocusTarget();
    return target != nullptr && widget == QApplication::focusWidget() && widget != target &&
           !target->isAncestorOf(widget);
  }

  bool HoldKey(const QWidget* widget, QKeyEvent* event) {
    int thread = 0, window = 0;
    bool inBox = false;
    if (!MustHold(widget, event, &thread, &window, &inBox)) return false;
    // A release goes with its press, which is sent whole when it is delivered.
    if (event->type() == QEvent::KeyRelease) return true;
    HeldKey key;
    key.thread = thread;
    key.window = window;
    key.key = event->key();
    key.modifiers = event->modifiers();
    key.text = event->text();
    key.autoRepeat = event->isAutoRepeat();
    key.scanCode = event->nativeScanCode();
    key.virtualKey = event->nativeVirtualKey();
    key.nativeModifiers = event->nativeModifiers();
    if (widget != QApplication::focusWidget() && !widget->isWindow()) key.receiver = const_cast<QWidget*>(widget);
    held_.push_back(std::move(key));
    HoldBusyWhileHolding();
    if (!typeAhead_.isActive()) typeAhead_.start();
    return true;
  }

  static bool ModifierOnly(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
  }

  // A window whose box has just closed gets the focus back from the window
  // system a moment later; a key for it waits until it is there.
  bool FocusComingBack(const QtWindow& w) const {
    auto it = boxClosed_.find(w.Id());
    if (it == boxClosed_.end() || w.FocusShown()) return false;
    return std::chrono::steady_clock::now() - it->second < kFocusWait;
  }

  bool HoldsKeysFor(int thread) const {
    return std::any_of(held_.begin(), held_.end(), [thread](const HeldKey& k) { return k.thread == thread; });
  }

  Box* BoxFor(int thread) {
    for (Box& b : boxes_) {
      if (b.request.thread == thread && b.box) return &b;
    }
    return nullptr;
  }

  // The newest modal window of the thread, else the window the key was
  // typed into: where a key for it goes once the thread is ready.
  QtWindow* InputWindowOf(int thread, int window) const {
    QtWindow* top = nullptr;
    for (int id : order_) {
      QtWindow* w = Find(id);
      if (w != nullptr && w->Thread() == thread && w->State().modal) top = w;
    }
    return top != nullptr ? top : Find(window);
  }

  // Delivers held keys, oldest first, each once its thread has done what
  // the one before set off and the screen shows what it did: to the
  // thread's message box when one is up (Enter answers it), else to the
  // runtime's focus in its window (the next row's editor).
  void DeliverHeldKeys() {
    while (!held_.empty()) {
      const HeldKey key = held_.front();
      // Settled first, then the inbox: what the thread sent before it
      // waited is in the inbox by then, and is on the screen after the
      // drain.  Settled, as the scripted user waits for it: one step of a
      // record action may wait a moment before the next starts.
      const bool ready = IsThreadSettled(key.thread, kSettle);
      if (drainInbox) drainInbox();
      if (!ready) return;
      QWidget* target = nullptr;
      if (key.receiver && !key.receiver->isHidden()) {
        target = key.receiver.data();
      } else if (Box* b = BoxFor(key.thread)) {
        target = b->box->focusWidget() ? b->box->focusWidget() : b->box.data();
      } else if (popup_.answer && popup_.thread == key.thread) {
        target = popup_.menu.data();
      } else if (QtWindow* w = InputWindowOf(key.thread, key.window)) {
        if (w->Blocked()) return;
        if (FocusComingBack(*w) && focusWait_ < kFocusWaitTicks) {
          // The window becomes active again after its box (the window
          // manager's doing); the key waits for the focus to be there.
          if (focusWait_++ == 0) w->Activate();
          return;
        }
        target = w->FocusTarget();
      }
      focusWait_ = 0;
      held_.pop_front();
      if (target == nullptr) continue;  // its window has gone
      if (key.mouse) {
        ++delivering_;
        QCoreApplication::sendEvent(target, key.mouse.get());
        --delivering_;
        continue;
      }
      QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.scanCode, key.virtualKey, key.nativeModifiers,
                      key.text, key.autoRepeat);
      QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.scanCode, key.virtualKey,
                        key.nativeModifiers, key.text, key.autoRepeat);
      QPointer<QWidget> alive(target);
      ++delivering_;
      // As the keyboard gives it: the shortcuts first, then the widget.
      if (!input::ShortcutTakes(target, key.key, key.modifiers, key.text, key.autoRepeat) && alive) {
        QCoreApplication::sendEvent(alive.data(), &press);
        if (alive) QCoreApplication::sendEvent(alive.data(), &release);
      }
      --delivering_;
    }
    typeAhead_.stop();
    HoldBusyWhileHolding();
    // A box shown while keys waited takes the focus once the typing has
    // paused; until then keys reach it through its window.
    boxFocus_.start();
  }

  void FocusBoxesShownWhileTyping() {
    if (!held_.empty()) return;
    for (Box& b : boxes_) {
      if (b.box && b.box->testAttribute(Qt::WA_ShowWithoutActivating)) {
        b.box->setAttribute(Qt::WA_ShowWithoutActivating, false);
        if (QWindow* handle = b.box->windowHandle()) handle->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        b.box->activateWindow();
      }
    }
  }

  // Held keys are work in hand: a scripted user waiting for the program to
  // settle waits until they are delivered.
  void HoldBusyWhileHolding() {
    const bool holding = !held_.empty();
    if (holding == holdingBusy_) return;
    holdingBusy_ = holding;
    if (holding) {
      HoldBusy();
    } else {
      ReleaseBusy();
    }
  }

  // Answers the box's request once and forgets the box.
  void Answered(const QMessageBox* box, int code) {
    auto it = std::find_if(boxes_.begin(), boxes_.end(), [&](const Box& b) { return b.raw == box; });
    if (it == boxes_.end()) return;
    std::shared_ptr<ModalReply> answer = it->answer;
    boxes_.erase(it);
    answer->Answer(code);
    RefreshBlocking();
  }

  static int DefaultOf(const MessageRequest& r) {
    const int shown = ShownButtons(r.buttons);
    return (r.defaultButton & shown) ? r.defaultButton : (shown & -shown);
  }

  void AnswerPopup(int number) {
    if (!popup_.answer) return;
    popup_.answer->Answer(number);
    popup_ = PopupSlot{};
    RefreshBlocking();
  }

  void Erase(int id) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    // Out of the books before its widgets go: a message box of it answers
    // as it is destroyed, and that looks the windows up again.
    std::unique_ptr<QtWindow> gone = std::move(it->second);
    windows_.erase(it);
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    // A box still waiting for the user outlives the widgets of its window
    // (the frame closing takes its children's with it): its thread waits for
    // an answer, and only the user gives one.
    if (QWidget* outer = gone->Outer()) {
      for (Box& b : boxes_) {
        QWidget* parent = b.box ? b.box->parentWidget() : nullptr;
        if (parent == nullptr || (parent != outer && !outer->isAncestorOf(parent))) continue;
        const bool visible = b.box->isVisible();
        b.box->setParent(nullptr, b.box->windowFlags());
        if (visible) b.box->show();
      }
    }
    gone.reset();
  }

  void RefreshFrameStatus() {
    QtFrameWindow* frame = FrameWidget();
    if (frame == nullptr) return;
    QMdiSubWindow* active = frame->Area()->activeSubWindow();
    QString text;
    for (const auto& [id, w] : windows_) {
      if (active != nullptr && w->SubWindow() == active) {
        text = QString::fromStdString(w->State().statusText);
      }
    }
    frame->SetChildStatusText(text);
  }

  // A thread whose message or popup is up takes no input at all; one with
  // a modal window open takes it only there (the newest modal one).
  void RefreshBlocking() {
    std::map<int, bool> asking;
    for (const Box& b : boxes_) asking[b.request.thread] = true;
    if (popup_.answer) asking[popup_.thread] = true;
    std::map<int, int> modalTop;  // thread -> newest modal window
    for (int id : order_) {
      auto it = windows_.find(id);
      if (it == windows_.end() || !it->second) continue;
      const WindowState& s = it->second->State();
      if (s.modal) modalTop[s.thread] = id;
    }
    for (int id : order_) {
      auto it = windows_.find(id);
      if (it == windows_.end() || !it->second) continue;
      QtWindow* w = it->second.get();
      const int thread = w->Thread();
      bool blocked = asking.count(thread) > 0;
      auto top = modalTop.find(thread);
      if (top != modalTop.end() && top->second != id) blocked = true;
      w->SetBlocked(blocked);
    }
  }

  std::map<int, std::unique_ptr<QtWindow>> windows_;
  std::vector<int> order_;
  int frameId_ = 0;
  std::deque<Box> boxes_;
  PopupSlot popup_;
  std::deque<HeldKey> held_;  // keys typed ahead, oldest first
  std::chrono::steady_clock::time_point lastKey_{};  // the last key typed
  QTimer typeAhead_;          // delivers them while there are any
  QTimer boxFocus_;           // a pause in the typing: a box shown meanwhile takes the focus
  int delivering_ = 0;        // a held key is being sent: let it through
  int focusWait_ = 0;         // ticks the oldest key has waited for its window's focus
  std::map<int, std::chrono::steady_clock::time_point> boxClosed_;  // window -> when a box of it last closed
  static constexpr std::chrono::milliseconds kFocusWait{500};
  bool holdingBusy_ = false;
  static constexpr std::chrono::milliseconds kSettle{10};
  static constexpr int kFocusWaitTicks = 250;  // ticks of 2 ms: then it goes to the focus widget all the same
};

// Changes on their way to the screen count as work in hand: a scripted
// user waiting for the program to settle waits until they show.
struct QtPresenter::Inbox {
  ~Inbox() {
    if (busy) ReleaseBusy();
  }

  std::mutex mu;
  std::vector<std::function<void(Screen&)>> changes;
  bool wakePending = false;
  bool shutDown = false;
  bool busy = false;
};

QtPresenter::QtPresenter()
    : screen_(std::make_unique<Screen>()), inbox_(std::make_shared<Inbox>()) {
  waker_ = std::make_unique<GuiWaker>(
      [inbox = inbox_, screen = screen_.get()] { Drain(*inbox, *screen); });
  screen_->drainInbox = [inbox = inbox_, screen = screen_.get()] { Drain(*inbox, *screen); };
  screen_->inboxPending = [inbox = inbox_] {
    std::lock_guard<std::mutex> lock(inbox->mu);
    return !inbox->changes.empty();
  };
  scrollBarExtent_ = ListScrollBarExtent();
  // Most windows use the default font; its metrics are known before any
  // runtime thread asks.
  Metrics(FontSpec{});
}

QtPresenter::~QtPresenter() {
  if (OnGuiThread()) {
    Shutdown();
    waker_.reset();
    screen_.reset();
  } else {
    // The last reference went on a runtime thread; the widgets must still
    // die on their own thread.
    {
      std::lock_guard<std::mutex> lock(inbox_->mu);
      inbox_->shutDown = true;
      inbox_->changes.clear();
      if (inbox_->busy) {
        inbox_->busy = false;
        ReleaseBusy();
      }
    }
    // Wake-ups already posted run first; the waker goes before the screen.
    waker_.release()->deleteLater();
    screen_.release()->deleteLater();
  }
}

std::shared_ptr<QtPresenter> QtPresenter::Install() {
  // One for the process: a window's mnemonics before the frame's menu bar.
  static ChildMnemonics* mnemonics = [] {
    auto* filter = new ChildMnemonics(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
    return filter;
  }();
  (void)mnemonics;
  auto presenter = std::make_shared<QtPresenter>();
  SetPresenter(presenter);
  return presenter;
}

ScreenMetrics QtPresenter::Metrics(const FontSpec& wanted) const {
  const auto key = std::make_tuple(wanted.name, wanted.size, wanted.weight);
  std::lock_guard<std::mutex> lock(metricsMu_);
  auto it = metrics_.find(key);
  if (it != metrics_.end()) return it->second;
  // Fonts and their metrics are plain values that Qt allows on any thread;
  // the mutex keeps the font database to one of ours at a time.
  const QFont font = WindowFont(wanted.name, wanted.size, wanted.weight);
  ScreenMetrics m;
  m.font = DialogMetrics(font);
  m.listRowHeight = ListRowHeight(font);
  m.listHeaderHeight = ListHeaderHeight(font);
  m.scrollBarExtent = scrollBarExtent_;
  metrics_.emplace(key, m);
  return m;
}

bool QtPresenter::Queue(std::function<void(Screen&)> change) {
  {
    std::lock_guard<std::mutex> lock(inbox_->mu);
    if (inbox_->shutDown) return false;
    inbox_->changes.push_back(std::move(change));
    if (!inbox_->busy) {
      inbox_->busy = true;
      HoldBusy();
    }
    if (inbox_->wakePending) return true;
    inbox_->wakePending = true;
  }
  // One wake-up serves every change queued until it runs.  Should the
  // waker be gone by then, Qt drops the call.
  QMetaObject::invokeMethod(waker_.get(), "Wake", Qt::QueuedConnection);
  return true;
}

void QtPresenter::Drain(Inbox& inbox, Screen& screen) {
  std::vector<std::function<void(Screen&)>> changes;
  {
    std::lock_guard<std::mutex> lock(inbox.mu);
    changes.swap(inbox.changes);
    inbox.wakePending = false;
  }
  for (auto& change : changes) change(screen);
  std::lock_guard<std::mutex> lock(inbox.mu);
  if (inbox.busy && inbox.changes.empty()) {
    inbox.busy = false;
    ReleaseBusy();
  }
}

void QtPresenter::ProcessPending() {
  if (screen_) Drain(*inbox_, *screen_);
}

void QtPresenter::WindowOpened(std::shared_ptr<const WindowState> state) {
  Queue([state = std::move(state)](Screen& s) { s.Open(state); });
}

void QtPresenter::WindowChanged(const WindowUpdate& update) {
  Queue([update](Screen& s) { s.Change(update); });
}

void QtPresenter::WindowClosed(int window) {
  Queue([window](Screen& s) { s.Close(window); });
}

void QtPresenter::ShowMessage(const MessageRequest& request, std::shared_ptr<ModalReply> reply) {
  if (!Queue([request, reply](Screen& s) { s.Message(request, reply); })) {
    const int shown = ShownButtons(request.buttons);
    reply->Answer((request.defaultButton & shown) ? request.defaultButton : (shown & -shown));
  }
}

void QtPresenter::ShowPopup(const PopupRequest& request, std::shared_ptr<ModalReply> reply) {
  if (!Queue([request, reply](Screen& s) { s.Popup(request, reply); })) reply->Answer(0);
}

// Print and file dialogs open over the asking window (print_dialogs.cpp).
void QtPresenter::ShowPrint(const PrintRequest& request, std::shared_ptr<ModalReply> reply) {
  if (!Queue([request, reply](Screen& s) { ShowPrintDialog(request, reply, s.Over(request.window)); })) {
    reply->Answer(print::PrintFailed);
  }
}

void QtPresenter::ShowFileDialog(const FileDialogRequest& request, std::shared_ptr<ModalReply> reply) {
  if (!Queue([request, reply](Screen& s) { ShowSaveFileDialog(request, reply, s.Over(request.window)); })) {
    reply->Answer(0);
  }
}

void QtPresenter::Beep(int, int) {
  Queue([](Screen&) { QApplication::beep(); });
}

void QtPresenter::Shutdown() {
  {
    std::lock_guard<std::mutex> lock(inbox_->mu);
    inbox_->shutDown = true;
  }
  // Requests queued before the shutdown still get their answers.
  ProcessPending();
  if (screen_) screen_->CloseAll();
}

void QtPresenter::SetInputSink(std::function<void(const RawInput&)> sink) {
  screen_->sink = std::move(sink);
}

QtWindow* QtPresenter::Window(int window) const { return screen_->Find(window); }

QtFrameWindow* QtPresenter::Frame() const { return screen_->FrameWidget(); }

std::vector<int> QtPresenter::Windows() const { return screen_->Order(); }

QMessageBox* QtPresenter::PendingMessage() const { return screen_->OldestBox(); }

QMenu* QtPresenter::PendingPopup() const { return screen_->CurrentPopup(); }

bool QtPresenter::SaveScreenshot(int window, const QString& path) const {
  QtWindow* w = Window(window);
  return w != nullptr && SaveScreenshot(w->Outer(), path);
}

std::vector<QString> QtPresenter::SaveScreenshots(const QString& folder) const {
  std::vector<QString> written;
  QDir().mkpath(folder);
  for (int id : Windows()) {
    const QString path = QDir(folder).filePath(QString("window-%1.png").arg(id));
    if (SaveScreenshot(id, path)) written.push_back(path);
  }
  if (QMessageBox* box = PendingMessage()) {
    const QString path = QDir(folder).filePath("message.png");
    if (SaveScreenshot(box, path)) written.push_back(path);
  }
  return written;
}

bool QtPresenter::SaveScreenshot(QWidget* widget, const QString& path) {
  if (widget == nullptr) return false;
  const QPixmap inside = widget->grab();
  if (inside.isNull()) return false;
  if (!widget->isWindow()) return inside.save(path, "PNG");
  // A window's caption belongs to the window manager and is not in the
  // grab; a plain caption bar is drawn above it, so the picture shows it.
  const QFontMetrics fm(widget->font());
  const int bar = fm.height() + 8;
  QPixmap picture(inside.width() + 2, inside.height() + bar + 2);
  picture.fill(widget->palette().color(QPalette::Dark));
  QPainter p(&picture);
  p.fillRect(QRect(1, 1, inside.width(), bar), widget->palette().color(QPalette::Highlight));
  p.setPen(widget->palette().color(QPalette::HighlightedText));
  p.setFont(widget->font());
  p.drawText(QRect(8, 1, inside.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft,
             widget->windowTitle());
  p.drawPixmap(1, bar + 1, inside);
  p.end();
  return picture.save(path, "PNG");
}

}  // namespace rt

#include "qt_presenter.moc"
