// SHA-256, the manifest signature and random bytes, on the platform's own cryptography
// (CNG on Windows, OpenSSL's libcrypto elsewhere). None of these throws; false means the
// outputs are not to be used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "patch/hex.h"

namespace vyr::patch {

using Sha256Digest = std::array<std::uint8_t, 32>;
// ECDSA P-256 r then s, 32 bytes each, big-endian (the fixed-width form, not DER).
using ManifestSignature = std::array<std::uint8_t, 64>;
// Length of a manifest public key: the CNG ECCPUBLICBLOB of a P-256 key.
inline constexpr std::size_t kManifestPublicKeyLength = 72;

// Gets the running number of bytes hashed; returning false stops the hashing.
using HashProgress = std::function<bool(std::uint64_t)>;

// SHA-256 of length bytes; length 0 gives the digest of the empty message.
bool Sha256(const void* data, std::size_t length, Sha256Digest& digest);

// SHA-256 of a file's content, read in 1 MiB pieces while others may read and write it.
// progress (optional) is called after every piece; size_out (optional) gets the byte count
// and is written only on success.
bool Sha256File(const std::u16string& path, Sha256Digest& digest, std::uint64_t* size_out = nullptr,
                const HashProgress& progress = {});

// Splits a downloaded manifest body into the signed part (a view of body's leading bytes,
// ending with a line feed) and the 64 bytes of its final "signature" line.
bool SplitManifestSignature(std::string_view body, std::string_view& signed_part,
                            ManifestSignature& signature);

// True only when signature is a valid ECDSA P-256 signature of digest under key, a
// 72-byte ECCPUBLICBLOB.
bool VerifyManifestSignature(const std::uint8_t* key, std::size_t key_length,
                             const Sha256Digest& digest, const ManifestSignature& signature);

// The launcher's whole check of a downloaded body: the final signature line splits off
// and verifies over the SHA-256 of the signed part under key. signed_part is set on true.
bool VerifySignedManifest(std::string_view body, const std::uint8_t* key, std::size_t key_length,
                          std::string_view& signed_part);

// Fills buffer from the system's preferred random generator.
bool RandomBytes(void* buffer, std::size_t length);

}  // namespace vyr::patch
