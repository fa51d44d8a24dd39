// Where a manifest path and its partial download live in the install folder (the
// launcher's own files are platform/install_layout.h). The general path and UTF helpers
// come with it.
#pragma once

#include <string>
#include <string_view>

#include "platform/paths.h"
#include "platform/utf.h"

namespace vyr::patch {
struct FileEntry;
}

namespace vyr::patcher {

// launcherDir + separator + the manifest path in UTF-16; the path keeps its "/".
std::u16string InstallPath(const std::u16string& launcherDir, std::string_view path);

// InstallPath of the entry + "." + first 4 digest bytes in hex + ".part".
std::u16string PartPath(const std::u16string& launcherDir, const vyr::patch::FileEntry& entry);

}  // namespace vyr::patcher
