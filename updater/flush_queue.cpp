#include "updater/flush_queue.h"

namespace vyr::patcher {

FlushQueue::FlushQueue(std::size_t slots, std::size_t threads) : results_(slots) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

FlushQueue::~FlushQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    discard_ = true;  // a run that ends early need not wait for the disk
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void FlushQueue::Add(std::size_t slot, std::unique_ptr<OutputFile> file) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queue_.size() + busy_ < kMostHeld; });
    queue_.emplace_back(slot, std::move(file));
  }
  wake_.notify_one();
}

void FlushQueue::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
}

void FlushQueue::Wait(std::size_t slot) {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [&] { return results_[slot].finished; });
}

bool FlushQueue::Flushed(std::size_t slot, FileError& error) const {
  const Result& result = results_[slot];
  if (!result.done) {
    error = result.error.step.empty() ? FileError{"fsync", 0} : result.error;
    return false;
  }
  return true;
}

void FlushQueue::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;
    auto [slot, file] = std::move(queue_.front());
    queue_.pop_front();
    const bool discard = discard_;
    ++busy_;
    lock.unlock();
    FileError error;
    bool done = (discard || file->Flush(error)) && file->Close(error) && !discard;
    file.reset();
    lock.lock();
    results_[slot].finished = true;
    results_[slot].done = done;
    results_[slot].error = error;
    --busy_;
    room_.notify_one();
    idle_.notify_all();  // Finish waits for all, Wait for one
  }
}

}  // namespace vyr::patcher
