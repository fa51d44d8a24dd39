// The background update engine: one run at a time on a worker thread of its own,
// reporting only through the Snapshot it publishes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/rate_limit.h"
#include "patch/utc_time.h"
#include "platform/patch_log.h"
#include "updater/failure.h"
#include "updater/snapshot.h"
#include "updater/trust_state.h"
#include "updater/trusted_keys.h"

namespace vyr::patch {
struct FileEntry;
struct Manifest;
}

namespace vyr::patcher {

struct UpdateRun;
struct ChunkPlan;
struct Obstacle;
class HttpClient;
struct HttpResult;
class MirrorList;
class OutputFile;
class RangeBoard;

// How the rebuilding of a file by chunks ended: done, failed (the run ends), or given up
// for the whole file.
enum class ChunkOutcome { Done, Failed, Whole };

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
  // In place of the build's keys and the system clock, for tests of key rotation and
  // expiry.
  std::optional<TrustedKeys> keys;
  std::function<patch::UtcSeconds()> clock;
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

  // After a run that ended in Restarting, when the new launcher did not show that it runs
  // (it exited or crashed first): moves this launcher back into its place, marks the new
  // one as failed for this install and patch, and logs why (words such as "exited with
  // code 3 before its first frame"). UI thread, between runs; false when this launcher
  // could not be moved back.
  bool UndoSelfUpdate(const std::u16string& why);

  // True from Start until the run has returned and released what it held; cleared under
  // the snapshot's lock with the run's last edit. Read-only for callers.
  std::atomic<bool> running{false};

 private:
  using Edit = std::function<void(Snapshot&)>;
  using PieceProgress = std::function<void(std::uint64_t)>;

  void Run(bool repair);
  // Publishes the run's final edit and lets the next Start in.
  void EndRun();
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
  // What of each file to fetch is on this machine already (stage_chunks.cpp).
  bool ChunkPlanStage(UpdateRun& run);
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

    // True when the fetch must end; a pause is waited out here.
    bool Ended() const;
  };
  // DownloadFile's work for one file on a given client. Bytes thrown away (a discarded
  // partial file) are reported to discard; a failure that must end the run is described
  // in failure rather than reported, so that parallel downloads report only one; a halt
  // ends it quietly. On success the verified file, still open, goes to keep when given
  // (to be flushed off this thread), else it is closed.
  bool FetchFile(HttpClient& http, MirrorList& mirrors, const patch::FileEntry& entry, const std::u16string& path,
                 const PieceProgress& progress, const PieceProgress& discard, const FetchControl& control,
                 Failure& failure, const std::function<void(std::unique_ptr<OutputFile>)>& keep);
  // Rebuilds a file from its plan in path, fetching ranges over http and the board
  // (fetch_chunks.cpp), steered by control as FetchFile is. Whole leaves the file to
  // FetchFile, from byte 0; rangesRefused is set when the server answered a range with the
  // whole file; fetched gets the bytes that arrived for it.
  ChunkOutcome FetchByChunks(HttpClient& http, MirrorList& mirrors, const patch::FileEntry& entry, ChunkPlan& plan,
                             const std::u16string& path, const PieceProgress& progress, RangeBoard& board,
                             const FetchControl& control, Failure& failure, std::atomic<bool>& rangesRefused,
                             std::uint64_t& fetched, const std::function<void(std::unique_ptr<OutputFile>)>& keep);
  // The manifest stage's trust: which key signed the manifest (the one a valid signing
  // statement of the root certifies, or the one the build trusts directly), judged with
  // what the install learned before and the clock as now. certifiedSerial: the accepted
  // statement's serial, 0 when signed directly. False, having failed the run, when no
  // trusted key signed it.
  bool TrustManifest(UpdateRun& run, const patch::Sha256Digest& digest, const patch::ManifestSignature& signature,
                     const TrustState& trust, patch::UtcSeconds now, std::uint64_t& certifiedSerial);
  // Records what an accepted manifest taught: its statement's serial, its publishing
  // time and its mirrors.
  void RememberTrust(const TrustState& trust, std::uint64_t certifiedSerial, const patch::Manifest& manifest);
  // The signing statement the manifest names, from the mirrors, checked against its name.
  bool FetchStatement(UpdateRun& run, const std::array<std::uint8_t, 32>& name, std::string& body,
                      std::u16string& url);
  // Logs a request that moves on to the next mirror.
  void SkippedMirror(const std::u16string& url, const HttpResult& result);

  std::u16string launcherDir;
  PatchLog log;  // data/patcher_log.txt of launcherDir
  std::vector<std::u16string> updateAddresses;
  bool updated;
  // The files of the last self-update, for UndoSelfUpdate.
  struct SelfUpdateSwap {
    std::u16string running;  // where this launcher ran from
    std::u16string old;      // where it was moved to
    std::u16string target;   // where the new one now is
    patch::Sha256Digest sha256{};
    std::uint64_t version = 0;
    bool present = true;     // false: there was no launcher to move aside
  };
  std::optional<SelfUpdateSwap> swap;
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
