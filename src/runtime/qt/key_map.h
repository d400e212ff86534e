// Desktop keys as the runtime numbers them.
//
// A key code is the key's number (letters and digits as their upper-case
// character, the others as below) plus 0x100 for Shift, 0x200 for Ctrl and
// 0x400 for Alt.  Keys the runtime has no number for map to 0 and are not
// reported.

#pragma once

#include <Qt>

namespace rt {

constexpr int kKeyShift = 0x100;
constexpr int kKeyCtrl = 0x200;
constexpr int kKeyAlt = 0x400;

// The runtime's number of a Qt key without modifiers; 0 for none.
int RuntimeKey(int qtKey);

// RuntimeKey plus the modifier bits; 0 when the key has no number.  Shift
// with a key that produces a character of its own (Shift+1 is '!') still
// carries the Shift bit: the runtime sees the key, not the character.
int RuntimeKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

// The Qt key and modifiers of a runtime key code, for scripted input.
int QtKeyOf(int runtimeKey);
Qt::KeyboardModifiers QtModifiersOf(int keyCode);

}  // namespace rt
