// libFuzzer target: any fetched bytes through the chunk index reader, with what the
// updater relies on checked on every index it accepts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "patch/chunk_index.h"

namespace {

using namespace vyr::patch;

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  ChunkIndex index;
  std::string error;
  if (!ReadChunkIndex(bytes, index, error)) {
    Require(!error.empty() && index.count() == 0);
    return 0;
  }
  const ChunkParams& p = index.params();
  Require(UsableChunkParams(p) && p.min >= kSmallestIndexChunk);
  Require(index.count() >= 1 && size == kChunkIndexHeaderSize + kChunkIndexEntrySize * index.count());
  Require(size <= MaxChunkIndexSize(index.fileSize()));
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < index.count(); ++i) {
    Require(index.Start(i) == at);
    const std::uint32_t length = index.Length(i);
    Require(length >= 1 && length <= p.max);
    Require(length >= p.min || i + 1 == index.count());
    at += length;
  }
  Require(at == index.fileSize());
  return 0;
}
