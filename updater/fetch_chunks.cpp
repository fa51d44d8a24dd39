// Rebuilds one file by chunks in its partial file, front to back: runs of local bytes are
// copied from their files, runs the server must send arrive as range requests (fetched
// by this worker or by idle ones, see range_fetch.h) and are checked chunk by chunk, and
// the whole file is hashed as it is written and must match the manifest at the end. Any
// doubt (a range answered whole, another range or length, a chunk or a file that does
// not check out) leaves the file to be fetched whole, from the start.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "net/http_common.h"
#include "patch/chunk_stream.h"
#include "patch/crypto.h"
#include "patch/hash_buffer.h"
#include "patch/hex.h"
#include "platform/ascii.h"
#include "platform/file_ops.h"
#include "platform/input_file.h"
#include "updater/chunk_plan.h"
#include "updater/hash_pipe.h"
#include "updater/local_files.h"
#include "updater/mirrors.h"
#include "updater/range_fetch.h"
#include "updater/stage_files.h"
#include "updater/update_run.h"
#include "updater/updater.h"

namespace vyr::patcher {

namespace {

constexpr int kAttempts = 4;
constexpr std::uint64_t kWritebackEvery = 32ull * 1024 * 1024;

// Checks the fetched bytes of Server runs against the index, chunk by chunk, as they are
// written.
class ChunkCheck {
 public:
  explicit ChunkCheck(const patch::ChunkIndex& index) : index_(index) {}
  // The next Server bytes begin chunk `chunk`.
  void StartAt(std::size_t chunk) {
    chunk_ = chunk;
    have_ = 0;
    sha_ = patch::Sha256Stream();
  }
  // False once a chunk came out other than the index says.
  bool Feed(const char* data, std::size_t size) {
    while (size > 0) {
      const std::uint64_t left = index_.Length(chunk_) - have_;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, size));
      if (!sha_.Update(data, take)) return false;
      have_ += take;
      data += take;
      size -= take;
      if (have_ == index_.Length(chunk_)) {
        patch::Sha256Digest digest;
        if (!sha_.Finish(digest)) return false;
        patch::ChunkHash hash = 0;
        for (int i = 7; i >= 0; --i) hash = (hash << 8) | digest[static_cast<std::size_t>(i)];
        if (hash != index_.Hash(chunk_)) return false;
        StartAt(chunk_ + 1);
      }
    }
    return true;
  }

 private:
  const patch::ChunkIndex& index_;
  std::size_t chunk_ = 0;
  std::uint64_t have_ = 0;
  patch::Sha256Stream sha_;
};

}  // namespace

ChunkOutcome Updater::FetchByChunks(HttpClient& http, MirrorList& mirrors, const patch::FileEntry& entry,
                                    ChunkPlan& plan, const std::u16string& path, const PieceProgress& progress,
                                    RangeBoard& board, const FetchControl& control, Failure& failure,
                                    std::atomic<bool>& rangesRefused, std::uint64_t& fetched,
                                    const std::function<void(std::unique_ptr<OutputFile>)>& keep) {
  const std::atomic<bool>& stop = control.halt;
  const std::u16string shown = ToUtf16(entry.path);
  const std::u16string blob = u"files/" + Ascii16(patch::ToHex(entry.sha256.data(), 32));
  // Leaves the file to the whole-file download, from byte 0: what was written may stand
  // on an index that lied.
  auto whole = [&](const std::u16string& why) {
    log.Write(u"cannot rebuild " + shown + u" by chunks (" + why + u"), fetching it whole");
    RemoveQuietly(path);
    return ChunkOutcome::Whole;
  };
  auto cannotWrite = [&](const char16_t* step, const std::u16string& at, const FileError& error) {
    failure = FileFailure(shown, step, at, error);
    return ChunkOutcome::Failed;
  };

  FileError error;
  if (plan.resumeAt == 0) {
    RemoveQuietly(path);
  } else if (!ShortenFile(path, plan.resumeAt, error)) {
    return whole(u"the partial file cannot be cut back: " + ToUtf16(error.Text()));
  }
  auto file = std::make_unique<OutputFile>();
  std::uint64_t held = 0;
  if (!file->Resume(path, held, error)) return cannotWrite(u"opening the partial file", path, error);
  if (held != plan.resumeAt) return whole(u"the partial file changed");

  patch::Sha256Stream stream = std::move(plan.prefixHash);
  if (plan.resumeAt == 0) stream = patch::Sha256Stream();
  std::uint64_t writebackFrom = plan.resumeAt;
  bool writeFailed = false;
  std::optional<HashPipe> hasher;
  hasher.emplace(stream, [&](std::uint64_t hashedNow) {
    if (hashedNow - (writebackFrom - plan.resumeAt) < kWritebackEvery) return;
    file->StartWriteback(writebackFrom, plan.resumeAt + hashedNow - writebackFrom);
    writebackFrom = plan.resumeAt + hashedNow;
  });
  auto put = [&](const char* data, std::size_t n) {
    if (!file->Write(data, n, error)) {
      writeFailed = true;
      return false;
    }
    hasher->Feed(data, n);
    return true;
  };

  // Copies of local bytes go through one buffer; each source is opened once.
  std::vector<std::unique_ptr<InputFile>> sources(plan.sources.size());
  InputFile written;
  bool writtenOpen = false;
  std::uint8_t* buffer = patch::ThreadHashBuffer();
  if (buffer == nullptr) return whole(u"no memory for copying");
  auto copy = [&](InputFile& from, std::uint64_t origin, std::uint64_t length, const std::u16string& name) {
    while (length > 0) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, patch::kHashReadPiece));
      std::size_t got = 0;
      FileError readError;
      if (!from.ReadAt(origin, buffer, want, got, readError) || got == 0) {
        log.Write(u"cannot read " + name + u" for " + shown + u": " +
                  ToUtf16(got == 0 && readError.step.empty() ? std::string("it is shorter") : readError.Text()));
        return false;
      }
      if (!put(reinterpret_cast<const char*>(buffer), got)) return false;
      origin += got;
      length -= got;
    }
    return true;
  };

  // Counted for the caller too; a helper may still count a piece after this returns.
  auto arrived = std::make_shared<std::atomic<std::uint64_t>>(0);
  struct Tally {
    const std::shared_ptr<std::atomic<std::uint64_t>>& arrived;
    std::uint64_t& fetched;
    ~Tally() { fetched = arrived->load(); }
  } tally{arrived, fetched};
  auto fetches = std::make_shared<RangeFetches>(
      mirrors, blob, stop,
      [arrived, progress](std::uint64_t n) {
        arrived->fetch_add(n);
        progress(n);
      },
      [this](const std::u16string& url, const HttpResult& result) { SkippedMirror(url, result); });
  board.Add(fetches);
  struct OnBoard {
    RangeBoard& board;
    std::shared_ptr<RangeFetches>& fetches;
    ~OnBoard() { board.Remove(fetches.get()); }
  } onBoard{board, fetches};

  // Posting runs ahead of writing, as far as the pieces' buffers go: run and offset of the
  // next piece.
  std::size_t postRun = 0;
  std::uint64_t postAt = 0;
  auto postAhead = [&] {
    bool any = false;
    while (postRun < plan.runs.size()) {
      const ChunkRun& run = plan.runs[postRun];
      if (run.from != ChunkRun::From::Server || postAt >= run.length) {
        ++postRun;
        postAt = 0;
        continue;
      }
      if (!fetches->CanPost()) break;
      const std::uint64_t piece = std::min<std::uint64_t>(run.length - postAt, RangeFetches::kPieceBytes);
      fetches->Post(run.at + postAt, run.at + postAt + piece);
      postAt += piece;
      any = true;
    }
    if (any) board.Poke();
  };

  ChunkCheck check(plan.index);
  std::size_t piece = 0;
  std::uint64_t fetchedRequests = 0;
  postAhead();
  for (const ChunkRun& run : plan.runs) {
    if (control.Ended()) return ChunkOutcome::Failed;
    if (run.from == ChunkRun::From::Source) {
      auto& source = sources[run.source];
      if (!source) {
        source = std::make_unique<InputFile>();
        if (!source->Open(plan.sources[run.source], error)) {
          return whole(u"cannot open " + plan.sources[run.source] + u": " + ToUtf16(error.Text()));
        }
      }
      if (!copy(*source, run.origin, run.length, plan.sources[run.source])) {
        if (writeFailed) return cannotWrite(u"writing the partial file", path, error);
        return whole(u"a local file changed");
      }
      continue;
    }
    if (run.from == ChunkRun::From::Written) {
      if (!writtenOpen) {
        hasher->Drain();
        if (!written.Open(path, error)) return whole(u"cannot read the partial file back: " + ToUtf16(error.Text()));
        writtenOpen = true;
      }
      if (!copy(written, run.origin, run.length, path)) {
        if (writeFailed) return cannotWrite(u"writing the partial file", path, error);
        return whole(u"the partial file does not read back");
      }
      continue;
    }
    check.StartAt(run.firstChunk);
    for (std::uint64_t done = 0; done < run.length;) {
      RangeFetches::Piece* got = nullptr;
      for (int attempt = 1;; ++attempt) {
        got = &fetches->Await(piece, http);
        if (got->result.ok) break;
        if (got->result.error == Ascii16(http::kCancelled)) {
          // Halted: at the end of the run, or for a pause, after which the piece is asked
          // for again without using an attempt.
          if (control.Ended()) return ChunkOutcome::Failed;
          --attempt;
          fetches->Retry(piece);
          board.Poke();
          continue;
        }
        if (control.Ended()) return ChunkOutcome::Failed;
        const HttpResult& result = got->result;
        if (result.rangeIgnored) {
          rangesRefused.store(true);
          return whole(u"the server answers range requests with the whole file");
        }
        if (result.wrongRange || result.status == 416) return whole(result.error);
        log.Write(u"download " + shown + u" bytes " + Decimal(got->from) + u"-" + Decimal(got->to - 1) + u" (attempt " +
                  Decimal(static_cast<std::uint64_t>(attempt)) + u"): " + result.error);
        if (result.status == 403 || result.status == 404 || attempt == kAttempts) {
          failure = PlainFailure(FailureKind::DownloadFailed, shown, u"fetching ranges of " + blob,
                                 u"last attempt: " + result.error);
          return ChunkOutcome::Failed;
        }
        // What arrived stays; the next request asks for the rest of the piece.
        PauseUnless(stop, attempt * 1000);
        if (control.Ended()) return ChunkOutcome::Failed;
        fetches->Retry(piece);
        board.Poke();
      }
      ++fetchedRequests;
      if (!check.Feed(got->bytes, got->have)) return whole(u"a fetched chunk does not match its index");
      if (!put(got->bytes, got->have)) return cannotWrite(u"writing the partial file", path, error);
      done += got->have;
      fetches->Release(piece);
      ++piece;
      postAhead();
    }
  }
  hasher->Drain();
  hasher.reset();
  if (writeFailed) return cannotWrite(u"writing the partial file", path, error);

  patch::Sha256Digest digest{};
  if (!stream.Finish(digest) || digest != entry.sha256) {
    FileError ignored;
    file->Close(ignored);
    return whole(u"the rebuilt file does not match the manifest");
  }
  log.Write(shown + u" rebuilt by chunks: " + Decimal(plan.localBytes) + u" bytes reused from local files, " +
            Decimal(plan.fetchBytes) + u" bytes fetched in " + Decimal(fetchedRequests) +
            (fetchedRequests == 1 ? u" request" : u" requests"));
  if (keep) {
    keep(std::move(file));
    return ChunkOutcome::Done;
  }
  if (file->Close(error)) return ChunkOutcome::Done;
  return cannotWrite(u"closing the partial file", path, error);
}

}  // namespace vyr::patcher
