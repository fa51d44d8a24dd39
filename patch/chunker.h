// Content-defined chunking: cut points found by a rolling gear hash (the FastCDC way),
// so a cut depends only on the 64 bytes before it and an insertion moves no cut after
// the first one that follows it. The publisher cuts a file with it to write its chunk
// index; the updater cuts its local files with the same parameters to find the chunks
// they already hold.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vyr::patch {

struct ChunkParams {
  std::uint32_t min = 0;  // no cut before this many bytes of a chunk
  std::uint32_t avg = 0;  // a power of two: the size the cut masks aim at
  std::uint32_t max = 0;  // a chunk that reaches this size is cut there
};

// The parameters of the chunk indexes the publisher writes (chosen by the figures of
// bench/delta, see docs/chunk-index.md).
inline constexpr ChunkParams kDefaultChunkParams{4 * 1024, 16 * 1024, 64 * 1024};

// True when params can cut: 64 <= min < avg < max <= 65536, avg a power of two. The
// index format stores a chunk's length in 16 bits, hence the upper bound.
bool UsableChunkParams(const ChunkParams& params);

// Finds cut points in a stream of bytes fed in pieces of any size.
class Chunker {
 public:
  explicit Chunker(const ChunkParams& params);

  // Looks for the end of the current chunk in data[0, size). Returns how many bytes of
  // data belong to it: fewer than size or exactly size with cut set when the chunk ends
  // there (the next call starts a new chunk), size with cut clear when it goes on.
  std::size_t Next(const std::uint8_t* data, std::size_t size, bool& cut);
  // Bytes of the current chunk seen so far.
  std::uint64_t pending() const { return length_; }
  // Forgets the current chunk, as after a cut.
  void Reset() {
    length_ = 0;
    hash_ = 0;
  }

 private:
  std::uint64_t length_ = 0;
  std::uint64_t hash_ = 0;
  std::uint32_t min_, avg_, max_;
  std::uint32_t hashFrom_;  // the rolling hash starts here, one window before min
  std::uint64_t below_small_;  // cut while length < avg when hash < this (stricter)
  std::uint64_t below_large_;  // cut from avg on when hash < this (looser)
};

// The gear table: 256 fixed 64-bit values (splitmix64 from seed 0x5659524348554e4b).
const std::uint64_t* GearTable();

}  // namespace vyr::patch
