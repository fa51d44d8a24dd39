#include "app/instance.h"

#include <windows.h>

#include "app/window_names.h"

namespace vyr::patcher {

bool BringRunningLauncherToFront() {
  HWND other = FindWindowW(kWindowClassName, nullptr);
  if (!other) return false;
  if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
  SetForegroundWindow(other);
  return true;
}

}  // namespace vyr::patcher
