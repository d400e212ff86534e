/*
 * Translates keys between Qt and the runtime in both directions. Letters, digits and function keys
 * are computed by offset within their ranges; the other keys come from one table searched both
 * ways. RuntimeKeyCode sets the modifier bits above the low eight bits of the number, and QtKeyOf
 * and QtModifiersOf each take their part of such a code back out.
 */
#include "runtime/qt/key_map.h"

#include <iterator>

namespace rt {

namespace {

struct KeyPair {
  int qt;
  int runtime;
};

// Order matters where two Qt keys share a number, as QtKeyOf takes the first match: 0x0D gives
// Return, not Enter, and 0x09 gives Tab.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D},    {Qt::Key_Pause, 0x13},
    {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20},    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},      {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},       {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},      {Qt::Key_Insert, 0x2D},   {Qt::Key_Delete, 0x2E},
    {Qt::Key_Plus, 0x6B},      {Qt::Key_Minus, 0x6D},    {Qt::Key_Asterisk, 0x6A},
    {Qt::Key_Slash, 0x6F},
};

}  // namespace

int RuntimeKey(int qtKey) {
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  // F5 gives 0x70 + 4 = 0x74.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
  for (const KeyPair& k : kKeys) {
    if (k.qt == qtKey) return k.runtime;
  }
  return 0;
}

int RuntimeKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
  const int key = RuntimeKey(qtKey);
  // Leaving before the bits are added keeps a key without a number at 0 even with Shift held.
  if (key == 0) return 0;
  int code = key;
  // Qt reports Shift+Tab as Backtab, usually with Shift still held.
  if (modifiers & Qt::ShiftModifier || qtKey == Qt::Key_Backtab) code |= kKeyShift;
  if (modifiers & Qt::ControlModifier) code |= kKeyCtrl;
  if (modifiers & Qt::AltModifier) code |= kKeyAlt;
  return code;
}

int QtKeyOf(int runtimeKey) {
  const int key = runtimeKey & 0xFF;
  if (key >= 'A' && key <= 'Z') return Qt::Key_A + (key - 'A');
  if (key >= '0' && key <= '9') return Qt::Key_0 + (key - '0');
  // 0x87 is 0x70 + 23, the number of F24.
  if (key >= 0x70 && key <= 0x87) return Qt::Key_F1 + (key - 0x70);
  // Must come before the table, which would answer Tab: 0x109 is Backtab, 0x09 is Tab.
  if (key == 0x09 && (runtimeKey & kKeyShift)) return Qt::Key_Backtab;
  for (const KeyPair& k : kKeys) {
    if (k.runtime == key) return k.qt;
  }
  return 0;
}

Qt::KeyboardModifiers QtModifiersOf(int keyCode) {
  Qt::KeyboardModifiers m;
  if (keyCode & kKeyShift) m |= Qt::ShiftModifier;
  if (keyCode & kKeyCtrl) m |= Qt::ControlModifier;
  if (keyCode & kKeyAlt) m |= Qt::AltModifier;
  return m;
}

}  // namespace rt
