// What the updater remembers between runs: the installed patch number (the rollback
// floor). The check cache of verified files is check_cache.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_ops.h"

namespace vyr::patcher {

// The number after "version=" on the first line that starts with it; 0 when none.
std::uint64_t ReadInstalledVersion(const std::u16string& path);

// Replaces the state file with "version=N" CR LF. Written to path + ".tmp" and moved over
// the old file once on disk, so a failure keeps the old number. False when it failed.
bool WriteInstalledVersion(const std::u16string& path, std::uint64_t version);
// The same; error names the step that failed.
bool WriteInstalledVersion(const std::u16string& path, std::uint64_t version, FileError& error);

}  // namespace vyr::patcher
