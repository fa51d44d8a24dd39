/*
 * Reads local files front to back for the chunk planning, in pieces, so memory use does not grow
 * with the file. ScanChunks feeds a chunk stream that finds the cuts itself, while CheckPrefix
 * takes its cuts from the index.
 */
#include "updater/chunk_reading.h"

#include <vector>

#include "patch/hash_buffer.h"
#include "platform/input_file.h"

namespace vyr::patcher {

bool ScanChunks(const std::u16string& path, const patch::ChunkParams& params, const patch::ChunkStream::OnChunk& onChunk,
                const ReadProgress& progress) {
  InputFile file;
  FileError error;
  std::uint8_t* buffer = patch::ThreadHashBuffer();
  if (buffer == nullptr || !file.Open(path, error)) return false;
  patch::ChunkStream stream(params, onChunk);
  std::uint64_t read = 0;
  for (;;) {
    std::size_t got = 0;
    if (!file.Read(buffer, patch::kHashReadPiece, got, error)) return false;
    // A read of zero bytes is the end of the file; only then is the stream finished.
    if (got == 0) break;
    stream.Add(buffer, got);
    read += got;
    if (progress && !progress(read)) return false;
  }
  return stream.Finish();
}

bool CheckPrefix(const std::u16string& path, const patch::ChunkIndex& index, std::uint64_t held,
                 std::uint64_t& checkedTo, patch::Sha256Stream& hash, const ReadProgress& progress) {
  checkedTo = 0;
  hash = patch::Sha256Stream();
  InputFile file;
  FileError error;
  if (!file.Open(path, error)) return false;
  std::vector<std::uint8_t> chunk(index.params().max);
  for (std::size_t i = 0; i < index.count(); ++i) {
    const std::uint32_t length = index.Length(i);
    // With held at 250 and chunks of 100 bytes, checking ends at 200: a partly held chunk cannot
    // be compared with its hash.
    if (checkedTo + length > held) break;
    std::size_t have = 0;
    while (have < length) {
      std::size_t got = 0;
      // A file that ends early or fails midway still counts as checked up to the last good chunk.
      if (!file.Read(chunk.data() + have, length - have, got, error) || got == 0) return true;
      have += got;
    }
    patch::ChunkHash actual = 0;
    // Compared before the running hash is updated, so a differing chunk never enters it.
    if (!patch::HashChunk(chunk.data(), length, actual) || actual != index.Hash(i)) break;
    // checkedTo and hash must describe the same bytes; after a failed update both start again from
    // nothing.
    if (!hash.Update(chunk.data(), length)) {
      checkedTo = 0;
      hash = patch::Sha256Stream();
      return true;
    }
    checkedTo += length;
    // A stop by progress also returns false, with the chunks checked so far left in checkedTo and
    // hash.
    if (progress && !progress(checkedTo)) return false;
  }
  return true;
}

}  // namespace vyr::patcher
