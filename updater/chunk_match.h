// Which chunks of a file to update are already on this machine, and where: every chunk of
// a local file (scanned, or from its stored index) is offered, and a wanted chunk of the
// same hash and length remembers the first place it was seen. Some 16 bytes a wanted
// chunk, so an 8 GiB file's 430,000 chunks cost some 7 MB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "patch/chunk_index.h"

namespace vyr::patcher {

class ChunkMatch {
 public:
  static constexpr std::uint16_t kNowhere = 0xffff;

  // wanted must outlive this object.
  explicit ChunkMatch(const patch::ChunkIndex& wanted);

  // A chunk of local source `source` (below kNowhere) at offset. True when it was wanted
  // and not found before.
  bool Offer(std::uint16_t source, std::uint64_t offset, std::uint32_t length, patch::ChunkHash hash);
  // Where chunk i of the wanted file was found; source is kNowhere when nowhere.
  void Where(std::size_t i, std::uint16_t& source, std::uint64_t& offset) const;
  // The first chunk of the wanted file with chunk i's hash and length (i itself, or an
  // earlier copy of it in the same file).
  std::size_t FirstLike(std::size_t i) const;
  // Distinct wanted chunks not found yet.
  std::size_t missing() const { return missing_; }

 private:
  // The slot of hash, or the empty one where it would go.
  std::size_t Probe(patch::ChunkHash hash) const;

  const patch::ChunkIndex& wanted_;
  std::vector<std::uint32_t> slots_;  // open addressing: chunk number + 1, 0 when empty
  std::vector<std::uint64_t> offsets_;
  std::vector<std::uint16_t> sources_;
  std::size_t missing_ = 0;
};

}  // namespace vyr::patcher
