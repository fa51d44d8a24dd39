/*
 * Splits one file's download into numbered pieces that several threads can fetch at once. Post
 * queues a piece, and a helper in RangeBoard::Help claims it through Take, or Await claims it for
 * the assembler. Fetch then fills its buffer, and Release recycles that buffer. A piece goes from
 * Waiting to Taken to Ended under mutex_, while the transfer itself runs unlocked. Help calls Take
 * while holding the board's mutex, so code holding a RangeFetches mutex must not call into the
 * board.
 */
#include "updater/range_fetch.h"

#include <chrono>
#include <cstring>

namespace vyr::patcher {

// mirrors and halt are kept by reference and must outlive this object.
RangeFetches::RangeFetches(MirrorList& mirrors, std::u16string path, const std::atomic<bool>& halt,
                           std::function<void(std::uint64_t)> counted, MirrorSkipped skipped)
    : mirrors_(mirrors),
      path_(std::move(path)),
      halt_(halt),
      counted_(std::move(counted)),
      skipped_(std::move(skipped)) {}

bool RangeFetches::CanPost() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !freeBuffers_.empty() || buffers_.size() < kPieceBuffers;
}

void RangeFetches::Post(std::uint64_t from, std::uint64_t to) {
  std::lock_guard<std::mutex> lock(mutex_);
  Piece piece;
  piece.from = from;
  piece.to = to;
  if (freeBuffers_.empty()) {
    // Made on first need: a file with one small range never holds four MiB.
    buffers_.emplace_back(new char[kPieceBytes]);
    freeBuffers_.push_back(buffers_.size() - 1);
  }
  // The piece keeps the buffer's index for Release. Growing buffers_ moves just the owning
  // pointers, so bytes stays valid.
  piece.buffer = freeBuffers_.back();
  freeBuffers_.pop_back();
  piece.bytes = buffers_[piece.buffer].get();
  pieces_.push_back(std::move(piece));
  ++posted_;
}

bool RangeFetches::Take(std::size_t& number) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Await can claim a piece without moving nextWaiting_, hence the state check on each step.
  for (std::size_t n = nextWaiting_ > first_ ? nextWaiting_ : first_; n < posted_; ++n) {
    Piece& piece = At(n);
    if (piece.state != Piece::State::Waiting) continue;
    piece.state = Piece::State::Taken;
    nextWaiting_ = n + 1;
    number = n;
    return true;
  }
  nextWaiting_ = posted_;
  return false;
}

void RangeFetches::Fetch(std::size_t number, HttpClient& http) {
  Piece* piece = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    piece = &At(number);
  }
  // Only the taker touches a taken piece's bytes; the deque keeps the element in place
  // while others are posted behind it.
  HttpResult result;
  // A retried piece keeps its have: with from 1048576 and have 300000, the next request starts at
  // 1348576. A piece already full skips the network and ends as ok.
  if (piece->from + piece->have < piece->to) {
    // The client refuses more than the range asked for, so the buffer never overflows. A
    // mirror that breaks off hands over to the next, asked for the rest of the piece.
    result = FetchFromMirrors(
                 mirrors_, path_,
                 [&](const std::u16string& url) {
                   return http.Get(
                       url, piece->from + piece->have,
                       [&](const char* data, std::uint64_t n) {
                         std::memcpy(piece->bytes + piece->have, data, static_cast<std::size_t>(n));
                         piece->have += static_cast<std::size_t>(n);
                         counted_(n);
                         return true;
                       },
                       halt_, piece->to);
                 },
                 halt_, skipped_)
                 .result;
  } else {
    result.ok = true;
  }
  {
    // Setting Ended under the lock also makes the unlocked buffer writes visible to the thread in
    // Await.
    std::lock_guard<std::mutex> lock(mutex_);
    piece->result = std::move(result);
    piece->state = Piece::State::Ended;
  }
  ended_.notify_all();
}

RangeFetches::Piece& RangeFetches::Await(std::size_t number, HttpClient& http) {
  std::unique_lock<std::mutex> lock(mutex_);
  Piece& piece = At(number);
  if (piece.state == Piece::State::Waiting) {
    piece.state = Piece::State::Taken;
    // Fetch locks mutex_ itself, so holding it here would deadlock. Taken is already set, which
    // keeps helpers off the piece meanwhile.
    lock.unlock();
    Fetch(number, http);
    lock.lock();
  }
  ended_.wait(lock, [&] { return piece.state == Piece::State::Ended; });
  return piece;
}

void RangeFetches::Retry(std::size_t number) {
  std::lock_guard<std::mutex> lock(mutex_);
  At(number).state = Piece::State::Waiting;
  // Without this step back, Take would start its search beyond the piece and no helper would find
  // it.
  if (number < nextWaiting_) nextWaiting_ = number;
}

void RangeFetches::Release(std::size_t number) {
  std::lock_guard<std::mutex> lock(mutex_);
  Piece& piece = At(number);
  piece.released = true;
  piece.bytes = nullptr;
  freeBuffers_.push_back(piece.buffer);
  // Pieces leave from the front alone, because At counts from first_. Releasing 1 before 0 removes
  // nothing yet; releasing 0 then drops both and first_ becomes 2.
  while (!pieces_.empty() && pieces_.front().released) {
    pieces_.pop_front();
    ++first_;
  }
}

void RangeBoard::Add(const std::shared_ptr<RangeFetches>& fetches) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    active_.push_back(fetches);
    ++pokes_;
  }
  changed_.notify_all();
}

void RangeBoard::Remove(const RangeFetches* fetches) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = active_.begin(); it != active_.end(); ++it) {
      if (it->get() == fetches) {
        active_.erase(it);
        break;
      }
    }
    ++pokes_;
  }
  changed_.notify_all();
}

void RangeBoard::Poke() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++pokes_;
  }
  changed_.notify_all();
}

void RangeBoard::Help(HttpClient& http, const std::atomic<bool>& halt, const std::atomic<bool>& stop,
                      const std::function<bool()>& busy) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop.load()) {
    const std::uint64_t seen = pokes_;
    // Shared ownership keeps the file's fetches alive through Fetch even if Remove drops them from
    // the board.
    std::shared_ptr<RangeFetches> chosen;
    std::size_t number = 0;
    for (const auto& fetches : active_) {
      if (!halt.load() && fetches->Take(number)) {
        chosen = fetches;
        break;
      }
    }
    if (chosen) {
      lock.unlock();
      chosen->Fetch(number, http);
      lock.lock();
      continue;
    }
    // busy runs under the board's mutex, so it must not call back into the board.
    if (active_.empty() && !busy()) return;
    // A short wait as well: the last file's worker may end between the look and the wait.
    changed_.wait_for(lock, std::chrono::milliseconds(50), [&] { return pokes_ != seen || stop.load(); });
  }
}

}  // namespace vyr::patcher
