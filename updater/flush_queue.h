// Flushes finished downloads to disk on background threads, so that the next transfer
// never waits for the disk; the install stage renames only files whose flush succeeded.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_ops.h"

namespace vyr::patcher {

class FlushQueue {
 public:
  // slots: one per download; threads: how many flushes run at once (the file system
  // merges their journal commits, so a few at once cost little more than one).
  FlushQueue(std::size_t slots, std::size_t threads);
  // Closes what is still queued without flushing it and joins the threads.
  ~FlushQueue();
  FlushQueue(const FlushQueue&) = delete;
  FlushQueue& operator=(const FlushQueue&) = delete;

  // Every file held is an open descriptor: past this many (queued or being flushed) the
  // next Add waits for a flush to end, so that a server faster than the disk never runs
  // the process out of descriptors (a desktop's limit is often 1024, some are 256).
  static constexpr std::size_t kMostHeld = 64;

  // Hands over the open file of download slot; it is flushed and closed in the background.
  // Waits while kMostHeld files are held already.
  void Add(std::size_t slot, std::unique_ptr<OutputFile> file);
  // Waits until every file handed over is flushed and closed.
  void Finish();
  // Waits until slot's file, handed over already, is flushed and closed (or failed to be).
  void Wait(std::size_t slot);
  // After Finish: whether slot's file reached the disk, and why not.
  bool Flushed(std::size_t slot, FileError& error) const;

 private:
  struct Result {
    bool finished = false;  // flushed and closed, or failed to be
    bool done = false;
    FileError error;
  };
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::condition_variable room_;
  std::deque<std::pair<std::size_t, std::unique_ptr<OutputFile>>> queue_;
  std::vector<Result> results_;
  std::size_t busy_ = 0;
  bool closing_ = false;
  bool discard_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vyr::patcher
