/*
 * Implements the boot clock and the partial-file writer with POSIX calls, where a descriptor of -1
 * means closed.
 */
#include "updater/engine_platform.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "updater/local_files.h"

namespace vyr::patcher {

std::uint64_t MillisecondsSinceBoot() {
  // This clock also counts time spent suspended. 5 s and 250,000,000 ns give 5250.
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

PartFile::~PartFile() { Close(); }

bool PartFile::Open(const std::u16string& path, bool append) {
  // Reopening would otherwise leak the earlier descriptor.
  Close();
  std::string name = ToUtf8(path);
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  fd = open(name.c_str(), flags, 0644);
  return fd >= 0;
}

bool PartFile::Write(const void* data, std::size_t length) {
  if (fd < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    // A signal can interrupt the call before any byte is written; that is retried. A short write
    // just moves on to the remaining bytes.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

void PartFile::Close() {
  if (fd >= 0) close(fd);
  // Reset so that the destructor, after an explicit Close, does not close a number since given to
  // another file.
  fd = -1;
}

}  // namespace vyr::patcher
