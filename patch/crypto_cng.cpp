// CNG (bcrypt) backend: SHA-256 through the algorithm pseudo-handle, ECDSA P-256
// verification of the fixed-width r||s form, the system-preferred random generator.
#include <windows.h>

#include <bcrypt.h>

#include <climits>

#include "patch/crypto.h"
#include "patch/crypto_cng.h"

#ifndef BCRYPT_SHA256_ALG_HANDLE
#define BCRYPT_SHA256_ALG_HANDLE ((BCRYPT_ALG_HANDLE)0x00000041)
#endif

namespace vyr::patch {
namespace {

constexpr std::size_t kHashPiece = 0x40000000;     // one BCryptHashData takes a 32-bit length

// NTSTATUS is signed and its error and warning codes have the top bit set, so they are negative;
// zero and the informational codes count as success.
bool Succeeded(NTSTATUS status) { return status >= 0; }

// An algorithm provider opened on first use and kept until the process ends. A failed
// opening is remembered: its users then fail without trying again.
class SharedProvider {
 public:
  explicit SharedProvider(const wchar_t* algorithm)
      : status_(BCryptOpenAlgorithmProvider(&provider_, algorithm, nullptr, 0)) {
    // Null stands for a failed opening, so callers can test get() alone and the destructor has
    // nothing to close.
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
  // Has to stay declared before status_: members are initialised in this order, and the opening
  // that sets status_ writes the handle here. The other way round, the null initialiser would wipe
  // the opened handle.
  BCRYPT_ALG_HANDLE provider_ = nullptr;
  NTSTATUS status_;
};

BCRYPT_ALG_HANDLE OpenedSha256Provider() {
  static SharedProvider provider(BCRYPT_SHA256_ALGORITHM);  // construction is thread-safe
  return provider.get();
}

// A new SHA-256 hash object, or null. The predefined pseudo-handle needs Windows 10; on
// Windows 8.1 it is refused and a provider opened once serves instead.
BCRYPT_HASH_HANDLE CreateSha256Hash(bool use_pseudo_handle) {
  // The caller owns the returned object and has to destroy it. The null, zero-sized object buffer
  // in both calls lets CNG allocate the object's memory itself.
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (use_pseudo_handle &&
      Succeeded(BCryptCreateHash(BCRYPT_SHA256_ALG_HANDLE, &hash, nullptr, 0, nullptr, 0, 0))) {
    return hash;
  }
  // Reached after any failure with the pseudo-handle, or straight away when the caller passes
  // false.
  BCRYPT_ALG_HANDLE provider = OpenedSha256Provider();
  if (provider && Succeeded(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0))) return hash;
  return nullptr;
}

// Feeds the hash in pieces of at most 1 GiB, so the cast to ULONG never truncates: 2.5 GiB goes in
// as 1, 1 and 0.5 GiB. Length 0 succeeds without a call. When a piece fails, the earlier ones are
// already in the hash, which is then of no use.
bool HashData(BCRYPT_HASH_HANDLE hash, const void* data, std::size_t length) {
  auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
  while (length > 0) {
    std::size_t piece = length < kHashPiece ? length : kHashPiece;
    if (!Succeeded(BCryptHashData(hash, bytes, static_cast<ULONG>(piece), 0))) return false;
    bytes += piece;
    length -= piece;
  }
  return true;
}

// A hash object of its own, for the provider path that the tests reach.
struct HashDestroy {
  void operator()(void* hash) const { BCryptDestroyHash(hash); }
};
using CngHash = std::unique_ptr<void, HashDestroy>;

}  // namespace

// The handle stays owned by the shared provider, so callers must not close it.
NTSTATUS EcdsaP256Provider(BCRYPT_ALG_HANDLE& provider) {
  static SharedProvider shared(BCRYPT_ECDSA_P256_ALGORITHM);  // construction is thread-safe
  provider = shared.get();
  return shared.status();
}

NTSTATUS ImportP256Key(const wchar_t* blob_type, const std::uint8_t* blob, std::size_t length, CngKey& key) {
  // Emptied first, so that a failure leaves no earlier key behind for a caller to use by mistake.
  key.reset();
  BCRYPT_ALG_HANDLE provider = nullptr;
  const NTSTATUS opened = EcdsaP256Provider(provider);
  if (!provider) return opened;
  BCRYPT_KEY_HANDLE imported = nullptr;
  // Flags 0 keep CNG's validation of the public part on; IsP256PublicKey relies on it to refuse a
  // point off the curve.
  const NTSTATUS status = BCryptImportKeyPair(provider, nullptr, blob_type, &imported, const_cast<PUCHAR>(blob),
                                              static_cast<ULONG>(length), 0);
  if (Succeeded(status)) key.reset(imported);
  return status;
}

bool Sha256WithOpenedProvider(const void* data, std::size_t length, Sha256Digest& digest) {
  const CngHash hash(CreateSha256Hash(false));
  return hash && HashData(hash.get(), data, length) &&
         Succeeded(BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0));
}

Sha256Stream::Sha256Stream() : state_(CreateSha256Hash(true)) {}

// Clearing state_ makes a second call do nothing and turns ok() false.
void Sha256Stream::Release() {
  if (state_) BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(state_));
  state_ = nullptr;
}

bool Sha256Stream::Update(const void* data, std::size_t length) {
  return state_ && HashData(static_cast<BCRYPT_HASH_HANDLE>(state_), data, length);
}

bool Sha256Stream::Finish(Sha256Digest& digest) {
  if (!state_) return false;
  bool done = Succeeded(BCryptFinishHash(static_cast<BCRYPT_HASH_HANDLE>(state_), digest.data(),
                                         static_cast<ULONG>(digest.size()), 0));
  // A finished CNG hash takes no more data, so the object goes whether or not the digest was
  // produced; a second Finish then returns false.
  Release();
  return done;
}

bool VerifyManifestSignature(const std::uint8_t* key, std::size_t key_length,
                             const Sha256Digest& digest, const ManifestSignature& signature) {
  if (key == nullptr || key_length != kManifestPublicKeyLength) return false;
  CngKey imported;
  if (!Succeeded(ImportP256Key(BCRYPT_ECCPUBLIC_BLOB, key, key_length, imported))) return false;
  // No padding info, as ECDSA has none. A signature that does not match comes back as a failure
  // status, so the result does not tell a mismatch from an error of the call.
  return Succeeded(BCryptVerifySignature(imported.get(), nullptr, const_cast<PUCHAR>(digest.data()),
                                         static_cast<ULONG>(digest.size()),
                                         const_cast<PUCHAR>(signature.data()),
                                         static_cast<ULONG>(signature.size()), 0));
}

bool IsP256PublicKey(const std::uint8_t* key, std::size_t key_length) {
  if (key == nullptr || key_length != kManifestPublicKeyLength) return false;
  CngKey imported;
  return Succeeded(ImportP256Key(BCRYPT_ECCPUBLIC_BLOB, key, key_length, imported));
}

// Asks for at most ULONG_MAX bytes at a time, the most one call's 32-bit length can hold. The null
// algorithm handle is valid only together with the system-preferred flag. On false the buffer may
// be partly filled.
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
