// POSIX backend of VolumeOf: the device number.
#include <sys/stat.h>

#include <cerrno>

#include "platform/ascii.h"
#include "platform/utf.h"
#include "platform/volume.h"

namespace vyr::patcher {

bool VolumeOf(const std::u16string& path, std::u16string& volume, FileError& error) {
  struct stat st;
  if (stat(ToUtf8(path).c_str(), &st) != 0) {
    error.step = "stat";
    error.code = static_cast<std::uint32_t>(errno);
    return false;
  }
  volume = Decimal(static_cast<std::uint64_t>(st.st_dev));
  return true;
}

}  // namespace vyr::patcher
