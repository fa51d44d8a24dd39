#include "updater/updater.h"

#include <chrono>
#include <utility>

#include "platform/ascii.h"
#include "platform/file_ops.h"
#include "platform/install_layout.h"
#include "updater/in_the_way.h"
#include "net/http_client.h"
#include "updater/stage_files.h"
#include "updater/update_run.h"

namespace vyr::patcher {

namespace {

// What a run was doing in a phase, for the line that logs a cancel.
std::u16string StepOfPhase(Phase phase) {
  switch (phase) {
    case Phase::Connecting: return u"fetching the manifest";
    case Phase::UpdatingLauncher: return u"updating the launcher";
    case Phase::Checking: return u"checking the game files";
    case Phase::Downloading: return u"downloading";
    case Phase::Installing: return u"installing";
    default: return {};
  }
}

}  // namespace

Updater::Updater(std::u16string launcherDir, std::u16string updateAddress, bool updated)
    : Updater(std::move(launcherDir), std::move(updateAddress), updated, UpdaterOptions{}) {}

Updater::Updater(std::u16string launcherDir, std::u16string updateAddress, bool updated,
                 UpdaterOptions options)
    : Updater(std::move(launcherDir), std::vector<std::u16string>{std::move(updateAddress)}, updated,
              std::move(options)) {}

Updater::Updater(std::u16string launcherDir, std::vector<std::u16string> updateAddresses, bool updated,
                 UpdaterOptions options)
    : launcherDir(std::move(launcherDir)),
      log(this->launcherDir),
      updateAddresses(std::move(updateAddresses)),
      updated(updated),
      options(std::move(options)) {
  rateLimit.Set(this->options.rateLimit);
}

Updater::~Updater() {
  cancel.exchange(true);
  // Hashing and transfers notice the flag within one piece, a stalled request within the
  // client's time-outs; waiting here keeps the worker off a destroyed object.
  if (worker.joinable()) worker.join();
}

void Updater::Start(bool repair) {
  if (running.load()) return;
  if (worker.joinable()) worker.join();
  cancel.exchange(false);
  pauseRequested.store(false);
  running.exchange(true);
  Publish([repair](Snapshot& s) {
    s.phase = Phase::Connecting;
    s.repair = repair;
    s.offlinePlay = false;
    s.paused = false;
    s.retryAttempt = 0;
    s.file.clear();
    s.doneBytes = 0;
    s.totalBytes = 0;
    s.bytesPerSecond = 0;
  });
  endEdit = nullptr;
  try {
    worker = std::thread([this, repair] {
      try {
        Run(repair);
      } catch (const std::exception& e) {
        // The engine throws nothing on bad input: what arrives here is the system refusing
        // memory. It ends the run, never the process.
        Fail(PlainFailure(FailureKind::OutOfMemory, {}, StepOfPhase(CopySnapshot().phase), Ascii16(e.what())));
      }
      EndRun();
    });
  } catch (const std::exception& e) {  // no thread for the run
    Fail(PlainFailure(FailureKind::OutOfMemory, {}, u"starting the update", Ascii16(e.what())));
    EndRun();
  }
}

void Updater::EndRun() {
  std::lock_guard<std::mutex> lock(mutex);
  if (endEdit) endEdit(snapshot);
  endEdit = nullptr;
  running.store(false);
}

void Updater::RequestCancel() { cancel.exchange(true); }

Snapshot Updater::CopySnapshot() {
  std::lock_guard<std::mutex> lock(mutex);
  return snapshot;
}

void Updater::Publish(const Edit& edit) {
  std::lock_guard<std::mutex> lock(mutex);
  edit(snapshot);
}

void Updater::PublishAtEnd(Edit edit) { endEdit = std::move(edit); }

bool Updater::Fail(Failure failure) {
  log.Write(failure.LogLine());
  if (failure.kind == FailureKind::Cancelled) return false;
  PublishAtEnd([failure = std::move(failure)](Snapshot& s) {
    s.phase = Phase::Failed;
    s.failure = failure;
    s.bytesPerSecond = 0;
  });
  return false;
}

Failure Updater::InTheWay(const Obstacle& obstacle) const {
  Failure failure = FileFailure(BelowRoot(launcherDir, obstacle.path),
                                obstacle.kind == ObstacleKind::File ? u"a folder must be made at" : u"a file must be written at",
                                obstacle.path, obstacle.error);
  failure.kind = obstacle.kind == ObstacleKind::File ? FailureKind::FileInTheWay : FailureKind::FolderInTheWay;
  if (obstacle.behindLink) failure.detail = u"it lies behind a link, where the update removes nothing";
  return failure;
}

void Updater::SkippedMirror(const std::u16string& url, const HttpResult& result) {
  log.Write(url + u": " + result.error + u"; trying the next mirror");
}

void Updater::Run(bool repair) {
  log.Write(repair ? u"repair started" : u"update started");
  // What the player set in the launcher (or --limit-rate), so a slow run explains itself.
  if (const std::uint64_t limit = rateLimit.BytesPerSecond(); limit != 0) {
    log.Write(u"downloads limited to " + Decimal(limit) + u" bytes a second");
  }
  FileError ignored;
  MakeFolders(DataFolder(launcherDir), ignored);
  RemoveOldLaunchers();

  UpdateRun run;
  run.repair = repair;
  const bool finished = ManifestStage(run) && SelfUpdateStage(run) && FileCheckStage(run) && ChunkPlanStage(run) &&
                        DownloadStage(run) &&
                        (run.downloads.empty() || InstallStage(run)) && FinishStage(run);
  // A run stopped by the user ends without an edit of its own: the log says where.
  if (!finished && !endEdit && cancel.load()) Fail(PlainFailure(FailureKind::Cancelled, {}, StepOfPhase(CopySnapshot().phase)));
}

}  // namespace vyr::patcher
