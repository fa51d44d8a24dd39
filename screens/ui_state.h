// Everything the screens keep from frame to frame, in one record the window owns and
// hands to every frame: the settings panel, the notice, the game start, and what the
// screens ask the window to do once the frame is drawn. Portable; the screens never
// call the system themselves.
//
// A new control adds its state here (in the group it belongs to, or in a new one) and,
// if it needs the window, a field of WindowRequests that the window acts on after the
// frame. Nothing here is drawn directly: the screens read it while they draw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/display_modes.h"
#include "game/settings.h"

namespace vyr::patcher {

// The box over everything that says a settings save or a game start went wrong or
// right. Times are on the steady clock (ScreenContext::now), not the animation clock.
struct NoticeState {
  std::u16string text;  // empty: no notice
  bool isError = false;
  double until = 0;     // steady seconds; the box fades out over its last 0.4 s
};

struct SettingsPanelState {
  bool open = false;
  bool opening = false;   // asked for: the window is reading the file and the display
  GameSettings saved;     // as last loaded or saved
  GameSettings edited;    // the working copy the controls change
  std::vector<DisplayMode> displayModes;  // offered window sizes, never empty once open
  DisplayMode desktop;                    // the desktop's size when the panel opened
  std::int32_t selectedMode = 0;          // index into displayModes
  std::int32_t languageWhenOpened = 0;    // put back by Cancel, the cross and Repair
};

// What the panel needs from the disk and the display, read off the UI thread.
struct PanelContents {
  GameSettings settings;
  std::vector<DisplayMode> displayModes;
  DisplayMode desktop;
};

// What the screens ask of the window during a frame; the window does it after the
// frame (in this order) and clears the record. File work never happens inside a frame.
struct WindowRequests {
  std::int32_t language = -1;  // show this language from the next frame on; -1 none
  bool startGame = false;      // PLAY or Enter, with this frame's snapshot
  bool retry = false;          // RETRY: an ordinary run
  bool repair = false;         // the panel's Repair
  bool openSettings = false;   // read the settings file and the display modes, then OpenPanel
  std::optional<GameSettings> saveSettings;  // write this copy, then SettingsSaveEnded
  std::u16string openLink;     // a manifest link for the shell; empty none
  bool minimize = false;
  bool close = false;          // the close button: cancel the run and close the window
  bool fullRate = false;       // a control moves (a turning gear, a dragged slider): draw the
                               // next frames at the display's rate, not the resting one
};

struct UiState {
  SettingsPanelState panel;
  NoticeState notice;
  bool gameStarting = false;  // the game was started: STARTING until the window closes
  double readyTime = -1;      // animation clock when the phase last became Ready (the PLAY pulse)
  WindowRequests requests;
};

}  // namespace vyr::patcher
