// One entry of a PopupMenu: what it shows, what it does when chosen, and
// whether it gets a button on the toolbox.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

enum PopupMimic : uint8_t {
  MimicNone = 0,     // a plain item: posts EVENT, if any
  MimicControl = 1,  // acts as CONTROLID: shows its text, icon and state, presses it
};

enum PopupItemState : uint8_t {
  ItemUndecided = 0,  // mimic items follow their control; others are enabled
  ItemDisabled = 1,
  ItemEnabled = 2,
};

enum PopupCheck : uint8_t {
  CheckNone = 0,
  CheckMarked = 1,    // a check item showing its mark
  CheckUnmarked = 2,  // a check item without the mark
};

struct PopupItem {
  static constexpr std::size_t kMaxIcon = 255;
  static constexpr std::size_t kMaxName = 1024;
  static constexpr std::size_t kMaxText = 1024;

  int32_t CONTROLID = 0;  // receives EVENT, or is the control mimicked
  int32_t DEPTH = 0;      // 1 top level; deeper: the submenu of the item before
  int32_t EVENT = 0;      // 0 none
  uint8_t MIMICMODE = MimicNone;  // MimicControl: choosing it accepts CONTROLID
  uint8_t DISABLED = ItemUndecided;  // undecided (mimic items follow their control), disabled or enabled
  uint8_t CHECK = CheckNone;  // no check mark, or a check item with or without it
  bool ONTOOLBOX = false;  // the item has a button on the toolbox
  std::string ICON;       // icon file or resource name
  std::string NAME;       // unique within the menu
  std::string TEXT;       // "-" is a separator; a leading "!" on a mimic item
                          // gives way to the control's own text

  bool IsSeparator() const { return TEXT == "-"; }
};

}  // namespace kit
