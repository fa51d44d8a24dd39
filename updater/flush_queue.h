// Flushes finished downloads to disk on background threads, so that the next transfer
// never waits for the disk; the install stage renames only files whose flush succeeded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/file_ops.h"
#include "platform/parallel.h"

namespace vyr::patcher {

class FlushQueue {
 public:
  // Every file held is an open descriptor: past this many (queued or being flushed) the
  // next Add waits for a flush to end, so that a server faster than the disk never runs
  // the process out of descriptors (a desktop's limit is often 1024, some are 256).
  static constexpr std::size_t kMostHeld = 64;

  // slots: one per download; threads: how many flushes run at once (the file system
  // merges their journal commits, so a few at once cost little more than one).
  FlushQueue(std::size_t slots, std::size_t threads);
  // Closes what is still queued without flushing it.
  ~FlushQueue();
  FlushQueue(const FlushQueue&) = delete;
  FlushQueue& operator=(const FlushQueue&) = delete;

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
  struct Slot {
    std::unique_ptr<OutputFile> file;  // until its flush
    bool finished = false;             // flushed and closed, or failed to be
    bool done = false;
    FileError error;
  };
  void Flush(Slot& slot);

  std::vector<Slot> slots_;  // each touched by one job at a time; its end under mutex_
  std::atomic<bool> discard_{false};
  std::mutex mutex_;
  std::condition_variable finished_;
  WorkQueue queue_;  // last: its jobs end before the slots go
};

}  // namespace vyr::patcher
