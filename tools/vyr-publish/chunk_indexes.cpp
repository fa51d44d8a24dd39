/*
 * Finds which chunk indexes of a published manifest can be kept, and stores new ones under their
 * SHA-256. PublishedIndexes looks only at each blob's size and header, so even a large index costs
 * one short read. StoreIndex hashes the bytes and writes them only when no blob of that name
 * exists.
 */
#include "tools/vyr-publish/chunk_indexes.h"

#include <cstring>

#include "patch/hex.h"
#include "platform/file_ops.h"
#include "platform/input_file.h"
#include "tools/vyr-publish/commands.h"
#include "tools/vyr-publish/file_ops.h"

namespace vyr::publish {
namespace {

namespace fs = std::filesystem;

// Little-endian: the loop starts at the highest byte, so 00 40 00 00 gives 0x4000, or 16384. The
// cast keeps bytes from 0x80 up from being sign-extended where char is signed.
std::uint32_t Read32(const char* at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(at[i]);
  return value;
}

// Whether the stored blob is an index of size bytes for the file with digest, cut with
// params: its header tells, without reading the rest.
bool StoredIndexFits(const fs::path& blob, std::uint64_t size, const patch::Sha256Digest& file,
                     const patch::ChunkParams& params) {
  patcher::FileStatus status;
  patcher::FileError failure;
  if (!patcher::ReadStatus(blob.u16string(), status, failure) || status.kind != patcher::EntryKind::File ||
      status.size != size || size < patch::kChunkIndexHeaderSize) {
    return false;
  }
  patcher::InputFile in;
  char header[patch::kChunkIndexHeaderSize];
  std::size_t have = 0;
  if (!in.Open(blob.u16string(), failure)) return false;
  // One Read may deliver less than asked. Zero bytes before the header is full means the file
  // ended early, and the index does not fit.
  while (have < sizeof header) {
    std::size_t got = 0;
    if (!in.Read(header + have, sizeof header - have, got, failure) || got == 0) return false;
    have += got;
  }
  // Offsets in the header: the magic at 0, min, avg and max at 8, 12 and 16, the described file's
  // digest at 32.
  return std::memcmp(header, "VYRC", 4) == 0 && Read32(header + 8) == params.min && Read32(header + 12) == params.avg &&
         Read32(header + 16) == params.max && std::memcmp(header + 32, file.data(), file.size()) == 0;
}

}  // namespace

std::map<patch::Sha256Digest, IndexBlob> PublishedIndexes(const patch::Manifest& published, const fs::path& blob_dir,
                                                           const patch::ChunkParams& params) {
  std::map<patch::Sha256Digest, IndexBlob> out;
  for (const patch::ChunkIndexRef& ref : published.chunkIndexes) {
    const patch::FileView file = published.files[ref.file];
    const fs::path blob = blob_dir / patch::ToHex(ref.sha256.data(), ref.sha256.size());
    // Files with equal content share one entry, because the key is the content's digest.
    if (StoredIndexFits(blob, ref.size, file.sha256, params)) out[file.sha256] = IndexBlob{ref.sha256, ref.size};
  }
  return out;
}

bool StoreIndex(const std::string& bytes, const fs::path& blob_dir, IndexBlob& blob, bool& stored, std::string& error) {
  stored = false;
  blob.size = bytes.size();
  if (!patch::Sha256(bytes.data(), bytes.size(), blob.digest)) {
    error = "SHA-256 failed";
    return false;
  }
  const fs::path path = blob_dir / patch::ToHex(blob.digest.data(), blob.digest.size());
  bool present = false;
  // blob is already filled at this point, so on success the caller has digest and size whether or
  // not this call wrote the file.
  if (!CheckStoredBlob(path, bytes.size(), present, error)) return false;
  if (present) return true;
  if (!WriteFileInOneStep(path, bytes, false, error)) return false;
  stored = true;
  return true;
}

}  // namespace vyr::publish
