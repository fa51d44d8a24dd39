#include "patch/chunk_stream.h"

#include <cstring>

#include "patch/crypto.h"

namespace vyr::patch {
namespace {

constexpr std::size_t kBlockSize = 512u << 10;
// Enough blocks that the caller, the cutter and the hasher each have one to work on and
// one in hand; 2 MiB in all, whatever the stream's length.
constexpr std::size_t kBlocks = 4;

ChunkHash HashOf(const Sha256Digest& digest) {
  ChunkHash hash = 0;
  for (int i = 7; i >= 0; --i) hash = (hash << 8) | digest[static_cast<std::size_t>(i)];
  return hash;
}

}  // namespace

bool HashChunk(const void* data, std::size_t length, ChunkHash& hash) {
  Sha256Digest digest;
  if (!Sha256(data, length, digest)) return false;
  hash = HashOf(digest);
  return true;
}

ChunkStream::ChunkStream(const ChunkParams& params, OnChunk onChunk)
    : chunker_(params), onChunk_(std::move(onChunk)), blocks_(kBlocks) {
  for (Block& block : blocks_) {
    block.bytes.reset(new std::uint8_t[kBlockSize]);
    free_.push_back(&block);
  }
  const bool cutting = threads_.Start([this] { Cut(); });
  threaded_ = cutting && threads_.Start([this] { Hash(); });
  if (!threaded_ && cutting) {  // the cutter alone would wait for a hasher that never comes
    StopThreads();
    stopping_ = false;
  }
}

ChunkStream::~ChunkStream() { StopThreads(); }

void ChunkStream::StopThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  threads_.JoinAll();
}

ChunkStream::Block* ChunkStream::TakeFree() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !free_.empty(); });
  Block* block = free_.back();
  free_.pop_back();
  block->filled = 0;
  block->cuts.clear();
  block->last = false;
  return block;
}

void ChunkStream::Hand(Block* block) {
  if (!threaded_) {  // the caller cuts and hashes it itself
    CutBlock(*block);
    const bool failed = !HashBlock(*block);
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed) failed_ = true;
    free_.push_back(block);
    if (block->last) finished_ = true;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    toCut_.push_back(block);
  }
  changed_.notify_all();
}

void ChunkStream::Add(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    if (filling_ == nullptr) filling_ = TakeFree();
    const std::size_t room = kBlockSize - filling_->filled;
    const std::size_t piece = size < room ? size : room;
    std::memcpy(filling_->bytes.get() + filling_->filled, bytes, piece);
    filling_->filled += piece;
    bytes += piece;
    size -= piece;
    if (filling_->filled == kBlockSize) {
      Hand(filling_);
      filling_ = nullptr;
    }
  }
}

bool ChunkStream::Finish() {
  if (filling_ == nullptr) filling_ = TakeFree();
  filling_->last = true;
  Hand(filling_);
  filling_ = nullptr;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return finished_; });
  return !failed_;
}

void ChunkStream::CutBlock(Block& block) {
  std::size_t at = 0;
  while (at < block.filled) {
    bool cut = false;
    at += chunker_.Next(block.bytes.get() + at, block.filled - at, cut);
    if (cut) block.cuts.push_back(static_cast<std::uint32_t>(at));
  }
  if (block.last && chunker_.pending() > 0) {
    block.cuts.push_back(static_cast<std::uint32_t>(block.filled));
    chunker_.Reset();
  }
}

bool ChunkStream::HashBlock(const Block& block) {
  bool failed = false;
  std::uint32_t from = 0;
  for (std::uint32_t cut : block.cuts) {
    Sha256Digest digest;
    if (!sha_.Update(block.bytes.get() + from, cut - from) || !sha_.Finish(digest)) failed = true;
    const std::uint64_t end = streamAt_ + cut;
    if (!failed) onChunk_(chunkStart_, static_cast<std::uint32_t>(end - chunkStart_), HashOf(digest));
    chunkStart_ = end;
    sha_ = Sha256Stream();
    from = cut;
  }
  if (from < block.filled && !sha_.Update(block.bytes.get() + from, block.filled - from)) failed = true;
  streamAt_ += block.filled;
  return !failed;
}

void ChunkStream::Cut() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !toCut_.empty(); });
    if (stopping_) return;
    Block* block = toCut_.front();
    toCut_.pop_front();
    lock.unlock();
    CutBlock(*block);
    lock.lock();
    toHash_.push_back(block);
    changed_.notify_all();
  }
}

void ChunkStream::Hash() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !toHash_.empty(); });
    if (stopping_) return;
    Block* block = toHash_.front();
    toHash_.pop_front();
    lock.unlock();
    const bool failed = !HashBlock(*block);
    lock.lock();
    if (failed) failed_ = true;
    free_.push_back(block);
    if (block->last) finished_ = true;
    changed_.notify_all();
  }
}

}  // namespace vyr::patch
