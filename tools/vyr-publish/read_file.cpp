#include "tools/vyr-publish/commands.h"
#include "platform/file_ops.h"

namespace vyr::publish {

bool ReadWholeFile(const std::filesystem::path& path, std::uintmax_t max_bytes, std::string& out,
                   std::string& error) {
  const std::u16string native = path.u16string();
  // The size comes from the open file and caps the reading: a file that grows meanwhile
  // is refused rather than read without end.
  patcher::FileError failure;
  if (patcher::ReadRegularFile(native, max_bytes, out, failure)) return true;
  // What the path holds, for the message only.
  patcher::FileStatus status;
  patcher::FileError ignored;
  const bool known = patcher::ReadStatus(native, status, ignored);
  if (known && status.kind == patcher::EntryKind::Missing) {
    error = ShowPath(path) + ": no such file";
  } else if (known && status.kind != patcher::EntryKind::File) {
    error = ShowPath(path) + ": not a file";
  } else if (known && status.size > max_bytes) {
    error = ShowPath(path) + ": larger than " + std::to_string(max_bytes) + " bytes";
  } else {
    error = ShowPath(path) + ": cannot read (" + failure.Text() + ")";
  }
  return false;
}

std::string ShowPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace vyr::publish
