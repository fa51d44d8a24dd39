// Windows: the primary display's modes from EnumDisplaySettingsW.
#include <windows.h>

#include "game/display_system.h"

namespace vyr::patcher {

DisplayMode DesktopSize() {
  DEVMODEW mode = {};
  mode.dmSize = sizeof mode;
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
    return {static_cast<std::int32_t>(mode.dmPelsWidth), static_cast<std::int32_t>(mode.dmPelsHeight)};
  }
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

namespace display_system {

std::vector<DisplayMode> ReportedModes() {
  std::vector<DisplayMode> modes;
  DEVMODEW mode = {};
  mode.dmSize = sizeof mode;
  for (DWORD number = 0; EnumDisplaySettingsW(nullptr, number, &mode); ++number) {
    modes.push_back({static_cast<std::int32_t>(mode.dmPelsWidth), static_cast<std::int32_t>(mode.dmPelsHeight)});
    mode = {};
    mode.dmSize = sizeof mode;
  }
  return modes;
}

}  // namespace display_system
}  // namespace vyr::patcher
