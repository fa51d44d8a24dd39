// Windows-only parts of the CNG backend that other code reuses: the publisher's signing
// code shares the ECDSA provider and key import, and tests reach the Windows 8.1 path.
#pragma once

#include <windows.h>

#include <bcrypt.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "patch/crypto.h"

namespace vyr::patch {

struct CngKeyDestroy {
  void operator()(void* key) const { BCryptDestroyKey(key); }
};
// An imported or generated CNG key, destroyed on every path.
using CngKey = std::unique_ptr<void, CngKeyDestroy>;

// The process's ECDSA P-256 provider, opened on first use and kept until the process
// ends. Returns the status of that one opening; provider is null when it failed.
NTSTATUS EcdsaP256Provider(BCRYPT_ALG_HANDLE& provider);

// Imports a P-256 key blob (BCRYPT_ECCPUBLIC_BLOB or BCRYPT_ECCPRIVATE_BLOB) on that
// provider.
NTSTATUS ImportP256Key(const wchar_t* blob_type, const std::uint8_t* blob, std::size_t length, CngKey& key);

// SHA-256 on a provider opened with BCryptOpenAlgorithmProvider instead of the
// Windows 10 pseudo-handle.
bool Sha256WithOpenedProvider(const void* data, std::size_t length, Sha256Digest& digest);

}  // namespace vyr::patch
