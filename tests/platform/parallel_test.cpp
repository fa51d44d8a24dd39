// The thread helpers: every item once, stop, a throwing item while another runs
// on, and the bounded background queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/parallel.h"
#ifndef _WIN32
#include "thread_refusal.h"
#endif

namespace vyr::patcher {
namespace {

using namespace std::chrono_literals;

TEST(ParallelFor, EveryItemOnceAndEachWorkerOnOneThread) {
  const struct {
    std::size_t count;
    std::size_t threads;
    bool watch;
  } cases[] = {{0, 4, false}, {0, 4, true}, {1, 8, false}, {7, 3, true}, {1000, 8, false}, {1000, 8, true}, {50, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " items, " << c.threads << " threads, watch " << c.watch);
    std::vector<std::atomic<int>> seen(c.count);
    std::mutex mutex;
    std::vector<std::thread::id> threadOf(c.threads);
    bool sameThread = true;
    int watched = 0;
    ParallelWork how;
    how.threads = c.threads;
    if (c.watch) how.watch = [&] { ++watched; };
    how.watchMs = 1;
    ParallelFor(c.count, how, [&](std::size_t item, std::size_t worker) {
      ASSERT_LT(worker, c.threads);
      ++seen[item];
      std::lock_guard<std::mutex> lock(mutex);
      if (threadOf[worker] == std::thread::id()) threadOf[worker] = std::this_thread::get_id();
      sameThread = sameThread && threadOf[worker] == std::this_thread::get_id();
      if (c.count > 100) std::this_thread::sleep_for(10us);
    });
    for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(seen[i].load(), 1) << "item " << i;
    EXPECT_TRUE(sameThread);
    if (c.watch) {
      EXPECT_GE(watched, 1) << "the watch runs at least once, at the end";
    }
  }
}

TEST(ParallelFor, StopEndsTheHandingOut) {
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  ParallelWork how;
  how.threads = 4;
  how.stop = &stop;
  ParallelFor(10000, how, [&](std::size_t item, std::size_t) {
    ++started;
    if (item == 20) stop.store(true);
  });
  // The items under way when stop was set finish; no more are started.
  EXPECT_GE(started.load(), 21);
  EXPECT_LT(started.load(), 100);
}

// An item that throws while another runs on (the folder walk failing while the cache is
// read beside it): the other finishes, every thread is joined, and the exception arrives
// at the caller, on whichever thread the throwing item ran.
TEST(ParallelFor, AThrowingItemWaitsForTheOthersAndReachesTheCaller) {
  for (const bool watch : {false, true}) {
    for (const std::size_t thrower : {std::size_t{0}, std::size_t{1}}) {
      SCOPED_TRACE(testing::Message() << "item " << thrower << " throws, watch " << watch);
      std::atomic<bool> otherStarted{false};
      std::atomic<bool> otherEnded{false};
      ParallelWork how;
      how.threads = 2;
      if (watch) how.watch = [] {};
      bool caught = false;
      try {
        ParallelFor(2, how, [&](std::size_t item, std::size_t) {
          if (item == thrower) {
            for (int i = 0; i < 1000 && !otherStarted.load(); ++i) std::this_thread::sleep_for(1ms);
            throw std::runtime_error("walk failed");
          }
          otherStarted.store(true);
          std::this_thread::sleep_for(100ms);
          otherEnded.store(true);
        });
      } catch (const std::runtime_error& e) {
        caught = std::string(e.what()) == "walk failed";
      }
      EXPECT_TRUE(caught);
      ASSERT_TRUE(otherStarted.load());
      EXPECT_TRUE(otherEnded.load()) << "the exception came before the other item ended";
    }
  }
}

#ifndef _WIN32
// Threads the system will not start: the items go to the threads that did start, or to
// the caller, each once, and a watching caller still watches.
TEST(ParallelFor, ThreadsThatCannotStartLeaveTheItemsToTheOthers) {
  for (const int allowed : {0, 1}) {
    for (const bool watch : {false, true}) {
      SCOPED_TRACE(testing::Message() << allowed << " threads start, watch " << watch);
      std::vector<std::atomic<int>> seen(200);
      int watched = 0;
      ParallelWork how;
      how.threads = 4;
      if (watch) how.watch = [&] { ++watched; };
      how.watchMs = 1;
      {
        test::RefuseThreads refuse(allowed);
        ParallelFor(seen.size(), how, [&](std::size_t item, std::size_t worker) {
          ASSERT_LT(worker, how.threads);
          ++seen[item];
        });
      }
      for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].load(), 1) << "item " << i;
      if (watch) {
        EXPECT_GE(watched, 1);
      }
    }
  }
}
#endif

TEST(WorkQueue, OneThreadKeepsTheOrderAndTheBoundHolds) {
  constexpr std::size_t kMostHeld = 3;
  std::vector<int> order;
  std::atomic<int> held{0};
  std::atomic<int> mostSeen{0};
  {
    WorkQueue queue(1, kMostHeld);
    for (int i = 0; i < 50; ++i) {
      const int now = ++held;
      for (int seen = mostSeen.load(); now > seen && !mostSeen.compare_exchange_weak(seen, now);) {
      }
      queue.Post([&, i] {
        std::this_thread::sleep_for(200us);
        order.push_back(i);
        --held;
      });
    }
    queue.Wait();
    EXPECT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    // The one being posted, beside those queued or running.
    EXPECT_LE(mostSeen.load(), static_cast<int>(kMostHeld) + 1);
  }
}

TEST(WorkQueue, WaitThrowsWhatAJobThrewAndTheQueueGoesOn) {
  WorkQueue queue(2, 8);
  std::atomic<int> done{0};
  queue.Post([] { throw std::runtime_error("flush failed"); });
  for (int i = 0; i < 10; ++i) queue.Post([&] { ++done; });
  EXPECT_THROW(queue.Wait(), std::runtime_error);
  EXPECT_EQ(done.load(), 10);
  queue.Post([&] { ++done; });
  EXPECT_NO_THROW(queue.Wait());
  EXPECT_EQ(done.load(), 11);
}

}  // namespace
}  // namespace vyr::patcher
