// POSIX backend of InputFile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_time.h"
#include "platform/input_file.h"
#include "platform/read_at.h"
#include "platform/utf.h"

namespace vyr::patcher {
namespace {

bool Failed(FileError& error, const char* step, int code) {
  error.step = step;
  error.code = static_cast<std::uint32_t>(code);
  return false;
}

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.writeTime = WriteTicks(st);
  return stamp;
}

}  // namespace

bool InputFile::Open(const std::u16string& path, FileError& error) {
  file_.Reset();
  const std::string native = ToUtf8(path);
  // A lone surrogate would turn into U+FFFD and name another file.
  if (ToUtf16(native) != path) return Failed(error, "open", EILSEQ);
  // Not blocking at the opening: a FIFO planted at the name must not hold the reader.
  file_.Reset(open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file_) return Failed(error, "open", errno);
  struct stat st;
  int code = 0;
  if (fstat(file_.Get(), &st) != 0) code = errno;
  else if (S_ISDIR(st.st_mode)) code = EISDIR;
  else if (!S_ISREG(st.st_mode)) code = EINVAL;
  // O_NONBLOCK stays: it changes nothing for a regular file.
  if (code != 0) {
    file_.Reset();
    return Failed(error, "open", code);
  }
  opened_ = StampOf(st);
  return true;
}

bool InputFile::Read(void* buffer, std::size_t size, std::size_t& got, FileError& error) {
  got = 0;
  if (!file_) return Failed(error, "read", EBADF);
  for (;;) {
    ssize_t n = read(file_.Get(), buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return true;
    }
    if (errno != EINTR) return Failed(error, "read", errno);
  }
}

bool InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t& got, FileError& error) {
  return ReadAtOffset(file_.Get(), offset, buffer, size, got, error);
}

bool InputFile::Stamp(FileStamp& stamp, FileError& error) const {
  struct stat st;
  if (!file_ || fstat(file_.Get(), &st) != 0) return Failed(error, "fstat", !file_ ? EBADF : errno);
  stamp = StampOf(st);
  return true;
}

}  // namespace vyr::patcher
