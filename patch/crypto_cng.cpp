// CNG (bcrypt) backend: SHA-256 through the algorithm pseudo-handle, ECDSA P-256
// verification of the fixed-width r||s form, the system-preferred random generator.
#include <windows.h>

#include <bcrypt.h>

#include <climits>
#include <vector>

#include "patch/crypto.h"
#include "patch/crypto_cng.h"

#ifndef BCRYPT_SHA256_ALG_HANDLE
#define BCRYPT_SHA256_ALG_HANDLE ((BCRYPT_ALG_HANDLE)0x00000041)
#endif

namespace vyr::patch {
namespace {

constexpr std::size_t kReadPiece = 0x100000;       // 1 MiB
constexpr std::size_t kHashPiece = 0x40000000;     // one BCryptHashData takes a 32-bit length

bool Succeeded(NTSTATUS status) { return status >= 0; }

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// An algorithm provider opened on first use and kept until the process ends. A failed
// opening is remembered: its users then fail without trying again.
class SharedProvider {
 public:
  explicit SharedProvider(const wchar_t* algorithm)
      : status_(BCryptOpenAlgorithmProvider(&provider_, algorithm, nullptr, 0)) {
    if (!Succeeded(status_)) provider_ = nullptr;
  }
  ~SharedProvider() {
    if (provider_) BCryptCloseAlgorithmProvider(provider_, 0);
  }
  SharedProvider(const SharedProvider&) = delete;
  SharedProvider& operator=(const SharedProvider&) = delete;
  BCRYPT_ALG_HANDLE get() const { return provider_; }
  NTSTATUS status() const { return status_; }

 private:
  BCRYPT_ALG_HANDLE provider_ = nullptr;
  NTSTATUS status_;
};

BCRYPT_ALG_HANDLE OpenedSha256Provider() {
  static SharedProvider provider(BCRYPT_SHA256_ALGORITHM);  // construction is thread-safe
  return provider.get();
}

// A SHA-256 hash object; destroyed on every path. The predefined pseudo-handle needs
// Windows 10; on Windows 8.1 it is refused and a provider opened once serves instead.
class Sha256Stream {
 public:
  explicit Sha256Stream(bool use_pseudo_handle = true) {
    if (use_pseudo_handle && Create(BCRYPT_SHA256_ALG_HANDLE)) return;
    BCRYPT_ALG_HANDLE provider = OpenedSha256Provider();
    if (!provider || !Create(provider)) hash_ = nullptr;
  }
  ~Sha256Stream() {
    if (hash_) BCryptDestroyHash(hash_);
  }
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  bool ok() const { return hash_ != nullptr; }
  bool Update(const void* data, std::size_t length) {
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (length > 0) {
      std::size_t piece = length < kHashPiece ? length : kHashPiece;
      if (!Succeeded(BCryptHashData(hash_, bytes, static_cast<ULONG>(piece), 0))) return false;
      bytes += piece;
      length -= piece;
    }
    return true;
  }
  bool Finish(Sha256Digest& digest) {
    return Succeeded(BCryptFinishHash(hash_, digest.data(), static_cast<ULONG>(digest.size()), 0));
  }

 private:
  bool Create(BCRYPT_ALG_HANDLE algorithm) {
    if (Succeeded(BCryptCreateHash(algorithm, &hash_, nullptr, 0, nullptr, 0, 0))) return true;
    hash_ = nullptr;
    return false;
  }

  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

}  // namespace

NTSTATUS EcdsaP256Provider(BCRYPT_ALG_HANDLE& provider) {
  static SharedProvider shared(BCRYPT_ECDSA_P256_ALGORITHM);  // construction is thread-safe
  provider = shared.get();
  return shared.status();
}

NTSTATUS ImportP256Key(const wchar_t* blob_type, const std::uint8_t* blob, std::size_t length, CngKey& key) {
  key.reset();
  BCRYPT_ALG_HANDLE provider = nullptr;
  const NTSTATUS opened = EcdsaP256Provider(provider);
  if (!provider) return opened;
  BCRYPT_KEY_HANDLE imported = nullptr;
  const NTSTATUS status = BCryptImportKeyPair(provider, nullptr, blob_type, &imported, const_cast<PUCHAR>(blob),
                                              static_cast<ULONG>(length), 0);
  if (Succeeded(status)) key.reset(imported);
  return status;
}

bool Sha256WithOpenedProvider(const void* data, std::size_t length, Sha256Digest& digest) {
  Sha256Stream stream(false);
  return stream.ok() && stream.Update(data, length) && stream.Finish(digest);
}

bool Sha256(const void* data, std::size_t length, Sha256Digest& digest) {
  Sha256Stream stream;
  return stream.ok() && stream.Update(data, length) && stream.Finish(digest);
}

bool Sha256File(const std::u16string& path, Sha256Digest& digest, std::uint64_t* size_out,
                const HashProgress& progress) {
  FileHandle file(CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.ok()) return false;
  Sha256Stream stream;
  if (!stream.ok()) return false;
  std::vector<std::uint8_t> buffer(kReadPiece);
  std::uint64_t total = 0;
  while (true) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      return false;
    }
    if (got == 0) break;
    if (!stream.Update(buffer.data(), got)) return false;
    total += got;
    if (progress && !progress(total)) return false;
  }
  if (!stream.Finish(digest)) return false;
  if (size_out) *size_out = total;
  return true;
}

bool VerifyManifestSignature(const std::uint8_t* key, std::size_t key_length,
                             const Sha256Digest& digest, const ManifestSignature& signature) {
  if (key == nullptr || key_length != kManifestPublicKeyLength) return false;
  CngKey imported;
  if (!Succeeded(ImportP256Key(BCRYPT_ECCPUBLIC_BLOB, key, key_length, imported))) return false;
  return Succeeded(BCryptVerifySignature(imported.get(), nullptr, const_cast<PUCHAR>(digest.data()),
                                         static_cast<ULONG>(digest.size()),
                                         const_cast<PUCHAR>(signature.data()),
                                         static_cast<ULONG>(signature.size()), 0));
}

bool RandomBytes(void* buffer, std::size_t length) {
  auto* out = static_cast<PUCHAR>(buffer);
  while (length > 0) {
    std::size_t piece = length > ULONG_MAX ? ULONG_MAX : length;
    if (!Succeeded(BCryptGenRandom(nullptr, out, static_cast<ULONG>(piece),
                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return false;
    }
    out += piece;
    length -= piece;
  }
  return true;
}

}  // namespace vyr::patch
