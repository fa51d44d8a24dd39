#include "updater/updater.h"

#include <chrono>
#include <utility>

#include "platform/file_ops.h"
#include "platform/install_layout.h"
#include "updater/engine_text.h"
#include "updater/update_run.h"

namespace vyr::patcher {

Updater::Updater(std::u16string launcherDir, std::u16string updateAddress, bool updated)
    : Updater(std::move(launcherDir), std::move(updateAddress), updated, UpdaterOptions{}) {}

Updater::Updater(std::u16string launcherDir, std::u16string updateAddress, bool updated,
                 UpdaterOptions options)
    : launcherDir(std::move(launcherDir)),
      log(this->launcherDir),
      updateAddress(std::move(updateAddress)),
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
  running.exchange(true);
  Publish([repair](Snapshot& s) {
    s.phase = Phase::Connecting;
    s.repair = repair;
    s.file.clear();
    s.doneBytes = 0;
    s.totalBytes = 0;
    s.bytesPerSecond = 0;
  });
  worker = std::thread([this, repair] {
    Run(repair);
    running.store(false);
  });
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

bool Updater::Fail(Text text, const std::u16string& arg, const std::u16string& detail) {
  log.Write(u"ERROR: " + detail);
  Publish([&](Snapshot& s) {
    s.phase = Phase::Failed;
    s.errorText = text;
    s.errorArg = arg;
    s.bytesPerSecond = 0;
  });
  return false;
}

void Updater::PauseUnlessCancelled(int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cancel.load() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void Updater::Run(bool repair) {
  log.Write(repair ? u"repair started" : u"update started");
  FileError ignored;
  MakeFolders(DataFolder(launcherDir), ignored);
  RemoveOldLaunchers();

  UpdateRun run;
  run.repair = repair;
  if (!ManifestStage(run)) return;
  if (!SelfUpdateStage(run)) return;
  if (!FileCheckStage(run)) return;
  if (!DownloadStage(run)) return;
  if (!run.downloads.empty() && !InstallStage(run)) return;
  FinishStage(run);
}

}  // namespace vyr::patcher
