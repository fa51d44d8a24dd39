#include "updater/hash_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vyr::patcher {

std::size_t HashWorkers(std::size_t tasks) {
  std::size_t cores = std::thread::hardware_concurrency();
  std::size_t workers = std::min<std::size_t>(cores == 0 ? 1 : cores, 8);
  return std::max<std::size_t>(1, std::min(workers, tasks));
}

bool HashAll(std::vector<HashTask>& tasks, const std::atomic<bool>& cancel, const HashReport& report) {
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> bytesHashed{0};
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<char> finished(tasks.size(), 0);  // guarded by mutex
  std::size_t running = HashWorkers(tasks.size());

  auto work = [&] {
    for (;;) {
      std::size_t i = next.fetch_add(1);
      if (i >= tasks.size() || cancel.load()) break;
      HashTask& task = tasks[i];
      patch::Sha256Stream stream;
      FileStamp before;
      std::uint64_t counted = 0;
      bool read = patch::HashFileInto(
          task.path, stream, task.bytes,
          [&](std::uint64_t soFar) {
            bytesHashed.fetch_add(soFar - counted);
            counted = soFar;
            return !cancel.load();
          },
          &before, &task.stamp);
      task.hashed = read && stream.Finish(task.digest);
      task.unchanged = task.hashed && before == task.stamp;
      std::lock_guard<std::mutex> lock(mutex);
      finished[i] = 1;
    }
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    changed.notify_one();
  };

  std::vector<std::thread> workers;
  for (std::size_t w = 0, n = running; w < n; ++w) workers.emplace_back(work);

  std::size_t first = 0;
  {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      while (first < tasks.size() && finished[first]) ++first;
      std::size_t shownFirst = first;
      bool done = running == 0;
      lock.unlock();
      report(shownFirst, bytesHashed.load());
      lock.lock();
      if (done) break;
      // Reports at a steady pace: thousands of small files end within one frame.
      changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return running == 0; });
    }
  }
  for (std::thread& worker : workers) worker.join();
  return !cancel.load() && first == tasks.size();
}

}  // namespace vyr::patcher
