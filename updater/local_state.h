// What the updater remembers between runs: the installed patch number (the rollback
// floor) and the check cache of verified files.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "platform/file_ops.h"

namespace vyr::patcher {

inline constexpr char16_t kStateFileName[] = u"patcher_state.txt";
inline constexpr char16_t kCacheFileName[] = u"patcher_cache.txt";

struct CacheEntry {
  std::array<std::uint8_t, 32> sha256{};  // digest when last verified or installed
  std::uint64_t size = 0;                 // size at that moment
  std::uint64_t writeTime = 0;            // LastWriteTime at that moment
};

// Key: the manifest path lowered with ToLowerAscii; ordered by plain byte comparison.
using CheckCache = std::map<std::string, CacheEntry>;

// The number after "version=" on the first line that starts with it; 0 when none.
std::uint64_t ReadInstalledVersion(const std::u16string& path);

// Replaces the state file with "version=N" CR LF. Written to path + ".tmp" and moved over
// the old file once on disk, so a failure keeps the old number. False when it failed.
bool WriteInstalledVersion(const std::u16string& path, std::uint64_t version);
// The same; error names the step that failed.
bool WriteInstalledVersion(const std::u16string& path, std::uint64_t version, FileError& error);

// The saved cache; empty when the file is missing or unreadable. Malformed records are
// skipped; a field that is not a number ends the reading.
CheckCache ReadCheckCache(const std::u16string& path);

// Replaces the cache file in one step through path + ".tmp". False (old file kept) when
// the new file could not be written or moved into place.
bool WriteCheckCache(const std::u16string& path, const CheckCache& cache);

}  // namespace vyr::patcher
