// What one frame of the screens reads and edits. The window fills one of these per
// frame (and per key press) from its own fields; the screens never see the window
// itself and make no system calls: what only the window can do goes through
// ScreenActions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/display_modes.h"
#include "game/settings.h"
#include "screens/input_state.h"
#include "updater/snapshot.h"

namespace vyr::patcher {

class Renderer;
class ImageSlot;
struct EmberParticle;

// The two pictures, owned by the window; null or empty draws nothing in their place.
struct ScreenImages {
  const ImageSlot* background = nullptr;
  const ImageSlot* emblem = nullptr;
};

// What the screens ask of the window. An empty function does nothing.
struct ScreenActions {
  std::function<void(const Snapshot&)> startGame;  // PLAY and Enter, with that frame's copy
  std::function<void()> retry;                      // RETRY: an ordinary run, Start(false)
  std::function<void()> repair;                     // the panel's Repair: Start(true)
  std::function<void(const std::u16string&)> openLink;  // a news link, handed to the shell
  std::function<void()> minimize;
  std::function<void()> close;  // the close button: the window cancels the run and closes
  std::function<void(int)> applyLanguage;  // SetLanguage, the renderer's locale and format cache
};

struct ScreenContext {
  // Null only where no drawing happens (key handling, tests of the panel's logic).
  Renderer* renderer = nullptr;
  InputState& input;
  const Snapshot& snapshot;  // this frame's copy
  ScreenImages images;
  const std::vector<EmberParticle>* particles = nullptr;  // drawn by the background layer
  std::u16string_view launcherDir;  // where the game's settings file lives

  // The settings panel's state, kept by the window between frames.
  GameSettings& settings;        // as last loaded or saved
  GameSettings& editedSettings;  // the panel's working copy
  std::vector<DisplayMode>& displayModes;
  std::int32_t& selectedMode;  // index into displayModes
  bool& settingsOpen;
  std::int32_t& savedLanguage;  // the language when the panel was opened

  double clock = 0;       // animation clock, seconds
  double readyTime = -1;  // clock when the phase last became Ready
  bool gameStarting = false;
  bool updaterRunning = false;  // a run is in progress (Repair waits for it)

  // The notice box the window draws over everything.
  std::u16string& notice;
  double& noticeUntil;
  bool& noticeIsError;

  const ScreenActions& actions;
};

}  // namespace vyr::patcher
