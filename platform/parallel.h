// The one way the program runs work on several threads: threads started through a
// ThreadGroup, which joins them whatever happens, and the two shapes the engine's stages
// need on top of it. A thread the system will not start (too many threads, no address space for
// its stack) only means less work at once: the calling thread does the rest, so no item
// or job is ever lost and nothing is left unjoined.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vyr::patcher {

// min(items, cores, most), at least 1: how many threads a pool of work is worth.
std::size_t WorkerThreads(std::size_t items, std::size_t most);

// Threads that are joined when the group ends (or by JoinAll), never left running.
class ThreadGroup {
 public:
  ThreadGroup() = default;
  ~ThreadGroup() { JoinAll(); }
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // Starts one more thread running work; false when the system would not start it.
  bool Start(std::function<void()> work);
  void JoinAll();
  std::size_t size() const { return threads_.size(); }

 private:
  std::vector<std::thread> threads_;
};

struct ParallelWork {
  // Workers, each on a thread of its own (the calling thread among them unless it
  // watches); the caller keeps it to what the items are worth.
  std::size_t threads = 1;
  // Once set, no further item is started; those under way finish.
  const std::atomic<bool>* stop = nullptr;
  // When set, the calling thread works on no item while other threads do: it calls watch
  // every watchMs and once when every item has ended. Where no other thread could be
  // started it works on the items itself and watches between them.
  std::function<void()> watch;
  int watchMs = 20;
  // When set, each worker calls it once no item is left to take, before it ends: a worker
  // with nothing of its own may still help those that are busy.
  std::function<void(std::size_t worker)> afterItems;
};

// Calls body(item, worker) once for every item in [0, count), handing the items out in
// order to whichever worker is free; worker is in [0, threads), the same for every item
// one thread works on (state a worker keeps from item to item lives by it). Returns when
// every started item has ended. An exception from body stops the handing out and is
// thrown again here once the others have ended.
void ParallelFor(std::size_t count, const ParallelWork& how,
                 const std::function<void(std::size_t item, std::size_t worker)>& body);

// Jobs done in the background, in the order given when there is one thread: a queue
// whose producers wait while mostHeld jobs are queued or running.
class WorkQueue {
 public:
  WorkQueue(std::size_t threads, std::size_t mostHeld);
  // Waits for every job posted, then ends the threads.
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Queues job, first waiting for room. Without a thread of its own the job runs here.
  void Post(std::function<void()> job);
  // Returns once every job posted has ended; throws the first exception a job threw.
  void Wait();

 private:
  void Work();

  const std::size_t mostHeld_;
  std::mutex mutex_;
  std::condition_variable work_;  // a job was queued, or the queue closes
  std::condition_variable room_;  // a job ended: room for a producer, maybe idle
  std::deque<std::function<void()>> queued_;
  std::size_t running_ = 0;
  bool closing_ = false;
  std::exception_ptr failure_;
  ThreadGroup threads_;  // last: ended before the queue it works on
};

}  // namespace vyr::patcher
