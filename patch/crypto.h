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
#include "platform/input_file.h"

namespace vyr::patch {

using Sha256Digest = std::array<std::uint8_t, 32>;
// ECDSA P-256 r then s, 32 bytes each, big-endian (the fixed-width form, not DER).
using ManifestSignature = std::array<std::uint8_t, 64>;
// Length of a manifest public key: the CNG ECCPUBLICBLOB of a P-256 key.
inline constexpr std::size_t kManifestPublicKeyLength = 72;
// A P-256 public key in that layout: "ECS1", 32 little-endian, X, Y.
using PublicKeyBlob = std::array<std::uint8_t, kManifestPublicKeyLength>;

// Gets the running number of bytes hashed; returning false stops the hashing.
using HashProgress = std::function<bool(std::uint64_t)>;

// A SHA-256 hash fed piece by piece as the bytes come (a download, a file being read):
// Update any number of times, then Finish once. ok() is false when the platform could not
// start a hash; Update and Finish then fail. Movable, not copyable.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(Sha256Stream&& other) noexcept;
  Sha256Stream& operator=(Sha256Stream&& other) noexcept;
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  bool ok() const { return state_ != nullptr; }
  bool Update(const void* data, std::size_t length);
  // The digest of every byte fed so far. The stream is spent afterwards (ok() is false).
  bool Finish(Sha256Digest& digest);

 private:
  void Release();
  void* state_ = nullptr;  // the backend's hash object
};

// SHA-256 of length bytes; length 0 gives the digest of the empty message.
bool Sha256(const void* data, std::size_t length, Sha256Digest& digest);

// Feeds a file's content to stream, read in 1 MiB pieces into this thread's one reusable
// buffer, while others may read and write the file. hashed gets the bytes fed (also when
// it fails part-way); progress (optional) is called after every piece, false stops.
// before and after (optional) get the open file's size and write time as it was opened
// and after the last read, so a caller can tell whether it changed while being hashed.
bool HashFileInto(const std::u16string& path, Sha256Stream& stream, std::uint64_t& hashed,
                  const HashProgress& progress = {}, patcher::FileStamp* before = nullptr,
                  patcher::FileStamp* after = nullptr);

// Gets each piece of a file as it is read, before it is hashed.
using FileBytes = std::function<void(const std::uint8_t* data, std::size_t size)>;

// SHA-256 of a file as Sha256File computes it, handing every piece read to tee as well, so
// that other work on the same bytes (a chunk index) needs no second read.
bool Sha256FileWith(const std::u16string& path, const FileBytes& tee, Sha256Digest& digest, std::uint64_t& size,
                    const HashProgress& progress = {});

// SHA-256 of a file's content, read as HashFileInto reads it. size_out (optional) gets the
// byte count and is written only on success.
bool Sha256File(const std::u16string& path, Sha256Digest& digest, std::uint64_t* size_out = nullptr,
                const HashProgress& progress = {});

// Splits a downloaded manifest body into the signed part (a view of body's leading bytes,
// ending with a line feed) and the 64 bytes of its final "signature" line.
bool SplitManifestSignature(std::string_view body, std::string_view& signed_part,
                            ManifestSignature& signature);

// The 64 bytes of a "signature HEX" line (blanks around it allowed, no line feed).
bool ParseSignatureLine(std::string_view line, ManifestSignature& signature);

// True only when signature is a valid ECDSA P-256 signature of digest under key, a
// 72-byte ECCPUBLICBLOB.
bool VerifyManifestSignature(const std::uint8_t* key, std::size_t key_length,
                             const Sha256Digest& digest, const ManifestSignature& signature);

// True when key is a 72-byte ECCPUBLICBLOB of a point on the P-256 curve.
bool IsP256PublicKey(const std::uint8_t* key, std::size_t key_length);

// The launcher's whole check of a downloaded body: the final signature line splits off
// and verifies over the SHA-256 of the signed part under key. signed_part is set on true.
bool VerifySignedManifest(std::string_view body, const std::uint8_t* key, std::size_t key_length,
                          std::string_view& signed_part);

// Fills buffer from the system's preferred random generator.
bool RandomBytes(void* buffer, std::size_t length);

}  // namespace vyr::patch
