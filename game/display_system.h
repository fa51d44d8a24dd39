// What the display backend reports: the current mode and every mode of the primary display.
#pragma once

#include <vector>

#include "game/display_modes.h"

namespace vyr::patcher::display_system {

// Every mode the primary display lists, in its order, repeats included.
std::vector<DisplayMode> ReportedModes();

}  // namespace vyr::patcher::display_system
