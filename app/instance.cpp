#include "app/instance.h"

#include <windows.h>

#include "app/window_names.h"

namespace vyr::patcher {

void BringRunningLauncherToFront() {
  HWND other = FindWindowW(kWindowClassName, nullptr);
  if (!other) return;
  if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
  SetForegroundWindow(other);
}

}  // namespace vyr::patcher
