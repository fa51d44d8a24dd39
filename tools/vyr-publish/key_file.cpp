#include <cstdio>

#include "tools/vyr-publish/commands.h"
#include "tools/vyr-publish/file_ops.h"
#include "tools/vyr-publish/key_pair.h"

namespace vyr::publish {

bool LoadPrivateKey(const std::filesystem::path& path, KeyPair& pair, std::string& error) {
  std::string pem;
  if (!ReadWholeFile(path, 64 * 1024, pem, error)) return false;
  if (OthersMayRead(path)) {
    std::fprintf(stderr, "vyr-publish: warning: %s is readable by others; chmod 600 it\n", ShowPath(path).c_str());
  }
  bool ok = DecodePrivateKeyPem(pem, pair, error);
  WipeBytes(pem.data(), pem.size());
  if (!ok) error = ShowPath(path) + ": " + error;
  return ok;
}

}  // namespace vyr::publish
