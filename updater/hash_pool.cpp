#include "updater/hash_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vyr::patcher {

std::size_t HashWorkers(std::size_t tasks) {
  std::size_t cores = std::thread::hardware_concurrency();
  std::size_t workers = std::min<std::size_t>(cores == 0 ? 1 : cores, 8);
  return std::max<std::size_t>(1, std::min(workers, tasks));
}

bool HashAll(std::vector<HashTask>& tasks, const HashTaskPath& pathOf, const std::atomic<bool>& cancel,
             const HashReport& report) {
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> bytesHashed{0};
  // Set by the worker that hashed the task; thousands of small files end within one report,
  // so no lock is taken per file.
  std::unique_ptr<std::atomic<bool>[]> finished(new std::atomic<bool>[tasks.size()]);
  for (std::size_t i = 0; i < tasks.size(); ++i) finished[i].store(false, std::memory_order_relaxed);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t running = HashWorkers(tasks.size());  // guarded by mutex

  auto work = [&] {
    for (;;) {
      std::size_t i = next.fetch_add(1);
      if (i >= tasks.size() || cancel.load()) break;
      HashTask& task = tasks[i];
      patch::Sha256Stream stream;
      FileStamp before;
      std::uint64_t counted = 0;
      bool read = patch::HashFileInto(
          pathOf(i), stream, task.bytes,
          [&](std::uint64_t soFar) {
            bytesHashed.fetch_add(soFar - counted, std::memory_order_relaxed);
            counted = soFar;
            return !cancel.load();
          },
          &before, &task.stamp);
      task.hashed = read && stream.Finish(task.digest);
      task.unchanged = task.hashed && before == task.stamp;
      finished[i].store(true, std::memory_order_release);
    }
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    changed.notify_one();
  };

  std::vector<std::thread> workers;
  for (std::size_t w = 0, n = running; w < n; ++w) workers.emplace_back(work);

  std::size_t first = 0;
  for (;;) {
    bool done = false;
    {
      std::unique_lock<std::mutex> lock(mutex);
      done = running == 0;
    }
    while (first < tasks.size() && finished[first].load(std::memory_order_acquire)) ++first;
    report(first, bytesHashed.load());
    if (done) break;
    // Reports at a steady pace: thousands of small files end within one frame.
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return running == 0; });
  }
  for (std::thread& worker : workers) worker.join();
  return !cancel.load() && first == tasks.size();
}

}  // namespace vyr::patcher
