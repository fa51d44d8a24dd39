#include "app/instance.h"

#include <windows.h>

#include <cstdint>

#include "app/window_names.h"
#include "patch/crypto.h"
#include "patch/hex.h"

namespace vyr::patcher {

std::string InstanceKey(const std::u16string& launcherDir) {
  std::string bytes;
  bytes.reserve(launcherDir.size() * 2);
  for (char16_t unit : launcherDir) {
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  patch::Sha256Digest digest{};
  if (!patch::Sha256(bytes.data(), bytes.size(), digest)) return std::string(16, '0');
  return patch::ToHex(digest.data(), 8);
}

std::u16string InstanceMutexName(const std::u16string& launcherDir) {
  const std::string key = InstanceKey(launcherDir);
  return u"Local\\VyrPatcher-" + std::u16string(key.begin(), key.end());
}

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
