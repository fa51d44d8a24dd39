#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/utf.h"
#include "updater/folder_lock.h"
#include "updater/local_files.h"

namespace vyr::patcher {

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);  // releases the lock; the file stays for the next run
}

FolderLock::Result FolderLock::Take(const std::u16string& launcherDir, std::string& error) {
  const std::u16string folder = DataDirectory(launcherDir);
  FileError ignored;
  MakeFolders(folder, ignored);
  const std::string path = ToUtf8(JoinPath(folder, u"patcher.lock"));
  for (int tries = 0; tries < 3; ++tries) {
    // Nothing is ever written to the lock file, but a link there is still not followed.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == ELOOP || errno == ENXIO) {
        unlink(path.c_str());
        continue;
      }
      error = "open failed (" + std::to_string(errno) + ")";
      return Result::Failed;
    }
    // A hard link would lock (and keep linked) a file outside the install: it goes too.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
      close(fd);
      unlink(path.c_str());
      continue;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      close(fd);
      if (code == EWOULDBLOCK) return Result::HeldElsewhere;
      error = "flock failed (" + std::to_string(code) + ")";
      return Result::Failed;
    }
    fd_ = fd;
    return Result::Taken;
  }
  error = "open failed (" + std::to_string(ELOOP) + ")";
  return Result::Failed;
}

}  // namespace vyr::patcher
