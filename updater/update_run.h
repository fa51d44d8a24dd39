// What one update run works on; it lives on the worker's stack for the length of Run.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/http_client.h"
#include "patch/manifest.h"
#include "updater/check_cache.h"
#include "updater/chunk_plan.h"
#include "updater/flush_queue.h"
#include "updater/install_walk.h"
#include "updater/mirrors.h"

namespace vyr::patcher {

struct UpdateRun {
  bool repair = false;
  std::optional<HttpClient> http;  // made once the update address is known to be set
  // The update addresses, then the accepted manifest's mirrors: where every request goes.
  MirrorList mirrors;
  patch::Manifest manifest;
  ManifestCache cache;
  // Files to fetch: those found missing, resized or outdated, then those that failed hashing.
  std::vector<patch::FileEntry> downloads;
  // One per download (null: fetched whole as before), from the chunk planning.
  std::vector<std::unique_ptr<ChunkPlan>> plans;
  // Partial downloads the file check's walk found beside the listed files.
  std::vector<FoundPartial> partials;
  // Flushes the verified downloads (slot: index in downloads) while others still arrive.
  std::unique_ptr<FlushQueue> flushes;
};

// The index in manifest.files of the manifest's own launcher; FileList::npos when it lists none.
std::size_t FindLauncherEntry(const patch::Manifest& manifest);

}  // namespace vyr::patcher
