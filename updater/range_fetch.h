// Range requests for files rebuilt by chunks, shared by the download workers: the file's
// assembler posts the pieces of its fetch runs in order (each at most kPieceBytes, into
// one of kPieceBuffers buffers that live as long as the file's fetches, so memory neither
// grows nor churns with the file's size), any worker with no file of its own to fetch
// takes a waiting piece from the board and fetches it over its own connection, and the
// assembler takes the bytes back, in order, as it writes the file. A piece is one request of its
// own (a bounded range on the whole file's address, at each mirror in turn as any request
// is), with the client's stall and rate-floor rules; the assembler decides about retries
// and doubts.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "updater/mirrors.h"

namespace vyr::patcher {

class RangeFetches {
 public:
  static constexpr std::uint64_t kPieceBytes = 1u << 20;
  static constexpr std::size_t kPieceBuffers = 4;

  struct Piece {
    std::uint64_t from = 0, to = 0;  // [from, to) of the file
    char* bytes = nullptr;           // what has arrived, from `from` on
    std::size_t have = 0;
    HttpResult result;               // of its last request
    enum class State { Waiting, Taken, Ended } state = State::Waiting;
    bool released = false;
    std::size_t buffer = 0;
  };

  // path: the file's name below each mirror ("files/" + digest). halt ends every request
  // at once (a pause or the end of the run; a paused piece is asked again). counted: every
  // byte that arrives, as it arrives. skipped hears of a request moving to the next mirror.
  RangeFetches(MirrorList& mirrors, std::u16string path, const std::atomic<bool>& halt,
               std::function<void(std::uint64_t)> counted, MirrorSkipped skipped);

  // Assembler: whether a buffer is free for another piece.
  bool CanPost();
  // Assembler: adds the piece [from, to) (at most kPieceBytes, CanPost true); its number
  // is the count of pieces posted before.
  void Post(std::uint64_t from, std::uint64_t to);
  std::size_t posted() const { return posted_; }
  // Assembler: the piece's outcome, once it has ended; fetched here with http when no one
  // has taken it yet. The piece stays the caller's until Release or Retry.
  Piece& Await(std::size_t number, HttpClient& http);
  // Assembler: asks for the rest of a piece that ended short (a broken transfer).
  void Retry(std::size_t number);
  // Assembler: forgets a piece written to the file (its memory goes).
  void Release(std::size_t number);

  // Any worker: takes a waiting piece, false when there is none.
  bool Take(std::size_t& number);
  // Fetches a taken piece over http until it ends (whole, failed or halted).
  void Fetch(std::size_t number, HttpClient& http);

 private:
  Piece& At(std::size_t number) { return pieces_[number - first_]; }

  MirrorList& mirrors_;
  std::u16string path_;
  const std::atomic<bool>& halt_;
  std::function<void(std::uint64_t)> counted_;
  MirrorSkipped skipped_;
  std::mutex mutex_;
  std::condition_variable ended_;
  std::deque<Piece> pieces_;  // from number first_ on
  std::vector<std::unique_ptr<char[]>> buffers_;
  std::vector<std::size_t> freeBuffers_;
  std::size_t first_ = 0;
  std::size_t posted_ = 0;
  std::size_t nextWaiting_ = 0;  // no waiting piece below this number
};

// The files being rebuilt by chunks at the moment, for workers to help with.
class RangeBoard {
 public:
  void Add(const std::shared_ptr<RangeFetches>& fetches);
  void Remove(const RangeFetches* fetches);
  // A piece has been posted or an assembler has ended: waiting helpers look again.
  void Poke();
  // Helper: fetches waiting pieces of any file on the board until no file is left on it
  // and none can come any more (busy is true while some worker still handles a file,
  // which may yet put one there), or stop. While halt is set (a pause) it takes none.
  void Help(HttpClient& http, const std::atomic<bool>& halt, const std::atomic<bool>& stop,
            const std::function<bool()>& busy);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<RangeFetches>> active_;
  std::uint64_t pokes_ = 0;
};

}  // namespace vyr::patcher
