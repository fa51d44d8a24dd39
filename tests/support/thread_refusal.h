// Lets a test refuse new threads the way a system out of threads or address space does:
// pthread_create answers EAGAIN, which std::thread turns into std::system_error. POSIX
// only; a program whose tests use it lists thread_refusal.cpp among its sources.
#pragma once

namespace vyr::test {

// While it lives, the next `allowed` threads start and every later one is refused.
class RefuseThreads {
 public:
  explicit RefuseThreads(int allowed);
  ~RefuseThreads();
  RefuseThreads(const RefuseThreads&) = delete;
  RefuseThreads& operator=(const RefuseThreads&) = delete;
};

}  // namespace vyr::test
