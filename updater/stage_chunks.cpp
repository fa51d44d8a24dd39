// The chunk planning between the file check and the downloads: for every file to fetch,
// what of it is already on this machine. A file whose content the check cache knows under
// another path is copied; a file with a chunk index is rebuilt from the chunks found in
// its partial file, in the old file at its path and in files the new patch no longer
// lists (a moved pack), and only the rest is fetched. Files read for it are read once,
// shown as checking; an installed file's stored index (data/chunks) spares that read.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "patch/chunk_index.h"
#include "patch/crypto.h"
#include "patch/hex.h"
#include "platform/ascii.h"
#include "platform/install_layout.h"
#include "updater/check_cache.h"
#include "updater/chunk_match.h"
#include "updater/chunk_plan.h"
#include "updater/chunk_reading.h"
#include "updater/chunk_store.h"
#include "updater/local_files.h"
#include "updater/mirrors.h"
#include "updater/stage_files.h"
#include "updater/update_run.h"
#include "updater/updater.h"

namespace vyr::patcher {

namespace {

// A file the check cache verified, with the size and time it had then.
struct KnownFile {
  std::string path;  // as a manifest path: the listed file's own spelling, else the cache's
  CacheEntry entry;
  bool listed = false;
};

// True when the file at path still has the size and time it was verified with.
bool StillAsVerified(const std::u16string& path, const CacheEntry& entry) {
  std::uint64_t size = 0, writeTime = 0;
  return RegularFileSizeAndTime(path, size, writeTime) && size == entry.size &&
         CheckedWriteTime(path) == entry.writeTime;
}

bool SameParams(const patch::ChunkParams& a, const patch::ChunkParams& b) {
  return a.min == b.min && a.avg == b.avg && a.max == b.max;
}

// A local file to read for chunks, and the plans that want what it holds.
struct Scan {
  std::u16string path;
  std::uint64_t size = 0;
  struct Want {
    std::size_t plan;
    std::uint16_t source;
  };
  std::vector<Want> wants;
};

}  // namespace

bool Updater::ChunkPlanStage(UpdateRun& run) {
  run.plans.clear();
  if (run.downloads.empty()) return true;
  run.plans.resize(run.downloads.size());
  const patch::Manifest& manifest = run.manifest;

  // Every file the check cache knows by content, listed or not.
  std::vector<KnownFile> known;
  for (const auto& [key, entry] : ReadCheckCache(CheckCachePath(launcherDir))) {
    const std::size_t listed = manifest.files.Find(key);
    known.push_back({listed == patch::FileList::npos ? key : std::string(manifest.files.Path(listed)), entry,
                     listed != patch::FileList::npos});
  }
  std::multimap<patch::Sha256Digest, const KnownFile*> byContent;
  for (const KnownFile& file : known) byContent.emplace(file.entry.sha256, &file);

  ChunkStore store(launcherDir);
  std::vector<std::unique_ptr<ChunkMatch>> matches(run.downloads.size());
  const bool haveOthers = std::any_of(known.begin(), known.end(), [](const KnownFile& file) { return !file.listed; });
  std::vector<Scan> scans;
  std::vector<std::uint64_t> prefixes(run.downloads.size(), 0);  // partial bytes to check
  std::uint64_t toRead = 0;

  for (std::size_t d = 0; d < run.downloads.size(); ++d) {
    if (cancel.load()) return false;
    const patch::FileEntry& entry = run.downloads[d];
    const std::u16string shown = ToUtf16(entry.path);
    const std::u16string target = InstallPath(launcherDir, entry.path);

    // The same content under another path (a moved or copied pack) is copied.
    for (auto [it, end] = byContent.equal_range(entry.sha256); it != end; ++it) {
      const KnownFile& other = *it->second;
      if (patcher::ToLowerAscii(other.path) == patcher::ToLowerAscii(entry.path) || other.entry.size != entry.size) continue;
      const std::u16string from = InstallPath(launcherDir, other.path);
      if (!StillAsVerified(from, other.entry)) continue;
      auto plan = std::make_unique<ChunkPlan>();
      PlanCopy(*plan, from, entry.size);
      log.Write(shown + u": the same content is on this machine as " + ToUtf16(other.path) + u", copying it");
      run.plans[d] = std::move(plan);
      break;
    }
    if (run.plans[d]) continue;

    const std::size_t listed = manifest.files.Find(entry.path);
    const patch::ChunkIndexRef* ref = listed == patch::FileList::npos ? nullptr : patch::FindChunkIndex(manifest, listed);
    if (ref == nullptr) continue;
    // Only worth the index when something of the file may be here already.
    std::uint64_t targetSize = 0, partSize = 0;
    const bool haveTarget = RegularFileSize(target, targetSize);
    const bool havePart = RegularFileSize(PartPath(launcherDir, entry), partSize) && partSize > 0;
    if (!haveTarget && !havePart && !haveOthers) continue;
    if (ref->size > patch::MaxChunkIndexSize(entry.size)) {
      log.Write(u"chunk index of " + shown + u" is larger than an index of its file can be, fetching it whole");
      continue;
    }

    const std::u16string name = u"files/" + Ascii16(patch::ToHex(ref->sha256.data(), 32));
    std::string bytes;
    const HttpResult got = FetchFromMirrors(
                               run.mirrors, name,
                               [&](const std::u16string& url) {
                                 bytes.clear();
                                 return run.http->Get(
                                     url, 0,
                                     [&](const char* data, std::uint64_t n) {
                                       if (bytes.size() + n > ref->size) return false;
                                       bytes.append(data, static_cast<std::size_t>(n));
                                       return true;
                                     },
                                     cancel);
                               },
                               cancel,
                               [this](const std::u16string& url, const HttpResult& result) { SkippedMirror(url, result); })
                               .result;
    if (cancel.load()) return false;
    patch::Sha256Digest digest{};
    patch::ChunkIndex index;
    std::string why;
    if (!got.ok) {
      why = "cannot fetch it: " + ToUtf8(got.error);
    } else if (bytes.size() != ref->size || !patch::Sha256(bytes.data(), bytes.size(), digest) ||
               digest != ref->sha256) {
      why = "it is not the index the manifest names";
    } else {
      patch::ReadChunkIndex(std::move(bytes), index, why, &entry.size, &entry.sha256);
    }
    if (!why.empty()) {
      log.Write(u"chunk index of " + shown + u": " + ToUtf16(why) + u", fetching the file whole");
      continue;
    }
    auto plan = std::make_unique<ChunkPlan>();
    plan->indexBytes = ref->size;
    plan->index = std::move(index);
    matches[d] = std::make_unique<ChunkMatch>(plan->index);
    if (havePart) {
      prefixes[d] = std::min(partSize, entry.size);
      toRead += prefixes[d];
    }
    // The old file at the same path: from its stored index when the cache still vouches
    // for it (never in a repair, which is there because a file may not be what the cache
    // says), else read.
    if (haveTarget) {
      const std::uint16_t source = static_cast<std::uint16_t>(plan->sources.size());
      plan->sources.push_back(target);
      CacheEntry cached;
      patch::ChunkIndex stored;
      if (!run.repair && run.cache.Find(listed, cached) && StillAsVerified(target, cached) &&
          store.Load(cached.sha256, cached.size, stored) && SameParams(stored.params(), plan->index.params())) {
        for (std::size_t c = 0; c < stored.count(); ++c) {
          matches[d]->Offer(source, stored.Start(c), stored.Length(c), stored.Hash(c));
        }
      } else {
        scans.push_back(Scan{target, targetSize, {{d, source}}});
        toRead += targetSize;
      }
    }
    run.plans[d] = std::move(plan);
  }

  // Files the new patch no longer lists may hold chunks of any planned file; each is read
  // at most once, for every plan with the same chunk sizes.
  std::vector<Scan> others;
  for (const KnownFile& file : known) {
    if (file.listed) continue;
    const std::u16string path = InstallPath(launcherDir, file.path);
    std::uint64_t size = 0;
    if (!RegularFileSize(path, size) || size < patch::kSmallestIndexChunk) continue;
    Scan scan{path, size, {}};
    patch::ChunkIndex stored;
    const bool trusted = !run.repair && StillAsVerified(path, file.entry) &&
                         store.Load(file.entry.sha256, file.entry.size, stored);
    for (std::size_t d = 0; d < run.plans.size(); ++d) {
      if (!matches[d]) continue;
      ChunkPlan& plan = *run.plans[d];
      const std::uint16_t source = static_cast<std::uint16_t>(plan.sources.size());
      if (source >= ChunkMatch::kNowhere) continue;
      plan.sources.push_back(path);
      if (trusted && SameParams(stored.params(), plan.index.params())) {
        for (std::size_t c = 0; c < stored.count(); ++c) {
          matches[d]->Offer(source, stored.Start(c), stored.Length(c), stored.Hash(c));
        }
      } else {
        scan.wants.push_back({d, source});
      }
    }
    if (!scan.wants.empty()) others.push_back(std::move(scan));
  }
  for (const Scan& scan : others) toRead += scan.size;

  // The reads, shown as checking.
  std::uint64_t readBefore = 0;
  if (toRead > 0) {
    Publish([&](Snapshot& s) {
      s.phase = Phase::Checking;
      s.totalBytes = toRead;
      s.doneBytes = 0;
      s.fileCount = static_cast<std::int32_t>(scans.size() + others.size());
    });
  }
  std::int32_t shownIndex = 0;
  auto reading = [&](const std::u16string& path) {
    const std::u16string name = path.substr(std::min(path.size(), launcherDir.size() + 1));
    const std::int32_t number = ++shownIndex;
    Publish([&](Snapshot& s) {
      s.file = name;
      s.fileIndex = number;
    });
    return [this, &readBefore, toRead](std::uint64_t read) {
      const std::uint64_t done = std::min(readBefore + read, toRead);
      Publish([done](Snapshot& s) { s.doneBytes = done; });
      return !cancel.load();
    };
  };

  for (std::size_t d = 0; d < run.plans.size(); ++d) {
    if (!matches[d] || prefixes[d] == 0) continue;
    ChunkPlan& plan = *run.plans[d];
    const std::u16string part = PartPath(launcherDir, run.downloads[d]);
    if (!CheckPrefix(part, plan.index, prefixes[d], plan.resumeAt, plan.prefixHash, reading(part))) {
      if (cancel.load()) return false;
      plan.resumeAt = 0;
    }
    readBefore += prefixes[d];
  }
  auto scanOne = [&](const Scan& scan) {
    std::vector<std::size_t> wanted;
    for (const Scan::Want& want : scan.wants) {
      if (matches[want.plan]->missing() > 0) wanted.push_back(want.plan);
    }
    if (!wanted.empty()) {
      const patch::ChunkParams params = run.plans[wanted.front()]->index.params();
      ScanChunks(scan.path, params,
                 [&](std::uint64_t offset, std::uint32_t length, patch::ChunkHash hash) {
                   for (const Scan::Want& want : scan.wants) {
                     if (SameParams(run.plans[want.plan]->index.params(), params)) {
                       matches[want.plan]->Offer(want.source, offset, length, hash);
                     }
                   }
                 },
                 reading(scan.path));
    }
    readBefore += scan.size;
    return !cancel.load();
  };
  for (const Scan& scan : scans) {
    if (!scanOne(scan)) return false;
  }
  for (const Scan& scan : others) {
    if (!scanOne(scan)) return false;
  }

  // The plans, or whole files where reuse would save little.
  for (std::size_t d = 0; d < run.plans.size(); ++d) {
    if (!matches[d]) continue;
    ChunkPlan& plan = *run.plans[d];
    PlanRuns(plan, *matches[d]);
    matches[d].reset();
    const patch::FileEntry& entry = run.downloads[d];
    const std::u16string shown = ToUtf16(entry.path);
    const std::uint64_t rest = entry.size - plan.resumeAt;
    if (plan.localBytes * 10 < rest) {
      log.Write(shown + u": " + Decimal(plan.localBytes) + u" of " + Decimal(rest) +
                u" bytes are on this machine, too few to rebuild it by chunks; fetching it whole");
      run.plans[d].reset();
      continue;
    }
    log.Write(shown + u": " + Decimal(plan.localBytes) + u" bytes from local files" +
              (plan.resumeAt > 0 ? u", " + Decimal(plan.resumeAt) + u" in the partial file" : u"") + u", " +
              Decimal(plan.fetchBytes) + u" bytes to fetch in " + Decimal(plan.requests) +
              (plan.requests == 1 ? u" range" : u" ranges"));
  }
  return true;
}

}  // namespace vyr::patcher
