// Puts the verified downloads in place, removes packs the patch no longer lists, and saves
// what the run learned: the check cache and the installed patch number.
#include <chrono>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "patch/hex.h"
#include "platform/ascii.h"
#include "updater/in_the_way.h"
#include "platform/file_ops.h"
#include "platform/install_layout.h"
#include "updater/local_files.h"
#include "updater/check_cache.h"
#include "updater/install_record.h"
#include "updater/local_state.h"
#include "updater/stage_files.h"
#include "updater/chunk_store.h"
#include "updater/update_run.h"
#include "updater/updater.h"

namespace vyr::patcher {

namespace {

constexpr int kMoves = 10;
constexpr int kMovePauseMs = 200;

// The one rule of the game's own layout the engine follows: the game loads every ".vpak"
// file in its "pack" folder, listed or not, so a pack that a patch no longer lists must be
// deleted or the game would go on loading it. Any other file the manifest does not list
// (a player's screenshots, mods, configs) is not the engine's to touch.
constexpr char16_t kPackFolder[] = u"pack";
constexpr std::u16string_view kPackExtension = u".vpak";

// An entry of the pack folder itself (subfolders are not the game's) that the game loads.
bool IsGamePack(const FolderEntry& item) {
  return item.kind != EntryKind::Folder && item.name.size() > kPackExtension.size() &&
         EndsWithNoCase(item.name, kPackExtension);
}

}  // namespace

bool Updater::InstallStage(UpdateRun& run) {
  // Its own progress: bytes of the files flushed and moved into place, file by file.
  std::uint64_t total = 0;
  for (const patch::FileEntry& entry : run.downloads) total += entry.size;
  const std::int32_t count = static_cast<std::int32_t>(run.downloads.size());
  Publish([&](Snapshot& s) {
    s.phase = Phase::Installing;
    s.bytesPerSecond = 0;
    s.retryAttempt = 0;
    s.doneBytes = 0;
    s.totalBytes = total;
    s.fileIndex = 0;
    s.fileCount = count;
  });
  // From the first move on the files are no longer those the last finished run left.
  RemoveInstallRecord(launcherDir);
  std::uint64_t done = 0;
  auto nextShow = std::chrono::steady_clock::now();
  // Where a rename is made durable by flushing its folder, each folder is flushed once,
  // after all its renames, instead of once per file.
  const unsigned moveFlags = kMoveReplaceExisting | (kMovesNeedFolderSync ? 0u : kMoveWriteThrough);
  // Each folder with the first game file moved into it, which a failure to flush it names.
  std::vector<std::pair<std::u16string, std::u16string>> folders;
  std::unordered_set<std::u16string> seenFolders;
  for (std::size_t i = 0; i < run.downloads.size(); ++i) {
    const patch::FileEntry& entry = run.downloads[i];
    std::u16string part = PartPath(launcherDir, entry);
    std::u16string target = InstallPath(launcherDir, entry.path);
    FileError error;
    const std::u16string shown = ToUtf16(entry.path);
    // At most twenty times a second: an install of thousands of small files is quick.
    if (std::chrono::steady_clock::now() >= nextShow) {
      nextShow = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
      Publish([&](Snapshot& s) {
        s.file = shown;
        s.fileIndex = static_cast<std::int32_t>(i + 1);
        s.doneBytes = done;
      });
    }
    // Every download reaches the disk before it is moved into place and trusted by the
    // cache; the flushes ran beside the transfers, so this mostly waits for the last ones.
    run.flushes->Wait(i);
    if (!run.flushes->Flushed(i, error)) return Fail(FileFailure(shown, u"flushing the new file to disk", part, error));
    if (options.beforeMove) options.beforeMove(target);
    bool moved = false;
    // A file the game (or a scanner) holds open is often free again a moment later.
    for (int move = 0; move < kMoves && !moved; ++move) {
      moved = MovePath(part, target, moveFlags, error);
      if (moved) break;
      // A folder made at the name since the downloads began: empty, it goes.
      Obstacle obstacle;
      if (!MakeWayForFile(launcherDir, target, log, obstacle)) return Fail(InTheWay(obstacle));
      std::this_thread::sleep_for(std::chrono::milliseconds(kMovePauseMs));
    }
    if (!moved) return Fail(FileFailure(shown, u"moving the new file into place", target, error));
    std::u16string folder = ParentPath(target);
    if (seenFolders.insert(folder).second) folders.emplace_back(std::move(folder), shown);
    // Verified as a partial file: no need to hash it again.
    run.cache.Set(run.manifest.files.Find(entry.path), CacheEntry{entry.sha256, entry.size, CheckedWriteTime(target)});
    done += entry.size;
  }
  Publish([&](Snapshot& s) {
    s.file.clear();
    s.fileIndex = count;
    s.doneBytes = done;
  });
  if (kMovesNeedFolderSync) {
    for (const auto& [folder, shown] : folders) {
      FileError error;
      if (!SyncFolder(folder, error)) {
        // The folder is meant to be there: only the error's code says what went wrong.
        Failure failure = FileFailure(shown, u"flushing its folder to disk", {}, error);
        failure.path = folder;
        return Fail(std::move(failure));
      }
    }
  }
  return true;
}

void Updater::RecordInstall(const UpdateRun& run) {
  const patch::Manifest& manifest = run.manifest;
  InstallRecord record;
  record.version = manifest.version;
  record.created = manifest.created;
  record.game = manifest.game;
  record.website = manifest.website;
  record.discord = manifest.discord;
  record.news = manifest.news;
  const std::size_t launcher = FindLauncherEntry(manifest);
  record.files.reserve(manifest.files.size());
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    if (i == launcher) continue;  // the running launcher is not what is played
    CacheEntry entry;
    if (!run.cache.Find(i, entry) || entry.size != manifest.files[i].size || entry.sha256 != manifest.files[i].sha256) {
      // A file this run could not vouch for (it changed while it was hashed): the next
      // finished run will know it.
      RemoveInstallRecord(launcherDir);
      log.Write(u"no record of the install kept: " + ToUtf16(manifest.files.Path(i)) + u" was not verified");
      return;
    }
    record.files.push_back({std::string(manifest.files.Path(i)), entry.size, entry.writeTime});
  }
  FileError error;
  if (!WriteInstallRecord(launcherDir, record, error)) {
    RemoveInstallRecord(launcherDir);
    log.Write(u"cannot keep the record of the install: " + ToUtf16(error.Text()));
  }
}

bool Updater::FinishStage(UpdateRun& run) {
  const patch::Manifest& manifest = run.manifest;

  std::vector<FolderEntry> entries;
  FileError listError;
  if (ListFolder(JoinPath(launcherDir, kPackFolder), entries, listError)) {
    const std::string folderKey = ToUtf8(kPackFolder) + "/";
    for (const FolderEntry& item : entries) {
      if (!IsGamePack(item) || manifest.files.Find(folderKey + ToUtf8(item.name)) != patch::FileList::npos) continue;
      FileError error;
      if (RemoveFile(item.path, error)) log.Write(u"removed old " + item.name);
    }
  }

  KeepChunkIndexesOf(launcherDir, manifest);

  // A run that learned nothing leaves the cache file as it is (thousands of lines); one
  // that only read lines of files no longer listed writes it without them.
  if (run.cache.changed()) run.cache.Write(CheckCachePath(launcherDir));
  // Without the new number on disk the next run would accept an older patch again: the
  // run has not finished. The installed files stay; the next run finds them in place.
  std::u16string stateFailed;
  FileError stateError;
  if (!RecordInstalledVersion(StatePathsOf(launcherDir), manifest.version, stateFailed, stateError)) {
    return Fail(FileFailure(FileNameOf(stateFailed), u"recording the installed patch", stateFailed, stateError));
  }
  log.Write(u"up to date with patch " + Decimal(manifest.version));
  RecordInstall(run);
  PublishAtEnd([](Snapshot& s) {
    s.phase = Phase::Ready;
    s.file.clear();
    s.doneBytes = s.totalBytes;
    s.bytesPerSecond = 0;
  });
  return true;
}

}  // namespace vyr::patcher
