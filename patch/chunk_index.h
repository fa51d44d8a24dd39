// The chunk index of one file: where its content-defined chunks end and an 8-byte hash of
// each, so an updater can tell which of them it holds already and fetch only the others.
// The publisher stores it like any file (files/ + its SHA-256) and names it on a
// "chunks" line of the manifest. Layout (docs/chunk-index.md), numbers little-endian:
//
//   header, 64 bytes:
//     0  4  "VYRC"                     4  2  format version, 1
//     6  1  hash bytes per chunk, 8    7  1  0
//     8  4  minimum chunk size        12  4  average chunk size (a power of two)
//    16  4  maximum chunk size        20  4  chunk count
//    24  8  file size                 32 32  SHA-256 of the whole file
//   then per chunk, 10 bytes: its length - 1 (16 bits), the first 8 bytes of its SHA-256.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "patch/chunk_stream.h"
#include "patch/chunker.h"
#include "patch/crypto.h"

namespace vyr::patch {

inline constexpr std::size_t kChunkIndexHeaderSize = 64;
inline constexpr std::size_t kChunkIndexEntrySize = 10;
// Files of at least this many bytes get a chunk index from the publisher (chosen by the
// figures of bench/delta, see docs/chunk-index.md).
inline constexpr std::uint64_t kDefaultChunkThreshold = 1024 * 1024;
// The smallest minimum chunk size an index may use: it bounds how large an index of a
// file of a given size can be, and so what an updater fetches and holds for it.
inline constexpr std::uint32_t kSmallestIndexChunk = 4096;

// A checked index, kept in its own compact form (10 bytes a chunk, plus one start offset
// every 256 chunks) so that an 8 GiB file's half a million chunks cost some 5 MB.
class ChunkIndex {
 public:
  const ChunkParams& params() const { return params_; }
  std::uint64_t fileSize() const { return fileSize_; }
  const Sha256Digest& fileSha() const { return fileSha_; }
  std::size_t count() const { return count_; }
  std::uint32_t Length(std::size_t i) const;
  ChunkHash Hash(std::size_t i) const;
  // Where chunk i starts in the file; a few additions from the nearest kept offset.
  std::uint64_t Start(std::size_t i) const;
  // The whole index as written.
  const std::string& bytes() const { return bytes_; }

 private:
  friend bool ReadChunkIndex(std::string bytes, ChunkIndex& index, std::string& error,
                             const std::uint64_t* expectSize, const Sha256Digest* expectSha);
  ChunkParams params_;
  std::uint64_t fileSize_ = 0;
  Sha256Digest fileSha_{};
  std::size_t count_ = 0;
  std::string bytes_;
  std::vector<std::uint64_t> starts_;  // of chunks 0, 256, 512, ...
};

// The most bytes a true index of a file of fileSize bytes can take (every chunk but the
// last at the smallest minimum): an updater fetches no more than this for it.
std::uint64_t MaxChunkIndexSize(std::uint64_t fileSize);

// Takes over bytes and checks them, refusing anything a publisher could not have written:
// another magic or version, unusable parameters, a count that does not match the length,
// a chunk above the maximum or (but for the last) below the minimum, lengths that do not
// add up to the file size. With expectSize/expectSha, it must describe that file. Nothing
// is allocated beyond bytes itself and the start offsets (8 bytes per 256 chunks). On
// false, error says why and index is left empty.
bool ReadChunkIndex(std::string bytes, ChunkIndex& index, std::string& error,
                    const std::uint64_t* expectSize = nullptr, const Sha256Digest* expectSha = nullptr);

// Builds the index of a file from its bytes as they are read, cutting and hashing on the
// threads of a ChunkStream; only the index itself (10 bytes a chunk) is kept.
class ChunkIndexBuilder {
 public:
  explicit ChunkIndexBuilder(const ChunkParams& params = kDefaultChunkParams);
  void Add(const void* data, std::size_t size) { stream_.Add(data, size); }
  // After the last byte: the index bytes, given the whole file's digest (the caller
  // hashes the file itself). False when hashing failed.
  bool Finish(const Sha256Digest& fileSha, std::string& bytes);

 private:
  ChunkParams params_;
  std::uint64_t fileSize_ = 0;
  std::uint32_t count_ = 0;
  std::string entries_;
  ChunkStream stream_;
};

}  // namespace vyr::patch
