// POSIX: the module path from /proc.
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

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

}  // namespace vyr::patcher
