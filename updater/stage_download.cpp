// Gets files onto disk intact: partial files that resume with range requests, four
// attempts with growing pauses, and acceptance only when size and digest match.
#include <chrono>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <thread>
#include <vector>

#include "patch/crypto.h"
#include "patch/hex.h"
#include "platform/boot_clock.h"
#include "updater/engine_text.h"
#include "platform/file_ops.h"
#include "updater/local_files.h"
#include "updater/patch_log.h"
#include "updater/stage_files.h"
#include "updater/update_run.h"
#include "updater/updater.h"

namespace vyr::patcher {

namespace {

constexpr int kAttempts = 4;
constexpr std::uint64_t kDiskMargin = 64ull * 1024 * 1024;
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::int64_t kSampleEveryNs = 100000000;
constexpr std::int64_t kWindowNs = 4000000000;
constexpr std::int64_t kMinSpanNs = 200000000;

// The walk's key of an entry's partial file: its path below the launcher directory, A-Z
// lowered (a folder that differs only in case is the same folder on NTFS).
std::string PartialKey(const patch::FileEntry& entry) {
  return patch::ToLowerAscii(entry.path + "." + patch::ToHex(entry.sha256.data(), 4) + ".part");
}

// Samples of the byte counter, at most every 100 ms, over the last 4 s of the stage.
struct RateWindow {
  struct Sample {
    std::int64_t ns;
    std::uint64_t bytes;
  };
  std::deque<Sample> samples;
  std::int64_t lastSampleNs = 0;

  static std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // True when a new sample was taken; rate then holds the measured bytes per second.
  bool Sample(std::uint64_t counter, double& rate) {
    std::int64_t now = Now();
    if (now - lastSampleNs < kSampleEveryNs) return false;
    lastSampleNs = now;
    samples.push_back({now, counter});
    while (samples.size() > 2 && now - samples.front().ns > kWindowNs) samples.pop_front();
    rate = 0;
    if (samples.size() >= 2) {
      std::int64_t span = samples.back().ns - samples.front().ns;
      if (span > kMinSpanNs) {
        // A counter that went back (a discarded file) measures as no progress.
        double bytes = samples.back().bytes >= samples.front().bytes
                           ? static_cast<double>(samples.back().bytes - samples.front().bytes)
                           : 0.0;
        rate = bytes / (static_cast<double>(span) / 1e9);
      }
    }
    return true;
  }
};

}  // namespace

bool Updater::DownloadFile(UpdateRun& run, const patch::FileEntry& entry, const std::u16string& path,
                           std::uint64_t& counter, const PieceProgress& progress) {
  const std::u16string shown = ToUtf16(entry.path);
  const std::u16string url = updateAddress + u"files/" + Ascii16(patch::ToHex(entry.sha256.data(), 32));
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (cancel.load()) break;
    if (attempt > 1) {
      PauseUnlessCancelled((attempt - 1) * 1000);
      if (cancel.load()) break;
    }

    std::uint64_t offset = 0;
    bool exists = IsPresent(path);
    if (exists && (!RegularFileSize(path, offset) || offset > entry.size)) {
      // An oversized partial file was counted at its entry's size; it no longer is done.
      if (offset > entry.size) counter -= entry.size < counter ? entry.size : counter;
      RemoveQuietly(path);
      exists = false;
      offset = 0;
    }

    // An empty file has nothing to resume, but it must exist before it can be verified.
    if (offset < entry.size || !exists) {
      OutputFile file;
      FileError error;
      if (!file.Open(path, offset > 0, error)) {
        return Fail(Text::ErrorCannotWrite, FileNameOf(path), u"cannot write " + path);
      }
      std::uint64_t written = 0;
      HttpResult result = run.http->Get(
          url, offset,
          [&](const char* data, std::uint64_t n) {
            if (offset + written + n > entry.size) return false;
            if (!file.Write(data, static_cast<std::size_t>(n), error)) return false;
            written += n;
            progress(n);
            return true;
          },
          cancel);
      file.Close(error);
      if (!result.ok) {
        if (offset > 0 && result.status == 200) {
          RemoveQuietly(path);
          counter -= offset < counter ? offset : counter;
          PatchLog::Write(u"server cannot resume " + shown + u", starting over");
          continue;
        }
        PatchLog::Write(u"download " + shown + u" (attempt " + Decimal(static_cast<std::uint64_t>(attempt)) +
                        u"): " + result.error);
        if (result.status == 403 || result.status == 404) break;
        if (result.status == 416) {
          // The partial file is thrown away, so its bytes are no longer done.
          RemoveQuietly(path);
          counter -= offset < counter ? offset : counter;
        }
        continue;
      }
    }

    patch::Sha256Digest digest{};
    std::uint64_t hashed = 0;
    bool hashedOk = patch::Sha256File(path, digest, &hashed);
    if (hashedOk && hashed == entry.size && digest == entry.sha256) return true;
    PatchLog::Write(u"damaged download of " + shown + u", fetching it again");
    if (hashedOk) counter -= hashed < counter ? hashed : counter;
    RemoveQuietly(path);
  }
  if (cancel.load()) return false;
  return Fail(Text::ErrorDownload, shown, u"cannot download " + shown);
}

bool Updater::DownloadStage(UpdateRun& run) {
  std::uint64_t total = 0;
  std::uint64_t present = 0;
  std::unordered_set<std::string> wanted;
  std::unordered_map<std::string, std::uint64_t> partialSizes;
  for (const FoundPartial& found : run.partials) partialSizes.emplace(found.key, found.size);
  for (const patch::FileEntry& entry : run.downloads) {
    total += entry.size;
    std::string key = PartialKey(entry);
    auto found = partialSizes.find(key);
    wanted.insert(std::move(key));
    if (found != partialSizes.end()) present += found->second < entry.size ? found->second : entry.size;
  }

  // Partial files of the engine's own form that no download wants are swept, each logged;
  // the walk never looked in folders named "data", and other ".part" files (a browser's
  // unfinished downloads) are not ours to delete.
  for (const FoundPartial& found : run.partials) {
    if (!found.sweepable || wanted.count(found.key) != 0) continue;
    FileError error;
    if (RemoveFile(found.path, error)) PatchLog::Write(u"removed stale partial file " + ToUtf16(found.key));
  }
  if (run.downloads.empty()) return true;

  std::uint64_t needed = total - present + kDiskMargin;
  std::uint64_t freeBytes = 0;
  FileError spaceError;
  if (FreeDiskSpace(launcherDir, freeBytes, spaceError) && freeBytes < needed) {
    return Fail(Text::ErrorDiskSpace, Decimal(needed / kMiB) + u" MB", u"disk full");
  }

  std::int32_t count = static_cast<std::int32_t>(run.downloads.size());
  PatchLog::Write(u"downloading " + Decimal(run.downloads.size()) + u" files, " + Decimal(total / kMiB) + u" MB");
  std::uint64_t counter = present;
  Publish([&](Snapshot& s) {
    s.phase = Phase::Downloading;
    s.totalBytes = total;
    s.doneBytes = counter;
    s.fileCount = count;
    s.bytesPerSecond = 0;
  });
  RateWindow window;
  window.lastSampleNs = RateWindow::Now();

  for (std::int32_t i = 0; i < count; ++i) {
    const patch::FileEntry& entry = run.downloads[static_cast<std::size_t>(i)];
    std::u16string shown = ToUtf16(entry.path);
    Publish([&](Snapshot& s) {
      s.file = shown;
      s.fileIndex = i + 1;
    });
    std::u16string part = PartPath(launcherDir, entry);
    FileError ignored;
    MakeFolders(ParentPath(part), ignored);
    bool ok = DownloadFile(run, entry, part, counter, [&](std::uint64_t n) {
      counter += n;
      double rate = 0;
      if (!window.Sample(counter, rate)) return;
      std::uint64_t done = counter;
      Publish([&](Snapshot& s) {
        s.doneBytes = done;
        s.bytesPerSecond = rate;
      });
    });
    if (!ok) return false;
    std::uint64_t done = counter;
    Publish([done](Snapshot& s) { s.doneBytes = done; });
  }
  return true;
}

}  // namespace vyr::patcher
