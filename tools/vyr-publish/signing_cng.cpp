// Key generation and ECDSA signing on CNG.
#include <windows.h>

#include <bcrypt.h>

#include <cstring>
#include <string>

#include "tools/vyr-publish/key_pair.h"

namespace vyr::publish {
namespace {

constexpr ULONG kPrivateBlobLength = 8 + 3 * 32;  // BCRYPT_ECCKEY_BLOB, X, Y, d

bool Succeeded(NTSTATUS status) { return status >= 0; }

std::string Failure(const char* step, NTSTATUS status) {
  return std::string(step) + " failed (" + std::to_string(static_cast<unsigned long>(status)) + ")";
}

class Provider {
 public:
  Provider() {
    status_ = BCryptOpenAlgorithmProvider(&handle_, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0);
    if (!Succeeded(status_)) handle_ = nullptr;
  }
  ~Provider() {
    if (handle_) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }
  NTSTATUS status() const { return status_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
  NTSTATUS status_ = 0;
};

class Key {
 public:
  Key() = default;
  ~Key() {
    if (handle_) BCryptDestroyKey(handle_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  BCRYPT_KEY_HANDLE* out() { return &handle_; }
  BCRYPT_KEY_HANDLE get() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

// The ECCPRIVATEBLOB layout: "ECS2", 32, X, Y, d; wiped when it goes away.
struct PrivateBlob {
  UCHAR bytes[kPrivateBlobLength] = {};
  ~PrivateBlob() { WipeBytes(bytes, sizeof bytes); }
};

}  // namespace

bool GenerateKeyPair(KeyPair& pair, std::string& error) {
  Provider provider;
  if (!provider.get()) {
    error = Failure("BCryptOpenAlgorithmProvider", provider.status());
    return false;
  }
  Key key;
  NTSTATUS status = BCryptGenerateKeyPair(provider.get(), key.out(), 256, 0);
  if (!Succeeded(status)) {
    error = Failure("BCryptGenerateKeyPair", status);
    return false;
  }
  status = BCryptFinalizeKeyPair(key.get(), 0);
  if (!Succeeded(status)) {
    error = Failure("BCryptFinalizeKeyPair", status);
    return false;
  }
  PrivateBlob blob;
  ULONG written = 0;
  status = BCryptExportKey(key.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.bytes, sizeof blob.bytes,
                           &written, 0);
  if (!Succeeded(status) || written != kPrivateBlobLength) {
    error = Failure("BCryptExportKey", status);
    return false;
  }
  std::memcpy(pair.point.data(), blob.bytes + 8, 64);
  std::memcpy(pair.secret.data(), blob.bytes + 72, 32);
  return true;
}

bool SignDigest(const KeyPair& pair, const patch::Sha256Digest& digest,
                patch::ManifestSignature& signature, std::string& error) {
  Provider provider;
  if (!provider.get()) {
    error = Failure("BCryptOpenAlgorithmProvider", provider.status());
    return false;
  }
  PrivateBlob blob;
  const ULONG magic = BCRYPT_ECDSA_PRIVATE_P256_MAGIC, length = 32;
  std::memcpy(blob.bytes, &magic, 4);
  std::memcpy(blob.bytes + 4, &length, 4);
  std::memcpy(blob.bytes + 8, pair.point.data(), 64);
  std::memcpy(blob.bytes + 72, pair.secret.data(), 32);
  Key key;
  NTSTATUS status = BCryptImportKeyPair(provider.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, key.out(),
                                        blob.bytes, sizeof blob.bytes, 0);
  if (!Succeeded(status)) {
    error = "the private key is not a valid P-256 key pair (" + Failure("BCryptImportKeyPair", status) + ")";
    return false;
  }
  ULONG written = 0;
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
