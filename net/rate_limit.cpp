#include "net/rate_limit.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vyr::patcher {

namespace {

// Unused time a connection may make up for with a short burst (after hashing a file or
// opening a connection), kept small so no 10 s stretch goes far over the limit.
constexpr int64_t kCreditUs = 100000;
// Waits are cut into slices so a cancel or a changed limit is seen quickly.
constexpr int64_t kSliceUs = 20000;
constexpr uint64_t kSmallestPiece = 4096;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void RateLimit::Set(uint64_t bytesPerSecond) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A new limit starts from now: debts run up under the old one are forgiven.
  paidUntilUs_ = NowUs();
  rate_.store(bytesPerSecond);
}

uint64_t RateLimit::Pay(uint64_t n, const std::atomic<bool>& cancel) {
  const int64_t started = NowUs();
  int64_t until = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t rate = rate_.load();
    if (rate == 0 || n == 0) return 0;
    const int64_t cost = static_cast<int64_t>(static_cast<double>(n) * 1e6 / static_cast<double>(rate));
    paidUntilUs_ = std::max(paidUntilUs_, started - kCreditUs) + cost;
    until = paidUntilUs_;
  }
  const uint64_t rateWhenPaid = rate_.load();
  for (;;) {
    const int64_t now = NowUs();
    if (now >= until || cancel.load() || rate_.load() != rateWhenPaid) {
      return static_cast<uint64_t>(now - started) / 1000;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::min(until - now, kSliceUs)));
  }
}

uint64_t RateLimit::PieceSize(uint64_t fullPiece) const {
  const uint64_t rate = rate_.load();
  if (rate == 0) return fullPiece;
  return std::clamp<uint64_t>(rate / 16, std::min(kSmallestPiece, fullPiece), fullPiece);
}

}  // namespace vyr::patcher
