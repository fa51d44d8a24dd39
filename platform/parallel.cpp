#include "platform/parallel.h"

#include <algorithm>
#include <chrono>

namespace vyr::patcher {

std::size_t WorkerThreads(std::size_t items, std::size_t most) {
  const std::size_t cores = std::thread::hardware_concurrency();
  return std::max<std::size_t>(1, std::min({items, cores == 0 ? std::size_t{1} : cores, most}));
}

bool ThreadGroup::Start(std::function<void()> work) {
  try {
    threads_.reserve(threads_.size() + 1);  // so that a thread that started is always kept
    threads_.emplace_back(std::move(work));
    return true;
  } catch (const std::exception&) {  // std::system_error from the system, or no memory
    return false;
  }
}

void ThreadGroup::JoinAll() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

void ParallelFor(std::size_t count, const ParallelWork& how,
                 const std::function<void(std::size_t item, std::size_t worker)>& body) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t working = 0;  // threads of the group still taking items
  std::exception_ptr failure;
  auto fail = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    if (!failure) failure = std::current_exception();
    failed.store(true);
  };
  // Works on the next item; false once there is none to take.
  auto takeOne = [&](std::size_t worker) {
    if (failed.load() || (how.stop && how.stop->load())) return false;
    const std::size_t item = next.fetch_add(1);
    if (item >= count) return false;
    try {
      body(item, worker);
    } catch (...) {
      fail();
      return false;
    }
    return true;
  };
  auto lastly = [&](std::size_t worker) {
    if (!how.afterItems || failed.load()) return;
    try {
      how.afterItems(worker);
    } catch (...) {
      fail();
    }
  };

  const bool watching = static_cast<bool>(how.watch);
  const std::size_t wanted = std::max<std::size_t>(how.threads, 1);
  ThreadGroup group;
  // The calling thread is worker 0 when it does not watch.
  for (std::size_t worker = watching ? 0 : 1; worker < wanted; ++worker) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++working;
    }
    const bool started = group.Start([&, worker] {
      while (takeOne(worker)) {
      }
      lastly(worker);
      std::lock_guard<std::mutex> lock(mutex);
      --working;
      ended.notify_all();
    });
    if (!started) {
      std::lock_guard<std::mutex> lock(mutex);
      --working;
      break;
    }
  }
  try {
    if (!watching) {
      while (takeOne(0)) {
      }
      lastly(0);
    } else if (group.size() == 0) {
      while (takeOne(0)) how.watch();
      lastly(0);
    } else {
      std::unique_lock<std::mutex> lock(mutex);
      while (working > 0) {
        ended.wait_for(lock, std::chrono::milliseconds(how.watchMs));
        lock.unlock();
        how.watch();
        lock.lock();
      }
    }
  } catch (...) {  // from watch: the others stop at their next item
    failed.store(true);
    group.JoinAll();
    throw;
  }
  group.JoinAll();
  if (watching) how.watch();
  if (failure) std::rethrow_exception(failure);
}

WorkQueue::WorkQueue(std::size_t threads, std::size_t mostHeld) : mostHeld_(std::max<std::size_t>(mostHeld, 1)) {
  for (std::size_t i = 0; i < threads; ++i) {
    if (!threads_.Start([this] { Work(); })) break;
  }
}

WorkQueue::~WorkQueue() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queued_.empty() && running_ == 0; });
    closing_ = true;
  }
  work_.notify_all();
  threads_.JoinAll();
}

void WorkQueue::Post(std::function<void()> job) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (threads_.size() == 0) {
    lock.unlock();
    try {
      job();
    } catch (...) {
      lock.lock();
      if (!failure_) failure_ = std::current_exception();
    }
    return;
  }
  room_.wait(lock, [this] { return queued_.size() + running_ < mostHeld_; });
  queued_.push_back(std::move(job));
  lock.unlock();
  work_.notify_one();
}

void WorkQueue::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [this] { return queued_.empty() && running_ == 0; });
  if (!failure_) return;
  std::exception_ptr failure = failure_;
  failure_ = nullptr;
  std::rethrow_exception(failure);
}

void WorkQueue::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return closing_ || !queued_.empty(); });
    if (queued_.empty()) return;
    std::function<void()> job = std::move(queued_.front());
    queued_.pop_front();
    ++running_;
    lock.unlock();
    try {
      job();
    } catch (...) {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!failure_) failure_ = std::current_exception();
    }
    job = nullptr;  // what it holds goes before the queue counts it done
    lock.lock();
    --running_;
    // The producer and whoever waits for the queue to empty wait on the same signal.
    room_.notify_all();
  }
}

}  // namespace vyr::patcher
