// How often the window draws: no faster than the animation needs while the player
// only looks, at the display's rate while they use it or a control moves, and not at all
// while nobody can see it (minimized or fully covered).
#pragma once

#include <windows.h>

namespace vyr::patcher {

// At rest the embers are the fastest thing on screen: at most 44 DIPs a second, with
// glows from 4.8 DIPs wide. At 24 frames a second the fastest ember moves under 2 DIPs a
// frame, less than half its smallest glow, which still reads as steady drift; the
// progress sheen (180 DIPs a second, 90 wide and soft) moves a twelfth of its width.
inline constexpr double kRestFramesPerSecond = 24.0;
// After input the window keeps the display's rate this long, so hover and press
// changes follow the pointer.
inline constexpr double kFastAfterInputSeconds = 0.5;
// While hidden the window looks again this often whether it can be seen, as a minimized
// window always has.
inline constexpr DWORD kHiddenWakeMs = 150;

// The primary display's refresh rate in Hz; 60 when the system does not say.
double DisplayRefreshRate();

// Whether the client area cannot be seen: the window is minimized, or other visible
// windows above it cover all of its client area.
bool WindowHidden(HWND window);

}  // namespace vyr::patcher
