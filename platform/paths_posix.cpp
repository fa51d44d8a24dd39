// POSIX: the module path from /proc and file times.
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/utf.h"

namespace vyr::patcher {

std::u16string ModulePath() {
  std::vector<char> buffer(260);
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::u16string();
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return ToUtf16(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::uint64_t LastWriteTime(const std::u16string& path) {
  FileStatus status;
  FileError error;
  if (!ReadStatus(path, status, error) || status.kind == EntryKind::Missing) return 0;
  return status.writeTime;
}

}  // namespace vyr::patcher
