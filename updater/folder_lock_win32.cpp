#include <windows.h>

#include "updater/folder_lock.h"
#include "updater/instance_key.h"

namespace vyr::patcher {

FolderLock::~FolderLock() { Release(); }

void FolderLock::Release() {
  if (mutex_ == nullptr) return;
  // Ownership belongs to the thread that took it; from another thread this fails and the
  // mutex is let go (abandoned) when that thread ends.
  ReleaseMutex(static_cast<HANDLE>(mutex_));
  CloseHandle(static_cast<HANDLE>(mutex_));
  mutex_ = nullptr;
}

FolderLock::Result FolderLock::Take(const std::u16string& launcherDir, int waitMs, std::string& error) {
  const std::u16string name = InstanceMutexName(launcherDir);
  // Owned from the start when it is new; an existing one is owned only once waited for.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, reinterpret_cast<const wchar_t*>(name.c_str()));
  if (mutex == nullptr) {
    error = "CreateMutexW failed (" + std::to_string(GetLastError()) + ")";
    return Result::Failed;
  }
  // The name exists: a window runs (it holds its mutex for as long as it runs), waits to
  // follow a self-update, or another vyr-update has the folder.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    const DWORD waited = waitMs > 0 ? WaitForSingleObject(mutex, static_cast<DWORD>(waitMs)) : WAIT_TIMEOUT;
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      CloseHandle(mutex);
      return Result::HeldElsewhere;
    }
  }
  mutex_ = mutex;
  return Result::Taken;
}

}  // namespace vyr::patcher
