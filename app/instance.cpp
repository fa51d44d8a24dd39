#include "app/instance.h"

#include <windows.h>

#include "app/window_names.h"

namespace vyr::patcher {

bool InstanceMutex::Acquire(const std::u16string& name, bool updated) {
  handle_.Reset(CreateMutexW(nullptr, TRUE, reinterpret_cast<const wchar_t*>(name.c_str())));
  if (!handle_) return true;  // no mutex: run without the single-instance rule
  if (GetLastError() != ERROR_ALREADY_EXISTS) return true;
  if (updated) {
    const DWORD waited = WaitForSingleObject(handle_.Get(), 10000);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return true;
  }
  handle_.Reset();
  return false;
}

void InstanceMutex::Release() {
  if (handle_) ReleaseMutex(handle_.Get());
  handle_.Reset();
}

void BringRunningLauncherToFront() {
  HWND other = FindWindowW(kWindowClassName, nullptr);
  if (!other) return;
  if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
  SetForegroundWindow(other);
}

}  // namespace vyr::patcher
