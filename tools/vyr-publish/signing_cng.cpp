// Key generation and ECDSA signing on CNG.
#include <windows.h>

#include <bcrypt.h>

#include <cstring>
#include <string>

#include "patch/crypto_cng.h"
#include "tools/vyr-publish/key_pair.h"

namespace vyr::publish {
namespace {

// Comes to 104 bytes: the header ends at 8, the 64-byte point ends at 72 and d fills the last 32.
// The offsets 8 and 72 in the functions below follow from this.
constexpr ULONG kPrivateBlobLength = 8 + 3 * 32;  // BCRYPT_ECCKEY_BLOB, X, Y, d

// Errors and warnings have the top bit set, which makes them negative; informational codes count
// as success.
bool Succeeded(NTSTATUS status) { return status >= 0; }

// The status is printed as an unsigned decimal, so 0xC000000D reads as 3221225485.
std::string Failure(const char* step, NTSTATUS status) {
  return std::string(step) + " failed (" + std::to_string(static_cast<unsigned long>(status)) + ")";
}

// The ECCPRIVATEBLOB layout: "ECS2", 32, X, Y, d; wiped when it goes away.
struct PrivateBlob {
  UCHAR bytes[kPrivateBlobLength] = {};
  ~PrivateBlob() { WipeBytes(bytes, sizeof bytes); }
};

}  // namespace

bool GenerateKeyPair(KeyPair& pair, std::string& error) {
  BCRYPT_ALG_HANDLE provider = nullptr;
  NTSTATUS status = patch::EcdsaP256Provider(provider);
  if (!provider) {
    error = Failure("BCryptOpenAlgorithmProvider", status);
    return false;
  }
  BCRYPT_KEY_HANDLE generated = nullptr;
  status = BCryptGenerateKeyPair(provider, &generated, 256, 0);
  if (!Succeeded(status)) {
    error = Failure("BCryptGenerateKeyPair", status);
    return false;
  }
  const patch::CngKey key(generated);
  // A key from BCryptGenerateKeyPair cannot be used or exported until it is finalized.
  status = BCryptFinalizeKeyPair(key.get(), 0);
  if (!Succeeded(status)) {
    error = Failure("BCryptFinalizeKeyPair", status);
    return false;
  }
  PrivateBlob blob;
  ULONG written = 0;
  status = BCryptExportKey(key.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.bytes, sizeof blob.bytes,
                           &written, 0);
  // The length must match as well, because the copies below read at fixed offsets.
  if (!Succeeded(status) || written != kPrivateBlobLength) {
    error = Failure("BCryptExportKey", status);
    return false;
  }
  // pair is written only here, after the last check, so a failed call leaves it as it was.
  std::memcpy(pair.point.data(), blob.bytes + 8, 64);
  std::memcpy(pair.secret.data(), blob.bytes + 72, 32);
  return true;
}

bool SignDigest(const KeyPair& pair, const patch::Sha256Digest& digest,
                patch::ManifestSignature& signature, std::string& error) {
  PrivateBlob blob;
  // Copied in memory order, the magic gives the bytes "ECS2" on a little-endian machine, the same
  // header that an export produces.
  const ULONG magic = BCRYPT_ECDSA_PRIVATE_P256_MAGIC, length = 32;
  std::memcpy(blob.bytes, &magic, 4);
  std::memcpy(blob.bytes + 4, &length, 4);
  std::memcpy(blob.bytes + 8, pair.point.data(), 64);
  std::memcpy(blob.bytes + 72, pair.secret.data(), 32);
  patch::CngKey key;
  NTSTATUS status = patch::ImportP256Key(BCRYPT_ECCPRIVATE_BLOB, blob.bytes, sizeof blob.bytes, key);
  if (!Succeeded(status)) {
    error = "the private key is not a valid P-256 key pair (" + Failure("BCryptImportKeyPair", status) + ")";
    return false;
  }
  ULONG written = 0;
  // No padding info is passed, as ECDSA has none. CNG writes r and s as two raw 32-byte numbers,
  // so no DER conversion is needed here.
  status = BCryptSignHash(key.get(), nullptr, const_cast<PUCHAR>(digest.data()),
                          static_cast<ULONG>(digest.size()), signature.data(),
                          static_cast<ULONG>(signature.size()), &written, 0);
  if (!Succeeded(status) || written != signature.size()) {
    error = Failure("BCryptSignHash", status);
    return false;
  }
  return true;
}

}  // namespace vyr::publish
