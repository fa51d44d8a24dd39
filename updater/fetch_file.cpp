// Gets one file onto disk intact: a partial file that resumes with range requests, four
// attempts with growing pauses, and acceptance only when size and digest match. Every
// byte is hashed once, as it arrives or, for the bytes a resumed partial file already
// holds, through its handle before the transfer goes on; nothing is read back afterwards.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "net/http_client.h"
#include "net/http_common.h"
#include "patch/crypto.h"
#include "patch/hash_buffer.h"
#include "patch/hex.h"
#include "platform/ascii.h"
#include "platform/file_ops.h"
#include "updater/hash_pipe.h"
#include "updater/local_files.h"
#include "updater/mirrors.h"
#include "updater/stage_files.h"
#include "updater/update_run.h"
#include "updater/updater.h"

namespace vyr::patcher {

namespace {

constexpr int kAttempts = 4;
// Writeback is started after this many bytes, so the final flush finds little to do.
constexpr std::uint64_t kWritebackEvery = 32ull * 1024 * 1024;

// The first length bytes of a resumed file fed to stream, read through its own handle.
bool HashHeldBytes(OutputFile& file, std::uint64_t length, patch::Sha256Stream& stream) {
  std::uint8_t* buffer = patch::ThreadHashBuffer();
  if (!buffer || !stream.ok()) return false;
  std::uint64_t at = 0;
  while (at < length) {
    std::size_t want = length - at < patch::kHashReadPiece ? static_cast<std::size_t>(length - at) : patch::kHashReadPiece;
    std::size_t got = 0;
    FileError error;
    if (!file.ReadAt(at, buffer, want, got, error) || got == 0) return false;
    if (!stream.Update(buffer, got)) return false;
    at += got;
  }
  return true;
}

// A write to the partial file failed: named after the game file it stands for, with the
// partial file and the system's error in the log.
void CannotWrite(Failure& failure, const std::u16string& shown, const char16_t* step, const std::u16string& path,
                 const FileError& error) {
  failure = FileFailure(shown, step, path, error);
}

}  // namespace

bool Updater::FetchControl::Ended() const {
  if (!halt.load()) return false;
  if (end == nullptr) return true;
  while (halt.load() && !end->load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return end->load();
}

bool Updater::FetchFile(HttpClient& http, MirrorList& mirrors, const patch::FileEntry& entry, const std::u16string& path,
                        const PieceProgress& progress, const PieceProgress& discard, const FetchControl& control,
                        Failure& failure, const std::function<void(std::unique_ptr<OutputFile>)>& keep) {
  const std::atomic<bool>& stop = control.halt;
  const std::u16string shown = ToUtf16(entry.path);
  const std::u16string name = u"files/" + Ascii16(patch::ToHex(entry.sha256.data(), 32));
  // The mirror that delivered the bytes of this attempt; none for a partial file that was
  // already whole.
  bool fetched = false;
  MirrorAnswer answer;
  // The hash of the bytes the partial file holds; carried from one attempt to the next,
  // so a broken transfer is not read again when it resumes.
  patch::Sha256Stream stream;
  std::uint64_t streamBytes = 0;
  bool streamValid = false;
  // How the last attempt ended, for the failure when none succeeds: a file that came
  // whole but wrong is damaged, anything else failed to download.
  bool lastDamaged = false;
  // The last attempt got no answer or one that broke off (refused, reset, timed out):
  // the server's doing, not the file's.
  bool lastLost = false;
  std::u16string lastError;

  // Set after an answer that covered only part of the rest: the next request goes out at
  // once and is not another attempt.
  bool askForTheRest = false;
  bool toldShort = false;
  bool retryShown = false;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (control.Ended()) break;
    if (attempt > 1 && !askForTheRest) {
      // The line says the transfer is being retried, not the rate it had.
      Publish([attempt](Snapshot& s) {
        s.retryAttempt = attempt;
        s.retryCount = kAttempts;
        s.bytesPerSecond = 0;
      });
      retryShown = true;
      PauseUnless(stop, (attempt - 1) * 1000);
      if (control.Ended()) break;
    }
    askForTheRest = false;

    // An existing plain file is resumed; anything else at the name (a link, a hard link,
    // a FIFO) is replaced by a fresh file.
    auto file = std::make_unique<OutputFile>();
    FileError error;
    std::uint64_t offset = 0;
    if (!file->Resume(path, offset, error)) {
      CannotWrite(failure, shown, u"opening the partial file", path, error);
      return false;
    }
    if (offset > entry.size) {
      // An oversized partial file was counted at its entry's size; it no longer is done.
      discard(entry.size);
      streamValid = false;
      offset = 0;
      if (!file->Create(path, error)) {
        CannotWrite(failure, shown, u"starting the oversized partial file again", path, error);
        return false;
      }
    }
    if (!streamValid || streamBytes != offset) {
      stream = patch::Sha256Stream();
      streamBytes = offset;
      streamValid = true;
      if (offset > 0 && !HashHeldBytes(*file, offset, stream)) {
        // What cannot be read back cannot be trusted: start from byte 0.
        discard(offset);
        stream = patch::Sha256Stream();
        streamBytes = 0;
        offset = 0;
        if (!file->Create(path, error)) {
          CannotWrite(failure, shown, u"starting the unreadable partial file again", path, error);
          return false;
        }
      }
    }

    if (offset < entry.size) {
      std::uint64_t written = 0;
      std::uint64_t writebackFrom = offset;
      bool writeFailed = false;
      // Bytes hashed have been written: their writeback starts from the hashing side,
      // where a busy disk may make the call wait.
      HashPipe hasher(stream, [&](std::uint64_t hashedNow) {
        if (hashedNow - (writebackFrom - offset) < kWritebackEvery) return;
        file->StartWriteback(writebackFrom, offset + hashedNow - writebackFrom);
        writebackFrom = offset + hashedNow;
      });
      // A mirror that fails part-way hands over to the next one, which is asked for the
      // bytes from where the last one stopped.
      answer = FetchFromMirrors(
          mirrors, name,
          [&](const std::u16string& url) {
            return http.Get(
                url, offset + written,
                [&](const char* data, std::uint64_t n) {
                  if (offset + written + n > entry.size) return false;
                  if (!file->Write(data, static_cast<std::size_t>(n), error)) {
                    writeFailed = true;
                    return false;
                  }
                  hasher.Feed(data, static_cast<std::size_t>(n));
                  written += n;
                  streamBytes += n;
                  if (retryShown) {
                    retryShown = false;
                    Publish([](Snapshot& s) { s.retryAttempt = 0; });
                  }
                  progress(n);
                  return true;
                },
                stop);
          },
          stop, [&](const std::u16string& url, const HttpResult& skipped) { SkippedMirror(url, skipped); });
      const HttpResult& result = answer.result;
      fetched = true;
      hasher.Drain();
      if (writeFailed) {
        // A full disk is not a network fault: retrying cannot help.
        CannotWrite(failure, shown, u"writing the partial file", path, error);
        return false;
      }
      if (!result.ok) {
        FileError ignored;
        file->Close(ignored);
        if (stop.load() && control.end != nullptr && !control.end->load()) {
          // Held, not failed: the next pass resumes from here without using an attempt.
          log.Write(u"download " + shown + u" paused at " + Decimal(offset + written) + u" bytes");
          --attempt;
          continue;
        }
        if (result.rangeIgnored) {
          RemoveQuietly(path);
          discard(offset + written);
          streamValid = false;
          log.Write(u"server cannot resume " + shown + u", starting over");
          continue;
        }
        log.Write(u"download " + shown + u" (attempt " + Decimal(static_cast<std::uint64_t>(attempt)) + u"): " +
                        result.error);
        lastDamaged = false;
        lastLost = result.status == 0 || ((result.status == 200 || result.status == 206) && !result.wrongRange &&
                                          result.error != Ascii16(http::kStopped));
        lastError = result.error;
        if (result.status == 403 || result.status == 404) break;
        if (result.status == 416 || result.wrongRange) {
          // The partial file is thrown away, so its bytes are no longer done.
          RemoveQuietly(path);
          discard(offset + written);
          streamValid = false;
        }
        continue;
      }
      if (streamBytes < entry.size) {
        // A whole answer that ends short of the file: a server or proxy that caps its
        // answers. What arrived is the file's next bytes; the rest is asked for from
        // there. Only a digest that does not match at full size means damage.
        FileError ignored;
        file->Close(ignored);
        if (written > 0) {
          if (!toldShort) {
            log.Write(u"server sent part of " + shown + u" (" + Decimal(written) + u" bytes from " + Decimal(offset) +
                      u"), asking for the rest");
            toldShort = true;
          }
          askForTheRest = true;
          --attempt;
          continue;
        }
        lastDamaged = false;
        lastLost = false;
        lastError = u"the server sent no bytes";
        log.Write(u"download " + shown + u" (attempt " + Decimal(static_cast<std::uint64_t>(attempt)) + u"): " +
                  lastError);
        continue;
      }
    }

    patch::Sha256Digest digest{};
    const std::uint64_t received = streamBytes;
    streamValid = false;
    if (received == entry.size && stream.Finish(digest) && digest == entry.sha256) {
      if (fetched && mirrors.CountFile(answer.mirror)) log.Write(shown + u" from " + HostOf(answer.url));
      if (keep) {
        keep(std::move(file));
        return true;
      }
      if (file->Close(error)) return true;
      CannotWrite(failure, shown, u"closing the partial file", path, error);
      return false;
    }
    log.Write(u"damaged download of " + shown + u", fetching it again");
    // From another mirror, should this one keep sending wrong bytes.
    if (fetched && mirrors.size() > 1) mirrors.Delivered((answer.mirror + 1) % mirrors.size());
    lastDamaged = true;
    lastLost = false;
    lastError = received == entry.size ? u"wrong digest" : u"wrong size (" + Decimal(received) + u" bytes)";
    discard(received);
    FileError ignored;
    file->Close(ignored);
    RemoveQuietly(path);
  }
  if (stop.load()) return false;
  if (retryShown) Publish([](Snapshot& s) { s.retryAttempt = 0; });
  if (lastLost) {
    // Every file would fare the same: the player is told the server is out of reach.
    const std::u16string server = answer.mirror < mirrors.size() ? mirrors[answer.mirror] : answer.url;
    failure = PlainFailure(FailureKind::Unreachable, server, u"fetching " + shown, u"last attempt: " + lastError);
    return false;
  }
  failure = PlainFailure(lastDamaged ? FailureKind::Damaged : FailureKind::DownloadFailed, shown,
                         u"fetching " + name, u"last attempt: " + lastError);
  return false;
}

bool Updater::DownloadFile(UpdateRun& run, const patch::FileEntry& entry, const std::u16string& path,
                           std::uint64_t& counter, const PieceProgress& progress) {
  Failure failure;
  bool done = FetchFile(
      *run.http, run.mirrors, entry, path, progress, [&](std::uint64_t n) { counter -= n < counter ? n : counter; },
      FetchControl{cancel}, failure, {});
  if (!done && failure.failed()) return Fail(std::move(failure));
  return done;
}

}  // namespace vyr::patcher
