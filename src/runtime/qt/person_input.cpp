#include "runtime/qt/person_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

// QtGui's entry points for synthesised input (exported for Qt's test
// library): they deliver through QGuiApplication as a platform event would.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int key, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace rt::input {
namespace {

// Event times, in milliseconds: they only need to move forward, and two
// clicks count as a double click only when meant to.
int& Clock() {
  static int clock = 1000;
  return clock;
}
int Now() { return ++Clock(); }

void Mouse(QWindow* window, QEvent::Type type, Qt::MouseButton button, QPoint pos, Qt::MouseButtons& held) {
  held.setFlag(button, type == QEvent::MouseButtonPress);
  Clock() += 1;
  qt_handleMouseEvent(window, pos, window->mapToGlobal(QPointF(pos)), held, button, type, Qt::NoModifier,
                      Clock());
}

// The text a key types, where none was given: its character, upper case
// with Shift.
QString TextOf(Qt::Key key, Qt::KeyboardModifiers mods, const QString& text) {
  if (!text.isNull() || (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return text;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    const char c = static_cast<char>((mods & Qt::ShiftModifier) ? key : key - Qt::Key_A + 'a');
    return QString(QChar(c));
  }
  if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return QString(QChar(static_cast<char>(key)));
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QStringLiteral("\b");
    case Qt::Key_Escape: return QString(QChar(0x1b));
    default: return QString();
  }
}

}  // namespace

Qt::Key KeyOf(QChar ch) {
  const char16_t c = ch.unicode();
  if (c >= 'a' && c <= 'z') return static_cast<Qt::Key>(Qt::Key_A + (c - 'a'));
  if (c >= 'A' && c <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (c - 'A'));
  if (c >= 0x20 && c < 0x7f) return static_cast<Qt::Key>(c);
  return Qt::Key_unknown;
}

void Click(QWindow* window, Qt::MouseButton button, QPoint pos) {
  Qt::MouseButtons held;
  Mouse(window, QEvent::MouseButtonPress, button, pos, held);
  Mouse(window, QEvent::MouseButtonRelease, button, pos, held);
  // The next click is a click of its own, never the second of a double one.
  Clock() += QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
}

void DoubleClick(QWindow* window, Qt::MouseButton button, QPoint pos) {
  Qt::MouseButtons held;
  Mouse(window, QEvent::MouseButtonPress, button, pos, held);
  Mouse(window, QEvent::MouseButtonRelease, button, pos, held);
  Mouse(window, QEvent::MouseButtonPress, button, pos, held);
  Mouse(window, QEvent::MouseButtonRelease, button, pos, held);
  Clock() += QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
}

void KeyClick(QWindow* window, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text) {
  const QString typed = TextOf(key, mods, text);
  qt_handleKeyEvent(window, QEvent::KeyPress, key, mods, typed, false, 1);
  qt_handleKeyEvent(window, QEvent::KeyRelease, key, mods, typed, false, 1);
}

void KeyClick(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers mods, const QString& text) {
  const QString typed = TextOf(key, mods, text);
  // A shortcut (a menu's letter, a window's mnemonic) takes the key first.
  if (ShortcutTakes(widget, key, mods, typed, false)) return;
  QKeyEvent press(QEvent::KeyPress, key, mods, typed);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, typed);
  QApplication::sendEvent(widget, &release);
}

bool ShortcutTakes(QObject* receiver, int key, Qt::KeyboardModifiers mods, const QString& text, bool autoRepeat) {
  return qt_sendShortcutOverrideEvent(receiver, static_cast<ulong>(Now()), key, mods, text, autoRepeat, 1);
}

void TypeText(QWidget* widget, const QString& text) {
  for (QChar ch : text) {
    if (widget == nullptr) return;
    KeyClick(widget, KeyOf(ch), ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(ch));
  }
}

}  // namespace rt::input
