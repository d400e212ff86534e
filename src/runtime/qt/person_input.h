// Input as a person gives it, made by the program itself: mouse clicks and
// keys that take the toolkit's whole way in (the platform's event queue,
// double-click detection, shortcuts, popups closing), for the desktop script
// runner.  Made without Qt's test library, so the installed program needs
// none: through the entry points QtGui exports for exactly this (the ones
// Qt's own test library calls).
//
// GUI thread only.
#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

class QObject;
class QWidget;
class QWindow;

namespace rt::input {

// A press and release of button at pos (in window's pixels).
void Click(QWindow* window, Qt::MouseButton button, QPoint pos);
// Two clicks in quick succession, the second a double click.
void DoubleClick(QWindow* window, Qt::MouseButton button, QPoint pos);

// A key pressed and released on the window that has it (its focus widget
// takes it), shortcuts first, as the keyboard gives it.
void KeyClick(QWindow* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier,
              const QString& text = QString());
// The same straight to widget, as though it had the keyboard focus.
void KeyClick(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier,
              const QString& text = QString());
// Offers a key to the shortcuts as the keyboard would before it becomes a
// key press: receiver (or a widget above it) may claim it as a key of its
// own; else a shortcut in reach takes it and acts.  True when one did, and
// the key press is then not to be sent.
bool ShortcutTakes(QObject* receiver, int key, Qt::KeyboardModifiers mods, const QString& text, bool autoRepeat);
// The key a character is typed with (Key_unknown beyond ASCII).
Qt::Key KeyOf(QChar ch);
// Each character of text typed on widget.
void TypeText(QWidget* widget, const QString& text);

}  // namespace rt::input
