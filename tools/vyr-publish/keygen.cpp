#include <system_error>

#include "tools/vyr-publish/commands.h"
#include "tools/vyr-publish/file_ops.h"
#include "tools/vyr-publish/key_pair.h"

namespace vyr::publish {

KeyFileNames NamesOf(KeyRole role) {
  switch (role) {
    case KeyRole::Root:
      return {"root_private.pem", "root_public.blob"};
    case KeyRole::Signing:
      return {"signing_private.pem", "signing_public.blob"};
    case KeyRole::Manifest:
      break;
  }
  return {kPrivateKeyName, kPublicKeyName};
}

bool RunKeygen(const std::filesystem::path& dir, KeyRole role, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = ShowPath(dir) + ": cannot create the folder (" + ec.message() + ")";
    return false;
  }
  const KeyFileNames names = NamesOf(role);
  const std::filesystem::path private_path = dir / names.privateName;
  const std::filesystem::path public_path = dir / names.publicName;
  // Never replace a key: manifests signed with it would no longer be reproducible.
  for (const auto& path : {private_path, public_path}) {
    if (std::filesystem::exists(path, ec)) {
      error = ShowPath(path) + " already exists; keygen never replaces a key";
      return false;
    }
  }
  KeyPair pair;
  if (!GenerateKeyPair(pair, error)) return false;
  std::string pem = EncodePrivateKeyPem(pair);
  bool ok = WriteOwnerOnlyFile(private_path, pem, error);
  WipeBytes(pem.data(), pem.size());
  if (!ok) return false;
  const PublicBlob blob = MakePublicBlob(pair);
  return WriteFileInOneStep(public_path, std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()),
                            false, error);
}

}  // namespace vyr::publish
