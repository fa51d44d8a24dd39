// The chunk indexes of installed files, kept in data/chunks under the SHA-256 of the file
// each describes: a file installed by chunks keeps its index there, so the next update
// that replaces it knows where its chunks are without reading it first. An index is only
// used for a file the check cache still vouches for, and is read as any fetched index is.
#pragma once

#include <set>
#include <string>

#include "patch/chunk_index.h"
#include "patch/manifest.h"

namespace vyr::patcher {

class ChunkStore {
 public:
  explicit ChunkStore(std::u16string launcherDir);

  // The stored index of the file with this content and size, when there is one that
  // reads whole; false otherwise.
  bool Load(const patch::Sha256Digest& file, std::uint64_t size, patch::ChunkIndex& index) const;
  // Keeps an index for later runs (written whole through a temporary file); a failure
  // only costs a later run a read of the file.
  void Save(const patch::ChunkIndex& index) const;
  // Removes every stored index but those of the given contents (the manifest's files).
  void KeepOnly(const std::set<patch::Sha256Digest>& contents) const;

 private:
  std::u16string PathOf(const patch::Sha256Digest& file) const;
  std::u16string folder_;
};

// At the end of a run: only the indexes of the manifest's files stay stored.
void KeepChunkIndexesOf(const std::u16string& launcherDir, const patch::Manifest& manifest);

}  // namespace vyr::patcher
