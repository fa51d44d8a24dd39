#include <windows.h>

#include "updater/folder_lock.h"
#include "updater/instance_key.h"

namespace vyr::patcher {

FolderLock::~FolderLock() {
  if (mutex_ == nullptr) return;
  // Ownership belongs to the thread that took it; from another thread this fails and the
  // mutex is let go (abandoned) when that thread ends.
  ReleaseMutex(static_cast<HANDLE>(mutex_));
  CloseHandle(static_cast<HANDLE>(mutex_));
}

FolderLock::Result FolderLock::Take(const std::u16string& launcherDir, std::string& error) {
  const std::u16string name = InstanceMutexName(launcherDir);
  // Owned from the start: a window started after a self-update waits for the mutex to be
  // let go, and an unowned one would be let go already.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, reinterpret_cast<const wchar_t*>(name.c_str()));
  if (mutex == nullptr) {
    error = "CreateMutexW failed (" + std::to_string(GetLastError()) + ")";
    return Result::Failed;
  }
  // The name exists: a window runs (it holds its mutex for as long as it runs), waits to
  // follow a self-update, or another vyr-update has the folder. Ownership was not given.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return Result::HeldElsewhere;
  }
  mutex_ = mutex;
  return Result::Taken;
}

}  // namespace vyr::patcher
