// Hashes a list of files on a pool of worker threads, min(cores, 8), while the calling
// thread reports progress in list order.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "patch/crypto.h"
#include "platform/input_file.h"

namespace vyr::patcher {

// What the pool learned of one file.
struct HashTask {
  bool hashed = false;        // read to the end without an error
  std::uint64_t bytes = 0;    // bytes read
  patch::Sha256Digest digest{};
  bool unchanged = false;     // the open file's size and write time were the same before and after
  FileStamp stamp;            // as it was after the last read
};

// Called on the calling thread about every 20 ms and once at the end: the first task
// not yet finished (tasks.size() once all are) and the bytes hashed so far in all tasks.
using HashReport = std::function<void(std::size_t firstUnfinished, std::uint64_t bytesHashed)>;

// The full path of task i's file; called on the workers, so that making thousands of
// paths is shared out too.
using HashTaskPath = std::function<std::u16string(std::size_t task)>;

// Hashes every task; stops early (returning false) once cancel is set, which every
// worker reads after each MiB.
bool HashAll(std::vector<HashTask>& tasks, const HashTaskPath& pathOf, const std::atomic<bool>& cancel,
             const HashReport& report);

}  // namespace vyr::patcher
