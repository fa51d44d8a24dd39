// Hashes a download's bytes beside the transfer: a large file's pieces are copied into a
// small ring of buffers and hashed on a thread of its own, so receiving, writing and
// hashing overlap instead of taking turns. Small files are hashed inline: a thread each
// would cost more than it saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "patch/crypto.h"
#include "platform/parallel.h"

namespace vyr::patcher {

class HashPipe {
 public:
  // afterPiece (optional) runs after each piece is hashed, on the hashing thread once there
  // is one, with the bytes hashed so far: work that may block (starting writeback) there
  // does not hold up the transfer.
  explicit HashPipe(patch::Sha256Stream& stream, std::function<void(std::uint64_t)> afterPiece = {});
  // Hashes what is still queued, then ends the thread.
  ~HashPipe();
  HashPipe(const HashPipe&) = delete;
  HashPipe& operator=(const HashPipe&) = delete;

  // Adds bytes to the hash (in order); waits while every buffer is still queued.
  void Feed(const char* data, std::size_t size);
  // Returns once every byte fed is in the stream.
  void Drain();

 private:
  void Hash(const char* data, std::size_t size);

  patch::Sha256Stream& stream_;
  std::function<void(std::uint64_t)> afterPiece_;
  std::uint64_t inlineBytes_ = 0;
  std::uint64_t hashed_ = 0;  // by whichever thread hashes, one piece at a time
  std::mutex buffersMutex_;
  std::vector<std::shared_ptr<char[]>> free_;  // buffers not queued
  std::optional<WorkQueue> queue_;             // once the file outgrows inline hashing
};

}  // namespace vyr::patcher
