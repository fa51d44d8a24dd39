#include <windows.h>

#include "updater/folder_lock.h"
#include "updater/instance_key.h"

namespace vyr::patcher {

FolderLock::~FolderLock() {
  if (mutex_ != nullptr) CloseHandle(static_cast<HANDLE>(mutex_));
}

FolderLock::Result FolderLock::Take(const std::u16string& launcherDir, std::string& error) {
  const std::u16string name = InstanceMutexName(launcherDir);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(name.c_str()));
  if (mutex == nullptr) {
    error = "CreateMutexW failed (" + std::to_string(GetLastError()) + ")";
    return Result::Failed;
  }
  // The window holds its mutex for as long as it runs; so does this process from now on.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return Result::HeldElsewhere;
  }
  mutex_ = mutex;
  return Result::Taken;
}

}  // namespace vyr::patcher
