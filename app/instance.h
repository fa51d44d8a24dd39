// One launcher per install folder: the named mutex of the folder's instance key
// (updater/instance_key.h, shared with vyr-update), and the way a second start hands
// over to the first.
#pragma once

#include <string>

#include "app/win_handles.h"
#include "updater/instance_key.h"

namespace vyr::patcher {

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
