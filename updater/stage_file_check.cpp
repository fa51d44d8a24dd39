// Decides for every game file whether it is right, must be fetched, or must be hashed to
// find out; the check cache lets unchanged files through without hashing.
#include <cstdint>
#include <string>
#include <vector>

#include "patch/crypto.h"
#include "patch/hex.h"
#include "updater/engine_text.h"
#include "updater/stage_files.h"
#include "updater/local_files.h"
#include "updater/local_state.h"
#include "updater/update_run.h"
#include "updater/updater.h"

namespace vyr::patcher {

bool Updater::FileCheckStage(UpdateRun& run) {
  const patch::Manifest& manifest = run.manifest;
  run.cache = ReadCheckCache(DataFilePath(launcherDir, kCacheFileName));
  std::string launcherKey = patch::ToLowerAscii(manifest.patcher);

  std::vector<const patch::FileEntry*> toHash;
  std::uint64_t hashTotal = 0;
  for (const patch::FileEntry& entry : manifest.files) {
    std::string key = patch::ToLowerAscii(entry.path);
    if (key == launcherKey) continue;  // the self-update's own business
    std::u16string path = InstallPath(launcherDir, entry.path);
    // One query gives the size and the time: a run over an intact cache reads nothing else.
    std::uint64_t size = 0;
    std::uint64_t writeTime = 0;
    if (!RegularFileSizeAndTime(path, size, writeTime) || size != entry.size) {
      run.downloads.push_back(entry);
      continue;
    }
    auto cached = run.cache.find(key);
    if (run.repair || cached == run.cache.end() || cached->second.size != entry.size ||
        cached->second.writeTime != writeTime) {
      toHash.push_back(&entry);
      hashTotal += entry.size;
      continue;
    }
    // Unchanged since it was verified: its cached digest says whether it is still wanted.
    if (cached->second.sha256 != entry.sha256) run.downloads.push_back(entry);
  }
  if (toHash.empty()) return true;

  std::int32_t hashCount = static_cast<std::int32_t>(toHash.size());
  Publish([&](Snapshot& s) {
    s.phase = Phase::Checking;
    s.totalBytes = hashTotal;
    s.doneBytes = 0;
    s.fileCount = hashCount;
  });
  std::uint64_t earlierBytes = 0;
  for (std::int32_t i = 0; i < hashCount; ++i) {
    const patch::FileEntry& entry = *toHash[static_cast<std::size_t>(i)];
    std::u16string shown = ToUtf16(entry.path);
    Publish([&](Snapshot& s) {
      s.file = shown;
      s.fileIndex = i + 1;
    });
    std::u16string path = InstallPath(launcherDir, entry.path);
    patch::Sha256Digest digest{};
    std::uint64_t hashed = 0;
    bool ok = patch::Sha256File(path, digest, &hashed, [&](std::uint64_t soFar) {
      std::uint64_t done = earlierBytes + soFar;
      Publish([done](Snapshot& s) { s.doneBytes = done; });
      return !cancel.load();
    });
    if (cancel.load()) return false;
    earlierBytes += entry.size;
    if (ok && hashed == entry.size && digest == entry.sha256) {
      run.cache[patch::ToLowerAscii(entry.path)] = CacheEntry{digest, entry.size, CheckedWriteTime(path)};
    } else {
      run.downloads.push_back(entry);
    }
  }
  return true;
}

}  // namespace vyr::patcher
