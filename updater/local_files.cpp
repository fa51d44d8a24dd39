// Where a manifest path and its partial download live.
#include "updater/local_files.h"

#include "patch/hex.h"
#include "patch/manifest.h"

namespace vyr::patcher {

std::u16string InstallPath(const std::u16string& launcherDir, std::string_view path) {
  return JoinPath(launcherDir, ToUtf16(path));
}

std::u16string PartPath(const std::u16string& launcherDir, const vyr::patch::FileEntry& entry) {
  std::u16string out = InstallPath(launcherDir, entry.path);
  out += u'.';
  out += ToUtf16(vyr::patch::ToHex(entry.sha256.data(), 4));
  out += u".part";
  return out;
}

}  // namespace vyr::patcher
