#include "updater/chunk_match.h"

namespace vyr::patcher {

ChunkMatch::ChunkMatch(const patch::ChunkIndex& wanted)
    : wanted_(wanted), offsets_(wanted.count(), 0), sources_(wanted.count(), kNowhere) {
  // A third more slots than chunks: probes stay short, and the table stays near 5 bytes
  // a chunk (a power of two could take up to twice that).
  slots_.assign(wanted.count() + wanted.count() / 3 + 16, 0);
  for (std::size_t i = 0; i < wanted.count(); ++i) {
    const std::size_t slot = Probe(wanted.Hash(i));
    if (slots_[slot] != 0) continue;  // a later copy of an earlier chunk
    slots_[slot] = static_cast<std::uint32_t>(i + 1);
    ++missing_;
  }
}

std::size_t ChunkMatch::Probe(patch::ChunkHash hash) const {
  const std::size_t size = slots_.size();
  // The hash is the start of a SHA-256: its top bits scaled to the table are as good as any.
  std::size_t slot = static_cast<std::size_t>((hash >> 32) * size >> 32);
  while (slots_[slot] != 0 && wanted_.Hash(slots_[slot] - 1) != hash) {
    if (++slot == size) slot = 0;
  }
  return slot;
}

bool ChunkMatch::Offer(std::uint16_t source, std::uint64_t offset, std::uint32_t length, patch::ChunkHash hash) {
  const std::uint32_t entry = slots_[Probe(hash)];
  if (entry == 0) return false;
  const std::size_t i = entry - 1;
  if (sources_[i] != kNowhere || wanted_.Length(i) != length) return false;
  sources_[i] = source;
  offsets_[i] = offset;
  --missing_;
  return true;
}

void ChunkMatch::Where(std::size_t i, std::uint16_t& source, std::uint64_t& offset) const {
  const std::size_t first = FirstLike(i);
  source = sources_[first];
  offset = offsets_[first];
}

std::size_t ChunkMatch::FirstLike(std::size_t i) const {
  const std::uint32_t entry = slots_[Probe(wanted_.Hash(i))];
  const std::size_t first = entry - 1;
  return entry != 0 && first <= i && wanted_.Length(first) == wanted_.Length(i) ? first : i;
}

}  // namespace vyr::patcher
