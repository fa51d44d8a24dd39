#include "updater/hash_pipe.h"

#include <cstring>

namespace vyr::patcher {
namespace {

// Below this a file is hashed inline (nearly every small file ends first).
constexpr std::uint64_t kInlineBytes = 4u << 20;
constexpr std::size_t kBuffers = 4;
constexpr std::size_t kBufferSize = 256u << 10;  // one piece of the HTTP client

}  // namespace

HashPipe::HashPipe(patch::Sha256Stream& stream, std::function<void(std::uint64_t)> afterPiece)
    : stream_(stream), afterPiece_(std::move(afterPiece)) {}

HashPipe::~HashPipe() {
  try {
    Drain();
  } catch (...) {  // a piece that failed to hash leaves the digest wrong, which is seen
  }
}

void HashPipe::Hash(const char* data, std::size_t size) {
  stream_.Update(data, size);
  hashed_ += size;
  if (afterPiece_) afterPiece_(hashed_);
}

void HashPipe::Feed(const char* data, std::size_t size) {
  if (!queue_) {
    if (inlineBytes_ + size <= kInlineBytes) {
      inlineBytes_ += size;
      Hash(data, size);
      return;
    }
    for (std::size_t i = 0; i < kBuffers; ++i) free_.emplace_back(new char[kBufferSize]);
    // One thread keeps the pieces in order. One buffer is always being filled, so at most
    // the others are queued.
    queue_.emplace(1, kBuffers - 1);
  }
  while (size > 0) {
    const std::size_t piece = size < kBufferSize ? size : kBufferSize;
    std::shared_ptr<char[]> buffer;
    {
      std::lock_guard<std::mutex> lock(buffersMutex_);
      buffer = std::move(free_.back());
      free_.pop_back();
    }
    std::memcpy(buffer.get(), data, piece);
    queue_->Post([this, buffer, piece] {
      Hash(buffer.get(), piece);
      std::lock_guard<std::mutex> lock(buffersMutex_);
      free_.push_back(buffer);
    });
    data += piece;
    size -= piece;
  }
}

void HashPipe::Drain() {
  if (queue_) queue_->Wait();
}

}  // namespace vyr::patcher
