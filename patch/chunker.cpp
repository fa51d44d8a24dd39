#include "patch/chunker.h"

#include <array>

namespace vyr::patch {
namespace {

constexpr std::uint64_t kGearSeed = 0x5659524348554e4bull;  // "VYRCHUNK"
// The rolling hash shifts one bit per byte: its top bit holds the last 64 bytes.
constexpr std::uint32_t kWindow = 64;

constexpr std::array<std::uint64_t, 256> MakeGear() {
  std::array<std::uint64_t, 256> table{};
  std::uint64_t state = kGearSeed;
  for (std::uint64_t& value : table) {
    state += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    value = z ^ (z >> 31);
  }
  return table;
}

constexpr std::array<std::uint64_t, 256> kGear = MakeGear();

unsigned Log2(std::uint32_t value) {
  unsigned bits = 0;
  while ((value >> bits) > 1) ++bits;
  return bits;
}

}  // namespace

const std::uint64_t* GearTable() { return kGear.data(); }

bool UsableChunkParams(const ChunkParams& p) {
  return p.min >= kWindow && p.min < p.avg && p.avg < p.max && p.max <= 65536 && (p.avg & (p.avg - 1)) == 0 &&
         p.avg >= 256;
}

Chunker::Chunker(const ChunkParams& params)
    : min_(params.min), avg_(params.avg), max_(params.max), hashFrom_(params.min - kWindow) {
  // Normalised cuts, one bit stricter than the average before it and one looser after:
  // sizes gather a little around the average. One bit fetched the least for edits in
  // bench/delta; two (FastCDC's default) cost some 9% more, none about the same.
  const unsigned bits = Log2(params.avg);
  below_small_ = 1ull << (64 - (bits + 1));
  below_large_ = 1ull << (64 - (bits - 1));
}

std::size_t Chunker::Next(const std::uint8_t* data, std::size_t size, bool& cut) {
  cut = false;
  std::uint64_t len = length_;
  std::size_t i = 0;
  if (len < hashFrom_) {
    // Bytes more than a window before the first possible cut cannot sway it.
    const std::uint64_t skip = hashFrom_ - len < size ? hashFrom_ - len : size;
    i = static_cast<std::size_t>(skip);
    len += skip;
  }
  std::uint64_t h = hash_;
  auto end = [&](bool atCut) {
    cut = atCut;
    if (atCut) {
      length_ = 0;
      hash_ = 0;
    } else {
      length_ = len;
      hash_ = h;
    }
    return i;
  };
  // Each stretch rolls up to a precomputed stop; the length is worked out after it.
  auto stopBefore = [&](std::uint32_t limit) {  // where the chunk would reach limit bytes
    const std::uint64_t room = limit - 1 > len ? limit - 1 - len : 0;
    return room < size - i ? i + static_cast<std::size_t>(room) : size;
  };
  auto advance = [&](std::size_t to) {
    len += to - i;
    i = to;
  };
  // Warming the window: no cut yet.
  {
    const std::size_t stop = stopBefore(min_);
    std::size_t j = i;
    for (; j < stop; ++j) h = (h << 1) + kGear[data[j]];
    advance(j);
  }
  {
    const std::size_t stop = stopBefore(avg_);
    for (std::size_t j = i; j < stop; ++j) {
      h = (h << 1) + kGear[data[j]];
      if (h < below_small_) {
        advance(j + 1);
        return end(true);
      }
    }
    advance(stop);
  }
  {
    const std::size_t stop = stopBefore(max_);
    for (std::size_t j = i; j < stop; ++j) {
      h = (h << 1) + kGear[data[j]];
      if (h < below_large_) {
        advance(j + 1);
        return end(true);
      }
    }
    advance(stop);
  }
  if (i < size) {
    ++i, ++len;  // the chunk reaches max
    return end(true);
  }
  return end(false);
}

}  // namespace vyr::patch
