// The launcher's one window: a borderless, custom-drawn popup of 1024 x 600 DIPs that
// owns the renderer, the update engine, the input state the screens read, the game
// settings the panel edits, the embers and the animation clock. UI thread only.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/startup_options.h"
#include "game/display_modes.h"
#include "game/settings.h"
#include "render/com_ptr.h"
#include "render/embers.h"
#include "render/renderer.h"
#include "screens/input_state.h"
#include "screens/screen_context.h"
#include "updater/snapshot.h"
#include "updater/updater.h"

namespace vyr::patcher {

class LauncherWindow {
 public:
  // startup: the command line's values, which outlive the window.
  explicit LauncherWindow(const StartupOptions& startup);
  LauncherWindow(const LauncherWindow&) = delete;
  LauncherWindow& operator=(const LauncherWindow&) = delete;
  ~LauncherWindow();

  // The one window the window procedure talks to; null before and after it.
  static void SetCurrent(LauncherWindow* window);

  bool Create(HINSTANCE instance, bool updated, const std::vector<std::u16string>& updateAddresses);
  void RunMessageLoop();
  LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void ApplyLanguage(int language);

 private:
  // Frame controller.
  void RunFrame();
  void UpdateTaskbar(const Snapshot& snapshot);
  void RestartAfterSelfUpdate(const Snapshot& snapshot);
  // The screens' layers over the snapshot, then the notice; input as the frame left it.
  void DrawLayers(const Snapshot& snapshot, InputState& frameInput);
  void DrawNotice();
  void LoadImages();
  // Everything the screens read and edit this frame.
  ScreenContext MakeContext(const Snapshot& snapshot, InputState& frameInput);
  void OpenSettingsPanel(const Snapshot& snapshot);
  bool StartGame(const Snapshot& snapshot);
  void OpenLink(const std::u16string& url);

  // Window procedure pieces.
  void HandleKey(WPARAM key);
  void PrintClient(HDC dc);
  DipPoint PointFromLParam(LPARAM lParam) const;

  const StartupOptions& startup;

  HWND window = nullptr;
  Renderer renderer;
  float dpi = 96.0f;
  std::u16string launcherDir;
  std::unique_ptr<Updater> updater;
  ImageSlot backgroundImage;
  ImageSlot emblemImage;
  bool imagesLoaded = false;
  InputState input;
  bool trackingLeave = false;
  GameSettings settings;
  GameSettings editedSettings;
  std::vector<DisplayMode> displayModes;
  std::int32_t selectedMode = 0;
  bool settingsOpen = false;
  std::int32_t savedLanguage = 0;
  double clock = 0;
  std::chrono::steady_clock::time_point lastFrameTime;
  std::vector<EmberParticle> particles;
  std::mt19937 generator;
  bool gameStarting = false;
  double gameStartTime = 0;
  double readyTime = -1.0;
  std::u16string notice;
  double noticeUntil = 0;
  bool noticeIsError = false;
  std::int32_t lastPhase = 0;
  UINT taskbarButtonMessage = 0;
  ComPtr<ITaskbarList3> taskbarList;

  ScreenActions actions;
};

}  // namespace vyr::patcher
