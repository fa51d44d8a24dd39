// One update at a time per install folder, across processes: the window and the
// command-line updater take the same lock. Windows: the window's named instance mutex.
// POSIX: an advisory lock on "data/patcher.lock".
#pragma once

#include <string>

namespace vyr::patcher {

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  enum class Result { Taken, HeldElsewhere, Failed };
  // Takes the lock of launcherDir for as long as this object lives. error: the failed
  // step when the result is Failed. On Windows the lock belongs to the calling thread:
  // destroy it on that thread.
  Result Take(const std::u16string& launcherDir, std::string& error);

 private:
#ifdef _WIN32
  void* mutex_ = nullptr;  // HANDLE
#else
  int fd_ = -1;
#endif
};

}  // namespace vyr::patcher
