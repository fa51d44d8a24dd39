/*
 * The POSIX side of the file steps: creating a file only its owner can read, testing permission
 * bits and recognising a terminal.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/handles_posix.h"
#include "tools/vyr-publish/file_ops.h"

namespace vyr::publish {
namespace {

// Uses errno, so it must run after the failed call and before the unlink, which may overwrite it.
std::string SystemError(const std::filesystem::path& path, const char* step) {
  return path.string() + ": " + step + " failed (" + std::strerror(errno) + ")";
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // write may take only a part: if 4 of 10 bytes go out, the next round sends the other 6.
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

bool WriteOwnerOnlyFile(const std::filesystem::path& path, std::string_view data, std::string& error) {
  // O_EXCL makes an existing path fail, so an older key is not replaced and the unlink calls below
  // remove only a file created here.
  patcher::Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) {
    error = SystemError(path, "create");
    return false;
  }
  // The umask may only take bits away; make sure nothing was added either.
  // A half-written key is removed, so that keygen can be run again.
  if (::fchmod(fd.Get(), 0600) != 0 || !WriteAll(fd.Get(), data) || ::fsync(fd.Get()) != 0) {
    error = SystemError(path, "write");
    ::unlink(path.c_str());
    return false;
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (!fd.Close()) {
    error = SystemError(path, "close");
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

bool OthersMayRead(const std::filesystem::path& path) {
  struct stat info;
  // Mode 0640 leaves 040 under the mask and gives true; 0600 leaves 0. A failed stat also gives
  // false.
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0;
}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

}  // namespace vyr::publish
