// The launcher's own settings (data/launcher_settings.txt), kept apart from the game's
// settings file, which belongs to the game: "key=value" lines, CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vyr::patcher {

struct LauncherSettings {
  // Bytes per second for all downloads together; 0: no limit.
  std::uint64_t downloadLimit = 0;

  bool operator==(const LauncherSettings&) const = default;
};

// Never fails: whatever is missing or unreadable keeps its default.
LauncherSettings LoadLauncherSettings(const std::u16string& launcherDir);

// Rewrites the file in one step, keeping the lines of keys this build does not know (a
// newer launcher's). False, the old file untouched, when it could not be written.
bool SaveLauncherSettings(const std::u16string& launcherDir, const LauncherSettings& settings);

// The file's text after merging settings into existing (for the two above and tests).
std::string MergeLauncherSettings(std::string_view existing, const LauncherSettings& settings);

}  // namespace vyr::patcher
