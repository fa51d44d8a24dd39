/*
 * Turns a folder path into a fixed-length hash key and a session-local mutex name, so spellings
 * that differ just in A-Z case share both.
 */
#include "updater/instance_key.h"

#include <vector>

#include "patch/crypto.h"
#include "patch/hex.h"

namespace vyr::patcher {

std::u16string InstanceKey(const std::u16string& launcherDir) {
  std::vector<unsigned char> bytes;
  bytes.reserve(launcherDir.size() * 2);
  for (char16_t c : launcherDir) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    // Low byte first whatever the machine's byte order: u'A' is lowered and hashed as 61 00.
    bytes.push_back(static_cast<unsigned char>(c & 0xFF));
    bytes.push_back(static_cast<unsigned char>(c >> 8));
  }
  patch::Sha256Digest digest{};
  if (!patch::Sha256(bytes.data(), bytes.size(), digest)) return std::u16string(16, u'0');
  const std::string hex = patch::ToHex(digest.data(), 8);
  return std::u16string(hex.begin(), hex.end());
}

std::u16string InstanceMutexName(const std::u16string& launcherDir) {
  return u"Local\\VyrPatcher-" + InstanceKey(launcherDir);
}

}  // namespace vyr::patcher
