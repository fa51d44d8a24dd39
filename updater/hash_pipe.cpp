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
  if (!thread_.joinable()) return;
  Drain();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void HashPipe::Feed(const char* data, std::size_t size) {
  if (!thread_.joinable()) {
    if (inlineBytes_ + size <= kInlineBytes) {
      inlineBytes_ += size;
      stream_.Update(data, size);
      hashed_ += size;
      if (afterPiece_) afterPiece_(hashed_);
      return;
    }
    for (std::size_t i = 0; i < kBuffers; ++i) {
      buffers_.emplace_back(new char[kBufferSize]);
      free_.push_back(i);
    }
    thread_ = std::thread([this] { Work(); });
  }
  while (size > 0) {
    const std::size_t piece = size < kBufferSize ? size : kBufferSize;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty(); });
    const std::size_t buffer = free_.back();
    free_.pop_back();
    lock.unlock();
    std::memcpy(buffers_[buffer].get(), data, piece);
    lock.lock();
    queued_.emplace_back(buffer, piece);
    lock.unlock();
    changed_.notify_all();
    data += piece;
    size -= piece;
  }
}

void HashPipe::Drain() {
  if (!thread_.joinable()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queued_.empty() && !busy_; });
}

void HashPipe::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || !queued_.empty(); });
    if (queued_.empty()) return;
    auto [buffer, bytes] = queued_.front();
    queued_.pop_front();
    busy_ = true;
    lock.unlock();
    stream_.Update(buffers_[buffer].get(), bytes);
    hashed_ += bytes;
    if (afterPiece_) afterPiece_(hashed_);
    lock.lock();
    busy_ = false;
    free_.push_back(buffer);
    changed_.notify_all();
  }
}

}  // namespace vyr::patcher
