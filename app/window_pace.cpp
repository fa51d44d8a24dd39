#include "app/window_pace.h"

#include <dwmapi.h>

namespace vyr::patcher {
namespace {

constexpr DWORD kCloakedAttribute = 14;  // DWMWA_CLOAKED

// A window above ours that hides what lies beneath it.
bool Covers(HWND other) {
  if (!IsWindowVisible(other) || IsIconic(other)) return false;
  const LONG_PTR extended = GetWindowLongPtrW(other, GWL_EXSTYLE);
  // Layered and click-through windows may be see-through: they never count.
  if (extended & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) return false;
  DWORD cloaked = 0;
  if (SUCCEEDED(DwmGetWindowAttribute(other, kCloakedAttribute, &cloaked, sizeof cloaked)) && cloaked) return false;
  return true;
}

}  // namespace

double DisplayRefreshRate() {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency >= 30 &&
      mode.dmDisplayFrequency <= 500) {
    return static_cast<double>(mode.dmDisplayFrequency);
  }
  return 60.0;
}

bool WindowHidden(HWND window) {
  if (IsIconic(window) || !IsWindowVisible(window)) return true;
  RECT client{};
  if (!GetClientRect(window, &client)) return false;
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  OffsetRect(&client, origin.x, origin.y);
  // What remains of the client area once every covering window above is taken away.
  HRGN left = CreateRectRgnIndirect(&client);
  if (!left) return false;
  bool covered = false;
  for (HWND above = GetWindow(window, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
    RECT rect{};
    if (!Covers(above) || !GetWindowRect(above, &rect)) continue;
    HRGN piece = CreateRectRgnIndirect(&rect);
    if (!piece) break;
    const int kind = CombineRgn(left, left, piece, RGN_DIFF);
    DeleteObject(piece);
    if (kind == NULLREGION) {
      covered = true;
      break;
    }
    if (kind == ERROR) break;
  }
  DeleteObject(left);
  return covered;
}

}  // namespace vyr::patcher
