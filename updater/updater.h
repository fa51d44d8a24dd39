// The background update engine: one run at a time on a worker thread of its own,
// reporting only through the Snapshot it publishes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/rate_limit.h"
#include "platform/patch_log.h"
#include "updater/failure.h"
#include "updater/snapshot.h"

namespace vyr::patch {
struct FileEntry;
}

namespace vyr::patcher {

struct UpdateRun;
struct Obstacle;
class HttpClient;
struct HttpResult;
class MirrorList;
class OutputFile;

// What a test or the command-line front end may put in place of the window's defaults.
struct UpdaterOptions {
  // The executable the self-update compares and replaces; empty: this process's own file.
  std::u16string runningLauncher;
  // For the command line, which is not the launcher: the running launcher is the folder's
  // own launcher program (the manifest's patcher), and a missing one is installed.
  bool launcherFromManifest = false;
  // Game files downloaded at once, each over its own connection; 0 gives the default of
  // 4, 1 one file after the other.
  int downloadJobs = 0;
  // Bytes per second for all downloads of a run together; 0: no limit.
  std::uint64_t rateLimit = 0;
  // Called in the install stage once a file is flushed to disk and just before it is
  // moved into place; the crash test stops the process there.
  std::function<void(const std::u16string& target)> beforeMove;
};

class Updater {
 public:
  // updateAddress: the one update address, ending in "/"; empty: none.
  Updater(std::u16string launcherDir, std::u16string updateAddress, bool updated);
  Updater(std::u16string launcherDir, std::u16string updateAddress, bool updated,
          UpdaterOptions options);
  // updateAddresses: the server's mirrors in the order of preference; empty ones are
  // dropped, a missing final "/" is added.
  Updater(std::u16string launcherDir, std::vector<std::u16string> updateAddresses, bool updated,
          UpdaterOptions options);
  // Cancels a run in progress and waits until the worker has left it, so the worker
  // never sees a destroyed Updater.
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  void Start(bool repair);
  void RequestCancel();
  // Holds the downloads: transfers end at once (their connections may close) and no byte
  // moves until Resume, which goes on with every partial file from where it stopped. Asked
  // before the downloads begin, they begin held. A new run starts unpaused.
  void Pause() { pauseRequested.store(true); }
  void Resume() { pauseRequested.store(false); }
  Snapshot CopySnapshot();
  // Changes the download speed limit, also in the middle of a run (0 lifts it).
  void SetRateLimit(std::uint64_t bytesPerSecond) { rateLimit.Set(bytesPerSecond); }

  // True from Start until the run has returned and released what it held; cleared under
  // the snapshot's lock with the run's last edit. Read-only for callers.
  std::atomic<bool> running{false};

 private:
  using Edit = std::function<void(Snapshot&)>;
  using PieceProgress = std::function<void(std::uint64_t)>;

  void Run(bool repair);
  // Ends the run with failure: logs it whole at once and shows Failed once the run has let
  // go of what it holds (PublishAtEnd). A cancelled run is only logged, as cancelled.
  bool Fail(Failure failure);
  // Fail, for a manifest that could not be had or was refused: when the last finished run
  // left a record of what it installed, the screen keeps showing that patch, and offers
  // to play it as it is if every file is still in place.
  bool FailWithInstalled(Failure failure);
  // The failure for something in the way that the run may not remove, named below
  // launcherDir.
  Failure InTheWay(const Obstacle& obstacle) const;
  void Publish(const Edit& edit);
  // The edit that ends a run (Failed, Ready, Restarting) waits until the run's threads and
  // files are released and is applied together with clearing `running`: whoever sees the
  // end of a run (and offers RETRY) can always start the next one.
  void PublishAtEnd(Edit edit);

  // Stages of a run; each returns false when the run ends there (failure, cancel,
  // restart), having published whatever ends it.
  bool ManifestStage(UpdateRun& run);
  bool SelfUpdateStage(UpdateRun& run);
  bool FileCheckStage(UpdateRun& run);
  bool DownloadStage(UpdateRun& run);
  bool InstallStage(UpdateRun& run);
  bool FinishStage(UpdateRun& run);
  // Keeps what the finished run installed (install_record.h), for a run that later cannot
  // get a manifest.
  void RecordInstall(const UpdateRun& run);

  void RemoveOldLaunchers();
  bool DownloadFile(UpdateRun& run, const patch::FileEntry& entry, const std::u16string& path,
                    std::uint64_t& counter, const PieceProgress& progress);
  // How a fetch is steered from outside: halt ends the transfer at once; when end is
  // given, a halt without end is a pause, which the fetch waits out (its partial file and
  // the hash of what it holds kept, no attempt used) until halt or end is set.
  struct FetchControl {
    const std::atomic<bool>& halt;
    const std::atomic<bool>* end = nullptr;
  };
  // DownloadFile's work for one file on a given client. Bytes thrown away (a discarded
  // partial file) are reported to discard; a failure that must end the run is described
  // in failure rather than reported, so that parallel downloads report only one; a halt
  // ends it quietly. On success the verified file, still open, goes to keep when given
  // (to be flushed off this thread), else it is closed.
  bool FetchFile(HttpClient& http, MirrorList& mirrors, const patch::FileEntry& entry, const std::u16string& path,
                 const PieceProgress& progress, const PieceProgress& discard, const FetchControl& control,
                 Failure& failure, const std::function<void(std::unique_ptr<OutputFile>)>& keep);
  // Logs a request that moves on to the next mirror.
  void SkippedMirror(const std::u16string& url, const HttpResult& result);
  // Waits up to ms milliseconds, returning early once cancel is set.
  void PauseUnlessCancelled(int ms);

  std::u16string launcherDir;
  PatchLog log;  // data/patcher_log.txt of launcherDir
  std::vector<std::u16string> updateAddresses;
  bool updated;
  UpdaterOptions options;
  std::thread worker;
  std::atomic<bool> cancel{false};
  std::atomic<bool> pauseRequested{false};
  RateLimit rateLimit;  // every client of a run is throttled by it
  std::mutex mutex;
  Snapshot snapshot;
  Edit endEdit;  // worker only, until the run has returned
};

}  // namespace vyr::patcher
