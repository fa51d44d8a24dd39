// Paths of the local installation: the launcher's data folder, and where a manifest path
// and its partial download live. The general path and UTF helpers come with it.
#pragma once

#include <string>
#include <string_view>

#include "platform/paths.h"
#include "platform/utf.h"

namespace vyr::patch {
struct FileEntry;
}

namespace vyr::patcher {

// The launcher's own folder for its files: launcherDir + separator + "data".
std::u16string DataDirectory(const std::u16string& launcherDir);

// launcherDir + separator + the manifest path in UTF-16; the path keeps its "/".
std::u16string InstallPath(const std::u16string& launcherDir, std::string_view path);

// InstallPath of the entry + "." + first 4 digest bytes in hex + ".part".
std::u16string PartPath(const std::u16string& launcherDir, const vyr::patch::FileEntry& entry);

}  // namespace vyr::patcher
