// Hashes a download's bytes beside the transfer: a large file's pieces are copied into a
// small ring of buffers and hashed on a thread of its own, so receiving, writing and
// hashing overlap instead of taking turns. Small files are hashed inline: a thread each
// would cost more than it saves.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "patch/crypto.h"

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
  void Work();

  patch::Sha256Stream& stream_;
  std::function<void(std::uint64_t)> afterPiece_;
  std::uint64_t inlineBytes_ = 0;
  std::uint64_t hashed_ = 0;
  std::vector<std::unique_ptr<char[]>> buffers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::size_t, std::size_t>> queued_;  // buffer, bytes
  std::vector<std::size_t> free_;
  bool busy_ = false;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace vyr::patcher
