// Cuts a stream of bytes into content-defined chunks and hashes each one, beside the
// caller: the bytes are copied into a few 512 KiB blocks, one thread finds the cuts and a
// second one hashes the chunks, so a caller that hashes the whole file as well (the
// publisher, the updater) reads each byte once and waits for neither. Memory stays at
// the blocks whatever the stream's length. Where the system will not start the two
// threads, the caller cuts and hashes each block itself, with the same chunks.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "patch/chunker.h"
#include "patch/crypto.h"
#include "platform/parallel.h"

namespace vyr::patch {

// A chunk's hash: the first 8 bytes of its SHA-256, read as a little-endian number.
using ChunkHash = std::uint64_t;

// SHA-256 of length bytes cut to a ChunkHash; false when the platform's hash failed.
bool HashChunk(const void* data, std::size_t length, ChunkHash& hash);

class ChunkStream {
 public:
  // Called once per chunk, in order, on the hashing thread (or the caller's).
  using OnChunk = std::function<void(std::uint64_t offset, std::uint32_t length, ChunkHash hash)>;

  ChunkStream(const ChunkParams& params, OnChunk onChunk);
  // Stops the threads; chunks not yet reported are dropped.
  ~ChunkStream();
  ChunkStream(const ChunkStream&) = delete;
  ChunkStream& operator=(const ChunkStream&) = delete;

  // The next bytes of the stream; waits while every block is in use.
  void Add(const void* data, std::size_t size);
  // Cuts the last chunk at the end of the stream and returns once every chunk has been
  // reported. False when a hash failed (the chunks reported are then not to be used).
  bool Finish();

 private:
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t filled = 0;
    std::vector<std::uint32_t> cuts;  // chunk ends inside the block, as offsets past the cut
    bool last = false;                // the stream ends with this block
  };
  // The threads' loops, and what they do with one block.
  void Cut();
  void Hash();
  void CutBlock(Block& block);
  bool HashBlock(const Block& block);  // false when a hash failed
  // Passes a filled block on to be cut and hashed.
  void Hand(Block* block);
  Block* TakeFree();
  void StopThreads();

  Chunker chunker_;
  OnChunk onChunk_;
  std::vector<Block> blocks_;
  Block* filling_ = nullptr;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Block*> free_;
  std::deque<Block*> toCut_;
  std::deque<Block*> toHash_;
  bool stopping_ = false;
  bool finished_ = false;  // the hashing thread has seen the last block
  bool failed_ = false;
  bool threaded_ = false;  // both threads run; otherwise Hand does their work

  // The hashing side's place in the stream.
  std::uint64_t streamAt_ = 0;    // stream offset of the block being hashed
  std::uint64_t chunkStart_ = 0;  // stream offset of the chunk being hashed
  Sha256Stream sha_;

  patcher::ThreadGroup threads_;  // the cutter and the hasher
};

}  // namespace vyr::patch
