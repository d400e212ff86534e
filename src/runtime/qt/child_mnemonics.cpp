#include "runtime/qt/child_mnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTabBar>

#include <functional>
#include <vector>

namespace rt {
namespace {

// The letter after the single '&' of a text ("&&" is a plain '&').
QChar MnemonicOf(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text.at(i) != u'&') continue;
    if (text.at(i + 1) == u'&') {
      ++i;
      continue;
    }
    return text.at(i + 1).toUpper();
  }
  return QChar();
}

bool Usable(const QWidget* w) { return w->isVisible() && w->isEnabled(); }

// A control that answers to a letter: what gets the focus, and what its
// mnemonic does when it is the only one with that letter.
struct Target {
  QWidget* focus = nullptr;
  std::function<void()> act;
};

std::vector<Target> TargetsOf(QWidget* window, QChar letter) {
  std::vector<Target> found;
  // Shown, enabled and the window's own: not a control of a dialog it owns.
  auto Usable = [window](const QWidget* w) {
    return rt::Usable(w) && w->window() == window->window();
  };
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (Usable(b) && MnemonicOf(b->text()) == letter) found.push_back({b, [b] { b->click(); }});
  }
  for (QLabel* label : window->findChildren<QLabel*>()) {
    QWidget* buddy = label->buddy();
    if (!buddy || !Usable(label) || !Usable(buddy) || MnemonicOf(label->text()) != letter) continue;
    found.push_back({buddy, [buddy] { buddy->setFocus(Qt::ShortcutFocusReason); }});
  }
  for (QTabBar* tabs : window->findChildren<QTabBar*>()) {
    if (!Usable(tabs)) continue;
    for (int i = 0; i < tabs->count(); ++i) {
      if (!tabs->isTabEnabled(i) || MnemonicOf(tabs->tabText(i)) != letter) continue;
      found.push_back({tabs, [tabs, i] { tabs->setCurrentIndex(i); }});
    }
  }
  return found;
}

// One control with the letter acts; several take the focus in turn, each
// press of the key moving it on, as on every desktop, so that none of them
// acts by surprise.
void Activate(const std::vector<Target>& targets) {
  if (targets.size() == 1) return targets.front().act();
  size_t next = 0;
  QWidget* focus = QApplication::focusWidget();
  for (size_t i = 0; i < targets.size(); ++i) {
    if (targets[i].focus == focus) next = (i + 1) % targets.size();
  }
  targets[next].focus->setFocus(Qt::ShortcutFocusReason);
}

// The sub-window a widget is in, or null.
// A dialog of the window (its message box) is a window of its own: its
// letters are its own, not the window's under it.
QMdiSubWindow* SubWindowOf(QObject* target) {
  for (QWidget* w = qobject_cast<QWidget*>(target); w != nullptr; w = w->parentWidget()) {
    if (auto* child = qobject_cast<QMdiSubWindow*>(w)) return child;
    if (w->isWindow()) return nullptr;
  }
  return nullptr;
}

QChar LetterOf(const QKeyEvent* key) {
  if (key->modifiers() != Qt::AltModifier) return QChar();
  const int k = key->key();
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return QChar(k);
  return QChar();
}

}  // namespace

bool ChildMnemonics::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const QChar letter = LetterOf(key);
  // The key goes to the focus widget first; it is in the active sub-window
  // when a window of the frame has the focus.
  QMdiSubWindow* child = letter.isNull() ? nullptr : SubWindowOf(watched);
  if (child == nullptr) return QObject::eventFilter(watched, event);
  if (type == QEvent::ShortcutOverride) {
    // Taking the override keeps the menu bar's shortcut from firing; the
    // key then comes as a KeyPress, where the control acts.
    if (TargetsOf(child, letter).empty()) return false;
    pendingKey_ = key->key();
    event->accept();
    return true;
  }
  // Alt+letter is a command, never text: one that no control and no menu
  // took does nothing, rather than type its letter into an entry or a
  // list's search.
  if (pendingKey_ != key->key()) return true;
  pendingKey_ = 0;
  Activate(TargetsOf(child, letter));
  return true;
}

}  // namespace rt
