// One worker thread for the window's file and system work (the settings file, the
// display modes), so none of it runs inside a frame or blocks drawing. A job runs on the
// worker and returns what the UI thread does with its result; RunFinished runs those on
// the UI thread, in the order the jobs were posted. Should the system refuse the worker
// its thread, the jobs run on the thread that posts them: slower, never lost.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/parallel.h"

namespace vyr::patcher {

class BackgroundWork {
 public:
  // What a job hands back to the UI thread.
  using Finish = std::function<void()>;
  using Job = std::function<Finish()>;

  BackgroundWork() = default;
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;
  // Waits for the posted jobs; their finishing parts are dropped.
  ~BackgroundWork();

  // Queues a job; the worker starts with the first one.
  void Post(Job job);
  // UI thread: the finishing parts of the jobs done so far. True when any ran.
  bool RunFinished();
  // Whether jobs are queued or running, or finished parts wait for RunFinished.
  bool Busy() const;
  // Waits until every posted job has run (their finishing parts stay for RunFinished).
  void WaitIdle();

 private:
  void Work();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  std::deque<Finish> finished_;
  bool running_ = false;  // the worker is inside a job
  bool stopping_ = false;
  bool started_ = false;  // the worker's thread was asked for
  ThreadGroup worker_;    // last: joined before what it works on goes
};

}  // namespace vyr::patcher
