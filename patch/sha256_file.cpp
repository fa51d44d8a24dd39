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

namespace {

bool HashFileTee(const std::u16string& path, Sha256Stream& stream, std::uint64_t& hashed,
                 const HashProgress& progress, patcher::FileStamp* before, patcher::FileStamp* after,
                 const FileBytes& tee) {
  hashed = 0;
  patcher::InputFile file;
  patcher::FileError error;
  std::uint8_t* buffer = ThreadHashBuffer();
  if (!buffer || !stream.ok() || !file.Open(path, error)) return false;
  if (before) *before = file.Opened();
  patcher::FileStamp now;
  for (;;) {
    std::size_t got = 0;
    if (!file.Read(buffer, kHashReadPiece, got, error)) return false;
    if (got == 0) break;
    if (tee) tee(buffer, got);
    if (!stream.Update(buffer, got)) return false;
    hashed += got;
    if (progress && !progress(hashed)) return false;
    // A short read of a file that holds no more is its end: no read is spent to hear so.
    if (got < kHashReadPiece) {
      if (!file.Stamp(now, error)) return false;
      if (now.size == hashed) {
        if (after) *after = now;
        return true;
      }
    }
  }
  return !after || file.Stamp(*after, error);
}

}  // namespace

bool HashFileInto(const std::u16string& path, Sha256Stream& stream, std::uint64_t& hashed,
                  const HashProgress& progress, patcher::FileStamp* before, patcher::FileStamp* after) {
  return HashFileTee(path, stream, hashed, progress, before, after, {});
}

bool Sha256FileWith(const std::u16string& path, const FileBytes& tee, Sha256Digest& digest, std::uint64_t& size,
                    const HashProgress& progress) {
  Sha256Stream stream;
  std::uint64_t hashed = 0;
  if (!stream.ok() || !HashFileTee(path, stream, hashed, progress, nullptr, nullptr, tee) || !stream.Finish(digest)) {
    return false;
  }
  size = hashed;
  return true;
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
