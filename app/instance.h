// One launcher per install folder: a named mutex derived from the folder's path, and
// the way a second start hands over to the first.
#pragma once

#include <string>

#include "app/win_handles.h"

namespace vyr::patcher {

// 16 lower-case hex digits: the first 8 bytes of the SHA-256 of the folder path's
// UTF-16LE code units, with A-Z lower-cased (and nothing else, so no locale decides).
std::string InstanceKey(const std::u16string& launcherDir);

// "Local\VyrPatcher-" + the instance key.
std::u16string InstanceMutexName(const std::u16string& launcherDir);

// The mutex held for the life of the process.
class InstanceMutex {
 public:
  // True when this process may run: it owns the mutex, or the mutex could not be made at
  // all (then there is no single-instance protection). After a self-update (updated) the
  // old launcher may still be closing: wait up to 10 s for it to let go.
  bool Acquire(const std::u16string& name, bool updated);
  void Release();

 private:
  UniqueHandle handle_;
};

// Restores (if minimized) and raises the window of the launcher already running.
void BringRunningLauncherToFront();

}  // namespace vyr::patcher
