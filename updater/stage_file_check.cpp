// Decides for every game file whether it is right, must be fetched, or must be hashed to
// find out; the check cache lets unchanged files through without hashing.
#include <cstdint>
#include <string>
#include <vector>

#include "patch/crypto.h"
#include "patch/hex.h"
#include "updater/hash_pool.h"
#include "updater/install_walk.h"
#include "platform/install_layout.h"
#include "updater/local_files.h"
#include "platform/parallel.h"
#include "updater/check_cache.h"
#include "updater/update_run.h"
#include "updater/updater.h"

namespace vyr::patcher {

bool Updater::FileCheckStage(UpdateRun& run) {
  const patch::Manifest& manifest = run.manifest;
  const patch::FileList& files = manifest.files;
  const std::size_t launcher = FindLauncherEntry(manifest);
  // The cache is read while the folders are walked: neither needs the other.
  InstallWalk walk;
  ParallelWork both;
  both.threads = 2;
  ParallelFor(2, both, [&](std::size_t item, std::size_t) {
    if (item == 0) walk = WalkInstall(launcherDir, files);
    else run.cache.Read(CheckCachePath(launcherDir), files);
  });
  run.partials = std::move(walk.partials);

  std::vector<std::size_t> toHash;
  std::uint64_t hashTotal = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i == launcher) continue;  // the self-update's own business
    const patch::FileView entry = files[i];
    const ListedStatus& status = walk.listed[i];
    if (status.kind != EntryKind::File || status.size != entry.size) {
      run.downloads.push_back(entry.ToEntry());
      continue;
    }
    CacheEntry cached;
    if (run.repair || !run.cache.Find(i, cached) || cached.size != entry.size || cached.writeTime != status.writeTime) {
      toHash.push_back(i);
      hashTotal += entry.size;
      continue;
    }
    // Unchanged since it was verified: its cached digest says whether it is still wanted.
    if (cached.sha256 != entry.sha256) run.downloads.push_back(entry.ToEntry());
  }
  if (toHash.empty()) return true;

  const std::int32_t hashCount = static_cast<std::int32_t>(toHash.size());
  Publish([&](Snapshot& s) {
    s.phase = Phase::Checking;
    s.totalBytes = hashTotal;
    s.doneBytes = 0;
    s.fileCount = hashCount;
  });
  std::vector<HashTask> tasks(toHash.size());

  // The shown file is the first one not yet hashed, so it advances in manifest order.
  std::size_t shown = toHash.size() + 1;
  std::uint64_t shownBytes = ~std::uint64_t{0};
  const auto pathOf = [&](std::size_t t) { return InstallPath(launcherDir, files.Path(toHash[t])); };
  bool finished = HashAll(tasks, pathOf, cancel, [&](std::size_t first, std::uint64_t bytes) {
    std::size_t index = first < toHash.size() ? first : toHash.size() - 1;
    std::uint64_t done = bytes < hashTotal ? bytes : hashTotal;
    if (index == shown && done == shownBytes) return;
    bool newFile = index != shown;
    std::u16string name = newFile ? ToUtf16(files.Path(toHash[index])) : std::u16string();
    Publish([&](Snapshot& s) {
      if (newFile) {
        s.file = name;
        s.fileIndex = static_cast<std::int32_t>(index + 1);
      }
      s.doneBytes = done;
    });
    shown = index;
    shownBytes = done;
  });
  if (!finished || cancel.load()) return false;

  for (std::size_t t = 0; t < toHash.size(); ++t) {
    const patch::FileView entry = files[toHash[t]];
    const HashTask& task = tasks[t];
    if (task.hashed && task.bytes == entry.size && task.digest == entry.sha256) {
      // The size and time come from the handle the bytes were read from; a file written
      // while it was hashed is not vouched for (the next run hashes it again).
      if (task.unchanged && task.stamp.size == entry.size) {
        run.cache.Set(toHash[t], CacheEntry{task.digest, entry.size, task.stamp.writeTime});
      }
    } else {
      run.downloads.push_back(entry.ToEntry());
    }
  }
  return true;
}

}  // namespace vyr::patcher
