// The download stage: stale partial files swept, the free space checked, and the files
// of the download list fetched a few at a time, each over its own connection.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/http_client.h"
#include "patch/crypto.h"
#include "patch/hex.h"
#include "platform/ascii.h"
#include "platform/boot_clock.h"
#include "updater/in_the_way.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/utf.h"
#include "platform/volume.h"
#include "updater/local_files.h"
#include "platform/parallel.h"
#include "updater/stage_files.h"
#include "updater/chunk_plan.h"
#include "updater/chunk_store.h"
#include "updater/range_fetch.h"
#include "updater/update_run.h"
#include "updater/updater.h"

namespace vyr::patcher {

namespace {

constexpr std::size_t kDefaultJobs = 4;
// Flushes at once: the file system merges their journal commits.
constexpr std::size_t kFlushThreads = 4;
constexpr std::uint64_t kDiskMargin = 64ull * 1024 * 1024;
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::int64_t kSampleEveryNs = 100000000;
constexpr std::int64_t kWindowNs = 4000000000;
constexpr std::int64_t kMinSpanNs = 200000000;

#ifdef _WIN32
constexpr bool kNamesIgnoreCase = true;  // NTFS: a folder that differs only in case is the same folder
#else
constexpr bool kNamesIgnoreCase = false;
#endif

// A partial file's path below the launcher directory with "/" separators, as found: the
// folders as the manifest names them (the walk opened them by those names), the file's
// own name as it is on disk.
std::string FoundName(const std::u16string& launcherDir, const FoundPartial& found) {
  std::u16string rest = found.path.substr(std::min(launcherDir.size(), found.path.size()));
  while (!rest.empty() && rest.front() == kPathSeparator) rest.erase(0, 1);
  std::replace(rest.begin(), rest.end(), kPathSeparator, u'/');
  return ToUtf8(rest);
}

// Partial files are told apart the way the file system tells names apart: without regard
// to A-Z case only where it does so (the walk's key is lowered), else by the exact name.
std::string FoundKey(const std::u16string& launcherDir, const FoundPartial& found) {
  return kNamesIgnoreCase ? found.key : FoundName(launcherDir, found);
}

std::string PartialKey(const patch::FileEntry& entry) {
  std::string name = entry.path + "." + patch::ToHex(entry.sha256.data(), 4) + ".part";
  return kNamesIgnoreCase ? patcher::ToLowerAscii(name) : name;
}

// "1 MB" from a mebibyte up (whole ones, as the log has always counted), else "N bytes".
std::u16string SizeWords(std::uint64_t bytes) {
  return bytes >= kMiB ? Decimal(bytes / kMiB) + u" MB" : Decimal(bytes) + (bytes == 1 ? u" byte" : u" bytes");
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

bool Updater::DownloadStage(UpdateRun& run) {
  // The bytes that travel: a file rebuilt by chunks counts what it fetches, not its size.
  std::uint64_t total = 0;
  std::uint64_t present = 0;
  std::uint64_t reused = 0;
  std::unordered_set<std::string> wanted;
  std::unordered_map<std::string, std::uint64_t> partialSizes;
  for (const FoundPartial& found : run.partials) partialSizes.emplace(FoundKey(launcherDir, found), found.size);
  run.plans.resize(run.downloads.size());
  for (std::size_t d = 0; d < run.downloads.size(); ++d) {
    const patch::FileEntry& entry = run.downloads[d];
    const ChunkPlan* plan = run.plans[d].get();
    std::string key = PartialKey(entry);
    auto found = partialSizes.find(key);
    wanted.insert(std::move(key));
    if (plan != nullptr) {
      total += plan->fetchBytes;
      reused += entry.size - plan->fetchBytes;
      continue;
    }
    total += entry.size;
    if (found != partialSizes.end()) present += found->second < entry.size ? found->second : entry.size;
  }

  // Partial files of the engine's own form that no download wants are swept, each logged;
  // the walk never looked in folders named "data", and other ".part" files (a browser's
  // unfinished downloads) are not ours to delete.
  for (const FoundPartial& found : run.partials) {
    if (!found.sweepable || wanted.count(FoundKey(launcherDir, found)) != 0) continue;
    FileError error;
    if (RemoveFile(found.path, error)) {
      log.Write(u"removed stale partial file " + ToUtf16(FoundName(launcherDir, found)));
    }
  }
  if (run.downloads.empty()) return true;

  // Free space is judged on each volume the downloads go to ("pack" may be a link to
  // another drive), against the bytes still to come there plus the margin.
  struct VolumeNeed {
    std::u16string folder;  // an existing folder on it
    std::uint64_t bytes = 0;
  };
  std::vector<std::pair<std::u16string, VolumeNeed>> volumes;
  std::unordered_map<std::u16string, std::size_t> volumeOfFolder;
  for (const patch::FileEntry& entry : run.downloads) {
    std::u16string folder = ParentPath(InstallPath(launcherDir, entry.path));
    auto known = volumeOfFolder.find(folder);
    std::size_t slot = 0;
    if (known != volumeOfFolder.end()) {
      slot = known->second;
    } else {
      // The nearest folder that exists already is where the missing ones will be made.
      std::u16string existing = folder;
      while (existing.size() > launcherDir.size() && !IsFolder(existing)) existing = ParentPath(existing);
      std::u16string volume;
      FileError ignored;
      if (!VolumeOf(existing, volume, ignored)) volume = u"?" + existing;
      auto same = std::find_if(volumes.begin(), volumes.end(), [&](const auto& v) { return v.first == volume; });
      slot = static_cast<std::size_t>(same - volumes.begin());
      if (same == volumes.end()) volumes.push_back({volume, VolumeNeed{existing, 0}});
      volumeOfFolder.emplace(folder, slot);
    }
    auto found = partialSizes.find(PartialKey(entry));
    std::uint64_t held = found == partialSizes.end() ? 0 : (found->second < entry.size ? found->second : entry.size);
    volumes[slot].second.bytes += entry.size - held;
  }
  for (const auto& [volume, need] : volumes) {
    std::uint64_t needed = need.bytes + kDiskMargin;
    std::uint64_t freeBytes = 0;
    FileError spaceError;
    if (FreeDiskSpace(need.folder, freeBytes, spaceError) && freeBytes < needed) {
      Failure failure = PlainFailure(FailureKind::NoDiskSpace, need.folder, u"checking the free space",
                                     Decimal(needed) + u" bytes needed, " + Decimal(freeBytes) + u" free");
      failure.bytes = needed;
      return Fail(std::move(failure));
    }
  }

  const std::size_t count = run.downloads.size();
  // What is still to come, beside what is listed: a resumed file may need only a few bytes.
  log.Write(u"downloading " + Decimal(count) + (count == 1 ? u" file, " : u" files, ") + SizeWords(total) +
            (present == 0 ? u"" : u", " + SizeWords(total - present) + u" still to fetch") +
            (reused == 0 ? u"" : u", " + SizeWords(reused) + u" reused from local files"));
  Publish([&](Snapshot& s) {
    s.phase = Phase::Downloading;
    s.totalBytes = total;
    s.doneBytes = present;
    s.fileCount = static_cast<std::int32_t>(count);
    s.bytesPerSecond = 0;
  });

  // Shared by the workers, under progressMutex: the byte counter (signed: a discard may
  // briefly take back more than one worker's share), the rate window, the started files
  // and the first failure.
  std::mutex progressMutex;
  std::int64_t counter = static_cast<std::int64_t>(present);
  RateWindow window;
  window.lastSampleNs = RateWindow::Now();
  std::int32_t started = 0;
  Failure failure;
  std::unordered_set<std::u16string> madeFolders;
  auto doneBytes = [&] { return counter > 0 ? static_cast<std::uint64_t>(counter) : 0; };

  run.flushes = std::make_unique<FlushQueue>(count, kFlushThreads);
  // Set when the user cancels or one file fails: every other transfer then ends.
  std::atomic<bool> stop{false};
  // Set with stop, and while the player holds the downloads: what the transfers watch.
  std::atomic<bool> halt{false};
  const FetchControl control{halt, &stop};
  // Files rebuilt by chunks post their range requests here; workers without a file of
  // their own fetch them. busy: workers still on a file, which may yet post some.
  RangeBoard board;
  std::atomic<std::size_t> busy{0};
  std::atomic<bool> rangesRefused{false};
  const ChunkStore store(launcherDir);

  const std::size_t jobs = options.downloadJobs > 0 ? static_cast<std::size_t>(options.downloadJobs) : kDefaultJobs;
  // Every connection may help with the ranges of a file rebuilt by chunks.
  const bool ranged = std::any_of(run.plans.begin(), run.plans.end(),
                                  [](const auto& plan) { return plan && plan->requests > 0; });
  const std::size_t workers = jobs < count || ranged ? jobs : count;
  // Each worker keeps its connection from file to file; the first goes on with the run's
  // client and its open connection.
  std::vector<std::optional<HttpClient>> clients(workers);
  auto clientOf = [&](std::size_t worker) -> HttpClient& {
    if (worker != 0 && !clients[worker]) clients[worker].emplace();
    HttpClient& http = worker == 0 ? *run.http : *clients[worker];
    http.Throttle(&rateLimit);
    return http;
  };

  auto work = [&](std::size_t i, std::size_t worker) {
    HttpClient& http = clientOf(worker);
    // No new file starts while the downloads are held (asked here, not through halt:
    // where the stage's thread downloads itself, nothing else would clear halt).
    while (pauseRequested.load() && !stop.load() && !cancel.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Until this file is done, helpers wait for the ranges it may post.
    busy.fetch_add(1);
    struct Busy {
      std::atomic<std::size_t>& busy;
      RangeBoard& board;
      ~Busy() {
        busy.fetch_sub(1);
        board.Poke();
      }
    } onFile{busy, board};
    if (stop.load() || cancel.load()) return;
    const patch::FileEntry& entry = run.downloads[i];
    const std::u16string part = PartPath(launcherDir, entry);
    {
      std::lock_guard<std::mutex> lock(progressMutex);
      // The shown file is the one most recently started; its number counts started files.
      const std::int32_t number = ++started;
      const std::u16string shown = ToUtf16(entry.path);
      Publish([&](Snapshot& s) {
        s.file = shown;
        s.fileIndex = number;
      });
      std::u16string folder = ParentPath(part);
      if (madeFolders.insert(folder).second) {
        FileError error;
        if (!MakeFolders(folder, error)) {
          const Obstacle obstacle = FindFileInTheWay(launcherDir, folder, error);
          if (obstacle.kind != ObstacleKind::None && !failure.failed()) failure = InTheWay(obstacle);
        }
      }
      if (failure.failed()) {
        stop.store(true);
        return;
      }
    }
    // An empty folder left at the file's name or at its partial file's would fail this
    // run and every later one.
    Failure mine;
    Obstacle obstacle;
    bool ok = MakeWayForFile(launcherDir, part, log, obstacle) &&
              MakeWayForFile(launcherDir, InstallPath(launcherDir, entry.path), log, obstacle);
    if (!ok) mine = InTheWay(obstacle);
    const PieceProgress arrived = [&](std::uint64_t n) {
      std::lock_guard<std::mutex> lock(progressMutex);
      counter += static_cast<std::int64_t>(n);
      double rate = 0;
      if (!window.Sample(doneBytes(), rate)) return;
      const std::uint64_t done = doneBytes();
      Publish([&](Snapshot& s) {
        s.doneBytes = done;
        s.bytesPerSecond = rate;
      });
    };
    const auto keep = [&](std::unique_ptr<OutputFile> file) { run.flushes->Add(i, std::move(file)); };
    ChunkPlan* plan = run.plans[i].get();
    ChunkOutcome outcome = ChunkOutcome::Whole;
    std::uint64_t fetched = 0;
    if (ok && plan != nullptr && !rangesRefused.load()) {
      outcome = FetchByChunks(http, run.mirrors, entry, *plan, part, arrived, board, control, mine, rangesRefused,
                              fetched, keep);
    }
    if (ok && outcome == ChunkOutcome::Whole && plan != nullptr) {
      // The whole file after all: what came by chunks stays counted, the rest of the plan
      // goes, and the whole file comes on top.
      std::lock_guard<std::mutex> lock(progressMutex);
      total = total - plan->fetchBytes + fetched + entry.size;
      const std::uint64_t now = total;
      Publish([now](Snapshot& s) { s.totalBytes = now; });
    }
    if (ok && outcome == ChunkOutcome::Whole) {
      ok = FetchFile(
          http, run.mirrors, entry, part, arrived,
          [&](std::uint64_t n) {
            std::lock_guard<std::mutex> lock(progressMutex);
            counter -= static_cast<std::int64_t>(n);
          },
          control, mine, keep);
    } else if (ok) {
      ok = outcome == ChunkOutcome::Done;
    }
    // An index the rebuilt file bore out is kept for the next update of it; one that
    // led to the whole file may be lying, and is not.
    if (outcome == ChunkOutcome::Done && plan->index.count() > 0) store.Save(plan->index);
    std::lock_guard<std::mutex> lock(progressMutex);
    if (!ok) {
      if (mine.failed() && !failure.failed()) failure = std::move(mine);
      stop.store(true);
      halt.store(true);
      return;
    }
    const std::uint64_t done = doneBytes();
    Publish([done](Snapshot& s) { s.doneBytes = done; });
  };

  // The stage's thread passes a cancel and a pause on to the transfers, which only see
  // halt and stop. Where no worker thread could be started it downloads itself, and a
  // cancel or a pause waits for the file under way.
  bool held = false;
  ParallelWork how;
  how.threads = workers;
  how.stop = &stop;
  // No file left to start: the ranges of files still being rebuilt.
  how.afterItems = [&](std::size_t worker) { board.Help(clientOf(worker), halt, stop, [&] { return busy.load() > 0; }); };
  how.watchMs = 5;
  how.watch = [&] {
    if (cancel.load()) stop.store(true);
    const bool hold = pauseRequested.load() && !stop.load();
    if (hold != held) {
      held = hold;
      log.Write(hold ? u"downloads paused" : u"downloads resumed");
      std::lock_guard<std::mutex> lock(progressMutex);
      // The rate after a pause is measured from the resume, not across the gap.
      window = RateWindow();
      window.lastSampleNs = RateWindow::Now();
      Publish([hold](Snapshot& s) {
        s.paused = hold;
        s.bytesPerSecond = 0;
        if (hold) s.retryAttempt = 0;
      });
    }
    halt.store(stop.load() || hold);
  };
  ParallelFor(count, how, work);
  if (held) Publish([](Snapshot& s) { s.paused = false; });
  const std::u16string hosts = run.mirrors.FileCounts();
  if (!hosts.empty()) log.Write(u"files from " + hosts);

  if (failure.failed() && !cancel.load()) return Fail(std::move(failure));
  return !cancel.load() && !stop.load();
}

}  // namespace vyr::patcher
