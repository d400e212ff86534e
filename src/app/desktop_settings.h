// The desktop's settings call, as the start-up uses it: the drag-full-windows
// setting (whether a window's contents are drawn while it is dragged).
#pragma once

#include <cstdint>

namespace app {

inline constexpr uint32_t SPI_SETDRAGFULLWINDOWS = 0x0025;
inline constexpr uint32_t SPI_GETDRAGFULLWINDOWS = 0x0026;
inline constexpr uint32_t SPIF_UPDATEINIFILE = 0x0001;
inline constexpr uint32_t SPIF_SENDCHANGE = 0x0002;

class DesktopSettings {
 public:
  virtual ~DesktopSettings() = default;
  // SystemParametersInfoA(action, param, pvParam, flags): false when the
  // desktop has no such setting (then *pvParam is left alone).
  virtual bool SystemParametersInfo(uint32_t action, uint32_t param, int32_t* pvParam,
                                    uint32_t flags) = 0;
};

// The Linux desktops we run on keep no such setting: every call answers
// false, so the start-up leaves it alone.
class NoDesktopSettings : public DesktopSettings {
 public:
  bool SystemParametersInfo(uint32_t, uint32_t, int32_t*, uint32_t) override { return false; }
};

}  // namespace app
