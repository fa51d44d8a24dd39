/*
 * Add parks an open file in its slot and posts a job that flushes and closes it, then publishes
 * the outcome under mutex_ for Wait. Flushed reads that outcome without the lock, so call it only
 * after Finish or Wait.
 */
#include "updater/flush_queue.h"

namespace vyr::patcher {

FlushQueue::FlushQueue(std::size_t slots, std::size_t threads) : slots_(slots), queue_(threads, kMostHeld) {}

// A run that ends early need not wait for the disk: what is still queued is only closed.
FlushQueue::~FlushQueue() { discard_.store(true); }

void FlushQueue::Add(std::size_t slot, std::unique_ptr<OutputFile> file) {
  slots_[slot].file = std::move(file);
  queue_.Post([this, slot] { Flush(slots_[slot]); });
}

void FlushQueue::Finish() { queue_.Wait(); }

void FlushQueue::Wait(std::size_t slot) {
  std::unique_lock<std::mutex> lock(mutex_);
  finished_.wait(lock, [&] { return slots_[slot].finished; });
}

bool FlushQueue::Flushed(std::size_t slot, FileError& error) const {
  const Slot& result = slots_[slot];
  if (!result.done) {
    // A slot with no recorded error, such as one never added, still reports a step.
    error = result.error.step.empty() ? FileError{"fsync", 0} : result.error;
    return false;
  }
  return true;
}

void FlushQueue::Flush(Slot& slot) {
  const bool discard = discard_.load();
  FileError error;
  // Discarding skips the flush but still closes, and never counts as done; a failed flush skips
  // Close.
  const bool done = (discard || slot.file->Flush(error)) && slot.file->Close(error) && !discard;
  slot.file.reset();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slot.finished = true;
    slot.done = done;
    slot.error = error;
  }
  finished_.notify_all();
}

}  // namespace vyr::patcher
