// One update at a time per install folder, across processes: the window holds the lock
// for as long as it runs, and the command-line updater for its run. The lock is the file
// data/patcher.lock itself, so every spelling of the folder (another drive letter or
// mount, a "\\?\" prefix, a short name, a link) meets the same lock. Windows: the file
// open and shared with nobody. POSIX: an advisory lock on it.
#pragma once

#include <string>

#include "platform/owned_handle.h"

namespace vyr::patcher {

class FolderLock {
 public:
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  enum class Result { Taken, HeldElsewhere, Failed };
  // Takes the lock of launcherDir for as long as this object lives (or until Release).
  // A lock held elsewhere is waited for up to waitMs (a launcher started by a self-update
  // waits for the old one to close). error: the failed step when the result is Failed.
  Result Take(const std::u16string& launcherDir, int waitMs, std::string& error);
  // Lets the lock go now (a process about to end without running destructors). The file
  // stays for the next run.
  void Release() { file_.Reset(); }

 private:
  NativeFile file_;
};

}  // namespace vyr::patcher
