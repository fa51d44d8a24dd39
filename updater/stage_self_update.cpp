// The launcher updates itself through the same signed manifest: when the running program
// differs from the published one, the new one is fetched, swapped in while the old one
// still runs, and the window restarts into it.
#include <chrono>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "patch/crypto.h"
#include "patch/hex.h"
#include "platform/ascii.h"
#include "updater/bad_launcher.h"
#include "updater/in_the_way.h"
#include "platform/file_ops.h"
#include "platform/install_layout.h"
#include "updater/local_files.h"
#include "updater/stage_files.h"
#include "updater/update_run.h"
#include "updater/updater.h"

namespace vyr::patcher {

namespace {

constexpr char16_t kNewLauncherName[] = u"VyrPatcher.new.exe";
constexpr std::u16string_view kOldSuffix = u".old.exe";

// The running launcher's path with its extension replaced by ".old.exe".
std::u16string OldLauncherPath(const std::u16string& running) {
  std::size_t nameStart = running.find_last_of(u"/\\");
  nameStart = nameStart == std::u16string::npos ? 0 : nameStart + 1;
  std::size_t dot = running.find_last_of(u'.');
  std::u16string stem = (dot != std::u16string::npos && dot > nameStart) ? running.substr(0, dot) : running;
  return stem + std::u16string(kOldSuffix);
}

}  // namespace

std::size_t FindLauncherEntry(const patch::Manifest& manifest) { return manifest.files.Find(manifest.patcher); }

void Updater::RemoveOldLaunchers() {
  std::vector<FolderEntry> entries;
  FileError error;
  if (!ListFolder(launcherDir, entries, error)) return;
  for (const FolderEntry& item : entries) {
    if (item.kind == EntryKind::Folder) continue;
    if (item.name.size() <= kOldSuffix.size() || !EndsWithNoCase(item.name, kOldSuffix)) continue;
    // A launcher that is still closing holds its file for a moment.
    for (int tries = 0; tries < 20; ++tries) {
      if (!PresentOrUnreadable(item.path)) break;
      if (RemoveFile(item.path, error)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  }
}

bool Updater::SelfUpdateStage(UpdateRun& run) {
  const patch::Manifest& manifest = run.manifest;
  const std::size_t index = FindLauncherEntry(manifest);
  if (index == patch::FileList::npos) return true;
  const patch::FileEntry launcher = manifest.files[index].ToEntry();
  const patch::FileEntry* entry = &launcher;

  std::u16string target = InstallPath(launcherDir, manifest.patcher);
  std::u16string running = options.launcherFromManifest ? target
                           : options.runningLauncher.empty() ? ModulePath()
                                                             : options.runningLauncher;
  patch::Sha256Digest digest{};
  std::uint64_t size = 0;
  bool present = true;
  if (!patch::Sha256File(running, digest, &size)) {
    // Without a readable program there is nothing to compare; only the command line, whose
    // folder may not hold a launcher yet, installs one then.
    if (!options.launcherFromManifest || PresentOrUnreadable(running)) return true;
    present = false;
  } else if (digest == entry->sha256 && size == entry->size) {
    return true;
  }

  if (updated) {
    log.Write(u"still not the published patcher after updating itself; going on");
    return true;
  }
  // A launcher of this patch that failed to start here before is not fetched again; the
  // one in place goes on (a folder without one still gets it).
  const BadLauncher bad = ReadBadLauncher(BadLauncherPath(launcherDir));
  if (present && bad.known && bad.version == manifest.version && bad.sha256 == entry->sha256) {
    log.Write(u"the launcher of patch " + Decimal(manifest.version) +
              u" did not start here before; keeping the one in place");
    return true;
  }

  std::u16string entryPath = ToUtf16(entry->path);
  std::uint64_t entrySize = entry->size;
  Publish([&](Snapshot& s) {
    s.phase = Phase::UpdatingLauncher;
    s.file = entryPath;
    s.totalBytes = entrySize;
    s.doneBytes = 0;
  });

  std::u16string newLauncher = JoinPath(launcherDir, kNewLauncherName);
  Obstacle obstacle;
  if (!MakeWayForFile(launcherDir, newLauncher, log, obstacle)) return Fail(InTheWay(obstacle));
  RemoveQuietly(newLauncher);  // so the download always starts from the first byte
  std::uint64_t counter = 0;
  bool downloaded = DownloadFile(run, *entry, newLauncher, counter, [&](std::uint64_t n) {
    counter += n;
    std::uint64_t done = counter;
    Publish([done](Snapshot& s) { s.doneBytes = done; });
  });
  if (!downloaded) return false;

  std::u16string oldLauncher = OldLauncherPath(running);
  FileError moveError;
  // A running program's file may be renamed within its volume, not replaced.
  bool movedAside = !present || MovePath(running, oldLauncher, kMoveReplaceExisting, moveError);
  if (!movedAside) {
    return Fail(FileFailure(FileNameOf(target), u"renaming the running launcher to", oldLauncher, moveError));
  }
  if (MovePath(newLauncher, target, kMoveReplaceExisting | kMoveWriteThrough, moveError)) {
    swap = SelfUpdateSwap{running, oldLauncher, target, entry->sha256, manifest.version, present};
    log.Write(u"patcher updated, restarting");
    PublishAtEnd([target](Snapshot& s) {
      s.phase = Phase::Restarting;
      s.newLauncher = target;
    });
    return false;
  }
  Failure failure = FileFailure(FileNameOf(target), u"moving the new launcher into place", target, moveError);
  FileError undoError;
  if (present && !MovePath(oldLauncher, running, kMoveReplaceExisting, undoError)) {
    failure.detail = u"the running launcher stays at " + oldLauncher + u": " + ToUtf16(undoError.Text());
  }
  return Fail(std::move(failure));
}

bool Updater::UndoSelfUpdate(const std::u16string& why) {
  if (running.load() || !swap) return false;
  const SelfUpdateSwap done = *swap;
  swap.reset();
  log.Write(u"the new launcher " + why + u"; putting this one back");
  bool restored = true;
  FileError error;
  if (done.present) {
    // The new program goes; where it took the running one's name, the move replaces it.
    if (done.target != done.running && !RemoveFile(done.target, error)) {
      log.Write(u"cannot remove the new launcher " + done.target + u": " + ToUtf16(error.Text()));
    }
    if (!MovePath(done.old, done.running, kMoveReplaceExisting | kMoveWriteThrough, error)) {
      log.Write(u"cannot move " + done.old + u" back to " + done.running + u": " + ToUtf16(error.Text()));
      restored = false;
    }
  }
  BadLauncher bad;
  bad.known = true;
  bad.version = done.version;
  bad.sha256 = done.sha256;
  if (!WriteBadLauncher(BadLauncherPath(launcherDir), bad, error)) {
    log.Write(u"cannot record the failed launcher: " + ToUtf16(error.Text()));
  }
  log.Write(u"the launcher of patch " + Decimal(done.version) +
            u" is marked as failed here: it is not fetched again for this patch");
  return restored;
}

}  // namespace vyr::patcher
