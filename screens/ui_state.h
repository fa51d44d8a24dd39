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
#include "render/draw_types.h"
#include "updater/launcher_settings.h"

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
  LauncherSettings savedLauncher;         // the launcher's own file, as last loaded or saved
  LauncherSettings editedLauncher;        // its working copy (the download limit)
};

// What the panel needs from the disk and the display, read off the UI thread.
struct PanelContents {
  GameSettings settings;
  LauncherSettings launcher;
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
  std::optional<LauncherSettings> saveLauncherSettings;  // with saveSettings: the launcher's own file
  bool pauseDownloads = false;  // the action button while downloading
  bool resumeDownloads = false;
  std::u16string openLink;     // a manifest link for the shell; empty none
  bool minimize = false;
  bool close = false;          // the close button: cancel the run and close the window
  bool fullRate = false;       // a control moves (a turning gear, a dragged slider): draw the
                               // next frames at the display's rate, not the resting one
};

// Keyboard focus: Tab walks the controls of the layer that takes input in drawing order,
// Space and Enter press the focused one. The controls register as stops while they draw.
struct FocusState {
  std::int32_t index = -1;  // the focused stop; -1 none (Enter then keeps its own meaning)
  std::int32_t stops = 0;   // stops the last finished frame drew
  std::int32_t drawn = 0;   // stops drawn so far in this frame
  bool layerOpen = false;   // the settings panel was open when the focus was set
  RectF ring;               // where the focused control is, for its ring
  bool ringDrawn = false;
};

struct UiState {
  SettingsPanelState panel;
  NoticeState notice;
  FocusState focus;
  std::int32_t newsPage = 0;   // the page of news items shown
  bool repairQueued = false;   // Repair asked for during a run: it starts when the run ends
  bool gameStarting = false;  // the game was started: STARTING until the window closes
  double readyTime = -1;      // animation clock when the phase last became Ready (the PLAY pulse)
  WindowRequests requests;
};

}  // namespace vyr::patcher
