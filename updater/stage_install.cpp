// Puts the verified downloads in place, removes packs the patch no longer lists, and saves
// what the run learned: the check cache and the installed patch number.
#include <chrono>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <string>
#include <thread>
#include <vector>

#include "patch/hex.h"
#include "updater/engine_text.h"
#include "platform/file_ops.h"
#include "updater/local_files.h"
#include "updater/local_state.h"
#include "updater/patch_log.h"
#include "updater/stage_files.h"
#include "updater/update_run.h"
#include "updater/updater.h"

namespace vyr::patcher {

namespace {

constexpr int kMoves = 10;
constexpr int kMovePauseMs = 200;

}  // namespace

bool Updater::InstallStage(UpdateRun& run) {
  Publish([](Snapshot& s) {
    s.phase = Phase::Installing;
    s.bytesPerSecond = 0;
  });
  for (const patch::FileEntry& entry : run.downloads) {
    std::u16string part = PartPath(launcherDir, entry);
    std::u16string target = InstallPath(launcherDir, entry.path);
    FileError error;
    bool moved = false;
    // A file the game (or a scanner) holds open is often free again a moment later.
    for (int move = 0; move < kMoves && !moved; ++move) {
      moved = MovePath(part, target, kMoveReplaceExisting | kMoveWriteThrough, error);
      if (!moved) std::this_thread::sleep_for(std::chrono::milliseconds(kMovePauseMs));
    }
    if (!moved) {
      return Fail(Text::ErrorCannotWrite, ToUtf16(entry.path),
                  u"cannot replace " + target + u" (" + Decimal(error.code) + u")");
    }
    // Verified as a partial file: no need to hash it again.
    run.cache[patch::ToLowerAscii(entry.path)] = CacheEntry{entry.sha256, entry.size, CheckedWriteTime(target)};
    run.cacheChanged = true;
  }
  return true;
}

void Updater::FinishStage(UpdateRun& run) {
  const patch::Manifest& manifest = run.manifest;
  std::unordered_set<std::string_view> listed(run.keys.begin(), run.keys.end());

  std::u16string packFolder = JoinPath(launcherDir, u"pack");
  std::vector<FolderEntry> entries;
  FileError listError;
  if (ListFolder(packFolder, entries, listError)) {
    for (const FolderEntry& item : entries) {
      if (item.kind == EntryKind::Folder || item.name.size() <= 5 || !EndsWithNoCase(item.name, u".vpak")) continue;
      if (listed.count(patch::ToLowerAscii("pack/" + ToUtf8(item.name))) != 0) continue;
      RemoveQuietly(item.path);
      PatchLog::Write(u"removed old " + item.name);
    }
  }

  for (auto it = run.cache.begin(); it != run.cache.end();) {
    if (listed.count(it->first)) {
      ++it;
    } else {
      it = run.cache.erase(it);
      run.cacheChanged = true;
    }
  }
  // A run that learned nothing leaves the cache file as it is (thousands of lines).
  if (run.cacheChanged) WriteCheckCache(DataFilePath(launcherDir, kCacheFileName), run.cache);
  const std::u16string statePath = DataFilePath(launcherDir, kStateFileName);
  if (ReadInstalledVersion(statePath) != manifest.version) WriteInstalledVersion(statePath, manifest.version);
  PatchLog::Write(u"up to date with patch " + Decimal(manifest.version));
  Publish([](Snapshot& s) {
    s.phase = Phase::Ready;
    s.file.clear();
    s.doneBytes = s.totalBytes;
    s.bytesPerSecond = 0;
  });
}

}  // namespace vyr::patcher
