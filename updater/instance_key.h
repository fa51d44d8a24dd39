// The per-folder key by which the launcher window and the command-line updater keep to
// one run per install folder.
#pragma once

#include <string>

namespace vyr::patcher {

// 16 lower-case hex digits: the first 8 bytes of the SHA-256 of the launcher directory's
// UTF-16LE code units, A-Z lowered to a-z (no other case mapping).
std::u16string InstanceKey(const std::u16string& launcherDir);

// "Local\VyrPatcher-" + InstanceKey: the named mutex the window holds while it runs.
std::u16string InstanceMutexName(const std::u16string& launcherDir);

}  // namespace vyr::patcher
