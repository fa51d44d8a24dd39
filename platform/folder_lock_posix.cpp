/*
 * Opens the lock file, checks that it is a plain file with a single name, and puts a flock on the
 * descriptor. An odd entry is unlinked and the opening repeated, while a lock held elsewhere is
 * polled every 50 ms until the deadline. The descriptor moves into file_ only on success; every
 * other way out closes it.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/file_ops.h"
#include "platform/install_layout.h"
#include "platform/paths.h"
#include "platform/utf.h"
#include "platform/folder_lock.h"
#include "platform/handles_posix.h"

namespace vyr::patcher {

FolderLock::Result FolderLock::Take(const std::u16string& launcherDir, int waitMs, std::string& error) {
  const std::u16string lockPath = LockFilePath(launcherDir);
  FileError ignored;
  // A folder that could not be made shows up as the failed open below.
  MakeFolders(ParentPath(lockPath), ignored);
  const std::string path = ToUtf8(lockPath);
  const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // Only removed entries use up tries; waiting for the lock is bounded by giveUpAt alone.
  for (int tries = 0; tries < 3;) {
    // Nothing is ever written to the lock file, but a link there is still not followed.
    Descriptor fd(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd) {
      // O_NOFOLLOW refuses a link with ELOOP; opening a socket gives ENXIO.
      if (errno == ELOOP || errno == ENXIO) {
        unlink(path.c_str());
        ++tries;
        continue;
      }
      error = "open failed (" + std::to_string(errno) + ")";
      return Result::Failed;
    }
    // A hard link would lock (and keep linked) a file outside the install: it goes too.
    struct stat st;
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
      fd.Reset();
      unlink(path.c_str());
      ++tries;
      continue;
    }
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
      // Saved first, since closing the descriptor may change errno.
      const int code = errno;
      fd.Reset();
      if (code != EWOULDBLOCK) {
        error = "flock failed (" + std::to_string(code) + ")";
        return Result::Failed;
      }
      // Checked after an attempt, so a waitMs of 0 still tries once.
      if (std::chrono::steady_clock::now() >= giveUpAt) return Result::HeldElsewhere;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // Handed over unclosed: closing the descriptor would drop the lock.
    file_.Reset(fd.Release());
    return Result::Taken;
  }
  error = "open failed (" + std::to_string(ELOOP) + ")";
  return Result::Failed;
}

}  // namespace vyr::patcher
