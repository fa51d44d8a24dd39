#include "updater/hash_pool.h"

#include <memory>

#include "platform/parallel.h"

namespace vyr::patcher {

namespace {
constexpr std::size_t kMostHashThreads = 8;
}  // namespace

bool HashAll(std::vector<HashTask>& tasks, const HashTaskPath& pathOf, const std::atomic<bool>& cancel,
             const HashReport& report) {
  std::atomic<std::uint64_t> bytesHashed{0};
  // Set by the worker that hashed the task; thousands of small files end within one report,
  // so no lock is taken per file.
  std::unique_ptr<std::atomic<bool>[]> finished(new std::atomic<bool>[tasks.size()]);
  for (std::size_t i = 0; i < tasks.size(); ++i) finished[i].store(false, std::memory_order_relaxed);
  std::size_t first = 0;

  ParallelWork how;
  how.threads = WorkerThreads(tasks.size(), kMostHashThreads);
  how.stop = &cancel;
  // Reports at a steady pace: thousands of small files end within one frame.
  how.watchMs = 20;
  how.watch = [&] {
    while (first < tasks.size() && finished[first].load(std::memory_order_acquire)) ++first;
    report(first, bytesHashed.load());
  };
  ParallelFor(tasks.size(), how, [&](std::size_t i, std::size_t) {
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
  });
  return !cancel.load() && first == tasks.size();
}

}  // namespace vyr::patcher
