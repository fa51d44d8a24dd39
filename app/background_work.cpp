#include "app/background_work.h"

#include <utility>

namespace vyr::patcher {

BackgroundWork::~BackgroundWork() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.JoinAll();
}

void BackgroundWork::Post(Job job) {
  std::unique_lock lock(mutex_);
  if (!started_) {
    started_ = true;
    worker_.Start([this] { Work(); });
  }
  if (worker_.size() == 0) {  // no thread: the job runs here, its finish still waits for RunFinished
    lock.unlock();
    Finish finish = job ? job() : Finish();
    lock.lock();
    if (finish) finished_.push_back(std::move(finish));
    return;
  }
  jobs_.push_back(std::move(job));
  lock.unlock();
  wake_.notify_one();
}

void BackgroundWork::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A window closing with jobs queued still runs them: a save is not dropped.
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = true;
    lock.unlock();
    Finish finish = job ? job() : Finish();
    lock.lock();
    running_ = false;
    if (finish) finished_.push_back(std::move(finish));
    if (jobs_.empty()) idle_.notify_all();
  }
}

bool BackgroundWork::RunFinished() {
  std::deque<Finish> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(finished_);
  }
  for (Finish& finish : done) finish();
  return !done.empty();
}

bool BackgroundWork::Busy() const {
  std::lock_guard lock(mutex_);
  return running_ || !jobs_.empty() || !finished_.empty();
}

void BackgroundWork::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !running_ && jobs_.empty(); });
}

}  // namespace vyr::patcher
