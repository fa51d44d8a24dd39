// Whole-file hashing on top of the backend's incremental hash and file reading.
#include <memory>
#include <new>

#include "patch/crypto.h"
#include "patch/hash_buffer.h"

namespace vyr::patch {

std::uint8_t* ThreadHashBuffer() {
  // new[] of a plain byte array leaves it uninitialised: no 1 MiB fill per file or thread.
  thread_local std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kHashReadPiece]);
  return buffer.get();
}

bool Sha256File(const std::u16string& path, Sha256Digest& digest, std::uint64_t* size_out,
                const HashProgress& progress) {
  Sha256Stream stream;
  std::uint64_t hashed = 0;
  if (!stream.ok() || !HashFileInto(path, stream, hashed, progress) || !stream.Finish(digest)) return false;
  if (size_out) *size_out = hashed;
  return true;
}

}  // namespace vyr::patch
