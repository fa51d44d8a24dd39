// pthread_create of the test program itself comes before the C library's, so every
// std::thread the code under test starts asks it first.
#include "thread_refusal.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> threadsLeft{-1};  // -1: none refused

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  for (int left = threadsLeft.load(); left >= 0;) {
    if (left == 0) return EAGAIN;
    if (threadsLeft.compare_exchange_weak(left, left - 1)) break;
  }
  return real(thread, attributes, start, argument);
}

namespace vyr::test {

RefuseThreads::RefuseThreads(int allowed) { threadsLeft.store(allowed); }
RefuseThreads::~RefuseThreads() { threadsLeft.store(-1); }

}  // namespace vyr::test
