// A download speed limit shared by every connection of a run. Each connection pays for
// the piece it has just read before it reads the next, so all of them together keep to
// the limit however many there are.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vyr::patcher {

class RateLimit {
 public:
  // Bytes per second for all connections together; 0 lifts the limit. May be changed at
  // any time from any thread: waits in progress follow the new value.
  void Set(uint64_t bytesPerSecond);
  uint64_t BytesPerSecond() const { return rate_.load(); }

  // Waits until n more bytes fit within the limit. Returns early, with what it waited so
  // far, once cancel is set or the limit is lifted. The milliseconds waited.
  uint64_t Pay(uint64_t n, const std::atomic<bool>& cancel);

  // The read size that keeps one connection's bursts small beside the limit (about a
  // sixteenth of a second's worth), at most fullPiece.
  uint64_t PieceSize(uint64_t fullPiece) const;

 private:
  std::atomic<uint64_t> rate_{0};
  std::mutex mutex_;
  // Steady-clock microseconds at which everything read so far has been paid for.
  int64_t paidUntilUs_ = 0;
};

}  // namespace vyr::patcher
