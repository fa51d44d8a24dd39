#include "tools/vyr-publish/file_ops.h"

#include "patch/crypto.h"
#include "patch/hex.h"
#include "tools/vyr-publish/commands.h"
#include "updater/file_ops.h"

namespace vyr::publish {

bool WriteFileInOneStep(const std::filesystem::path& path, std::string_view data, bool replace,
                        std::string& error) {
  std::uint8_t tag[4] = {};
  if (!patch::RandomBytes(tag, sizeof tag)) {
    error = "random bytes for a temporary name failed";
    return false;
  }
  std::filesystem::path temporary = path;
  temporary += "." + patch::ToHex(tag, sizeof tag) + ".tmp";
  patcher::FileError failure;
  if (!patcher::WriteWholeFile(temporary.u16string(), data, true, failure)) {
    error = ShowPath(temporary) + ": " + failure.Text();
    patcher::RemoveFile(temporary.u16string(), failure);
    return false;
  }
  const unsigned flags = patcher::kMoveWriteThrough | (replace ? patcher::kMoveReplaceExisting : 0);
  if (!patcher::MovePath(temporary.u16string(), path.u16string(), flags, failure)) {
    error = ShowPath(path) + ": " + failure.Text();
    patcher::RemoveFile(temporary.u16string(), failure);
    return false;
  }
  return true;
}

}  // namespace vyr::publish
