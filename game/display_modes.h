// The window sizes the settings panel offers, measured against the current desktop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vyr::patcher {

struct DisplayMode {
  std::int32_t width = 0;   // pixels
  std::int32_t height = 0;  // pixels

  bool operator==(const DisplayMode&) const = default;
};

// The size of the primary display's current mode.
DisplayMode DesktopSize();

// The offered sizes, ascending by width then height, each once, never empty.
std::vector<DisplayMode> ListDisplayModes();

// The rule behind ListDisplayModes: reported modes of at least 1024 x 720 that fit the
// desktop, the presets 1280 x 720, 1366 x 768, 1600 x 900 and 1920 x 1080 that fit it,
// or else the desktop itself (at least 640 x 480).
std::vector<DisplayMode> OfferedDisplayModes(DisplayMode desktop, const std::vector<DisplayMode>& reported);

// Index of the mode nearest to width x height (smallest sum of the absolute
// differences; the first on a tie); 0 for an empty list.
std::size_t NearestDisplayMode(const std::vector<DisplayMode>& modes, std::int32_t width, std::int32_t height);

}  // namespace vyr::patcher
