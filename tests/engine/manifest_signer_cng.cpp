#include <windows.h>
#include <bcrypt.h>

#include <cstring>
#include <string>
#include <vector>

#include "manifest_signer.h"
#include "patch/crypto.h"
#include "patch/hex.h"

namespace vyr::test {

namespace {

struct AlgorithmHandle {
  BCRYPT_ALG_HANDLE handle = nullptr;
  ~AlgorithmHandle() {
    if (handle) BCryptCloseAlgorithmProvider(handle, 0);
  }
};

struct KeyHandle {
  BCRYPT_KEY_HANDLE handle = nullptr;
  ~KeyHandle() {
    if (handle) BCryptDestroyKey(handle);
  }
};

}  // namespace

bool SignManifest(const std::string& signedPart, std::string& body, std::string& error) {
  std::string scalar, point;
  if (!ReadDevelopmentKey(scalar, point, error)) return false;
  // ECCPRIVATEBLOB: "ECS2", the key length, X, Y, d.
  std::vector<unsigned char> blob(8 + 96);
  const unsigned char header[8] = {'E', 'C', 'S', '2', 32, 0, 0, 0};
  std::memcpy(blob.data(), header, 8);
  std::memcpy(blob.data() + 8, point.data(), 64);
  std::memcpy(blob.data() + 72, scalar.data(), 32);

  AlgorithmHandle algorithm;
  KeyHandle key;
  if (BCryptOpenAlgorithmProvider(&algorithm.handle, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) != 0 ||
      BCryptImportKeyPair(algorithm.handle, nullptr, BCRYPT_ECCPRIVATE_BLOB, &key.handle, blob.data(),
                          static_cast<ULONG>(blob.size()), 0) != 0) {
    error = "cannot import the private key into CNG";
    return false;
  }
  patch::Sha256Digest digest{};
  if (!patch::Sha256(signedPart.data(), signedPart.size(), digest)) {
    error = "hashing failed";
    return false;
  }
  unsigned char raw[64];
  ULONG length = 0;
  NTSTATUS status = BCryptSignHash(key.handle, nullptr, digest.data(), 32, raw, sizeof raw, &length, 0);
  if (status != 0 || length != 64) {
    error = "BCryptSignHash failed (" + std::to_string(static_cast<unsigned long>(status)) + ")";
    return false;
  }
  body = signedPart + "signature " + patch::ToHex(raw, 64) + "\n";
  return true;
}

}  // namespace vyr::test
