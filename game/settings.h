// The game client's own settings file, "client_settings.cfg" in the data directory:
// a tolerant reader and a merging writer that keeps every line it does not own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vyr::patcher {

// Fields are named like their keys in the file.
struct GameSettings {
  std::int32_t window_mode = 1;  // 0 windowed, 1 maximized, 2 fullscreen
  std::int32_t window_width = 1280;   // 640..7680
  std::int32_t window_height = 720;   // 480..4320
  std::int32_t graphics_quality = 2;  // 0..3: low, medium, high, ultra
  bool shadows_enabled = true;
  bool vsync = true;
  float bgm_vol = 0.4f;  // 0..1
  float sfx_vol = 0.8f;  // 0..1
  bool bgm_muted = false;
  bool sfx_muted = false;
  std::int32_t language = -1;  // language index 0..8, -1 when the file names none

  bool operator==(const GameSettings&) const = default;
};

// The file is GameSettingsPath (platform/install_layout.h). Never fails: whatever is
// missing or unreadable keeps its default.
GameSettings LoadGameSettings(std::u16string_view launcherDir);

// Rewrites the file through "<path>.tmp" and a replacing move. True when the new file
// is in place; on false the old file is untouched.
bool SaveGameSettings(std::u16string_view launcherDir, const GameSettings& settings);

// The pieces of the file format, for the two functions above and their tests.
namespace settings_file {

// Applies one line ("key=value", trailing CR and spaces already dropped) to settings.
void ApplyLine(std::string_view line, GameSettings& settings);

// The file's bytes after merging settings into the existing content.
std::string Merge(std::string_view existing, const GameSettings& settings);

// "%g" with precision 6, independent of the process locale.
std::string FormatVolume(float value);

}  // namespace settings_file
}  // namespace vyr::patcher
