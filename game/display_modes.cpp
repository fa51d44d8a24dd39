// The list of offered window sizes, the same on every platform.
#include "game/display_modes.h"

#include <algorithm>
#include <cstdlib>

#include "game/display_system.h"

namespace vyr::patcher {
namespace {

bool Before(const DisplayMode& a, const DisplayMode& b) {
  return a.width != b.width ? a.width < b.width : a.height < b.height;
}

bool Fits(const DisplayMode& mode, const DisplayMode& desktop) {
  return mode.width <= desktop.width && mode.height <= desktop.height;
}

}  // namespace

std::vector<DisplayMode> OfferedDisplayModes(DisplayMode desktop, const std::vector<DisplayMode>& reported) {
  std::vector<DisplayMode> modes;
  for (const DisplayMode& mode : reported) {
    if (mode.width >= 1024 && mode.height >= 720 && Fits(mode, desktop)) modes.push_back(mode);
  }
  static constexpr DisplayMode kPresets[] = {{1280, 720}, {1366, 768}, {1600, 900}, {1920, 1080}};
  for (const DisplayMode& preset : kPresets) {
    if (Fits(preset, desktop)) modes.push_back(preset);
  }
  if (modes.empty()) modes.push_back({std::max(desktop.width, 640), std::max(desktop.height, 480)});
  std::sort(modes.begin(), modes.end(), Before);
  modes.erase(std::unique(modes.begin(), modes.end()), modes.end());
  return modes;
}

std::vector<DisplayMode> ListDisplayModes() {
  return OfferedDisplayModes(DesktopSize(), display_system::ReportedModes());
}

std::size_t NearestDisplayMode(const std::vector<DisplayMode>& modes, std::int32_t width, std::int32_t height) {
  std::size_t best = 0;
  long long bestDistance = -1;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const long long distance = std::llabs(static_cast<long long>(modes[i].width) - width) +
                               std::llabs(static_cast<long long>(modes[i].height) - height);
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace vyr::patcher
