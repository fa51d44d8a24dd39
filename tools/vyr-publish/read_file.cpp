#include "tools/vyr-publish/commands.h"
#include "platform/file_ops.h"

namespace vyr::publish {

bool ReadWholeFile(const std::filesystem::path& path, std::uintmax_t max_bytes, std::string& out,
                   std::string& error) {
  const std::u16string native = path.u16string();
  patcher::FileStatus status;
  patcher::FileError failure;
  if (!patcher::ReadStatus(native, status, failure)) {
    error = ShowPath(path) + ": cannot read (" + failure.Text() + ")";
    return false;
  }
  if (status.kind != patcher::EntryKind::File) {
    error = ShowPath(path) + (status.kind == patcher::EntryKind::Missing ? ": no such file" : ": not a file");
    return false;
  }
  if (status.size > max_bytes) {
    error = ShowPath(path) + ": larger than " + std::to_string(max_bytes) + " bytes";
    return false;
  }
  if (!patcher::ReadWholeFile(native, out, failure)) {
    error = ShowPath(path) + ": cannot read (" + failure.Text() + ")";
    return false;
  }
  // Another size than a moment ago means the file changed while being read.
  if (out.size() != status.size) {
    error = ShowPath(path) + ": the file changed while being read";
    return false;
  }
  return true;
}

std::string ShowPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace vyr::publish
