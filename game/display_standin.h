// Linux has no display of ours: the desktop and its modes come from this stand-in,
// which tests set. Until set, a 1920 x 1080 desktop listing 1024 x 768, 1280 x 720,
// 1280 x 1024 and 1920 x 1080.
#pragma once

#include <vector>

#include "game/display_modes.h"

namespace vyr::patcher {

void SetStandInDisplay(DisplayMode desktop, std::vector<DisplayMode> reported);

}  // namespace vyr::patcher
