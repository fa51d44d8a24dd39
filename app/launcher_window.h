// The launcher's one window: a borderless, custom-drawn popup of 1024 x 600 DIPs that
// owns the renderer, the update engine, the input queue and the UI state the screens
// read and edit, the worker for file work, the embers and the animation clock. UI
// thread only.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/background_work.h"
#include "app/frame_buffer.h"
#include "app/restart_watch.h"
#include "app/startup_options.h"
#include "render/com_ptr.h"
#include "render/embers.h"
#include "render/renderer.h"
#include "screens/input_state.h"
#include "screens/screen_context.h"
#include "screens/ui_state.h"
#include "updater/snapshot.h"
#include "updater/updater.h"

namespace vyr::patcher {

class FolderLock;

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
  // The folder's lock the process holds: let go while a self-update's new launcher starts,
  // taken back should it fail.
  void UseFolderLock(FolderLock* lock) { folderLock = lock; }
  // Until the window is gone; then waits for the file work still queued (a save).
  void RunMessageLoop();
  LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void ApplyLanguage(int language);

 private:
  // Frame controller: Advance on every pass of the loop, DrawFrame when a frame is due
  // and the window can be seen. Advance is false once the window is being destroyed.
  bool Advance(bool hidden, Snapshot& snapshot);
  void DrawFrame(const Snapshot& snapshot);
  void UpdateTaskbar(const Snapshot& snapshot);
  // The Restarting state: starts and watches the new launcher; true once this window is
  // closing (the new one runs). A hidden window starts it at once.
  bool FollowRestart(const Snapshot& snapshot, bool hidden);
  // The new launcher did not run: this one goes back into place and on with a run.
  void PutBack(const std::u16string& why);
  // The screens over the snapshot with this input and UI state.
  void DrawScreensWith(const Snapshot& snapshot, InputState& frameInput, UiState& frameUi);
  void LoadImages();
  // What the screens asked for during the frame, done after it.
  void CarryOutRequests(const Snapshot& snapshot);
  bool StartGame(const Snapshot& snapshot);
  void OpenLink(const std::u16string& url);
  // Seconds of the steady clock since the window was made.
  double SteadyNow() const;

  // Window procedure pieces.
  void QueueKey(WPARAM key);
  void PrintClient(HDC dc);
  DipPoint PointFromLParam(LPARAM lParam) const;

  const StartupOptions& startup;

  HWND window = nullptr;
  Renderer renderer;
  FrameBuffer frameBuffer;  // what the window shows, composed by the renderer
  float dpi = 96.0f;
  std::u16string launcherDir;
  std::unique_ptr<Updater> updater;
  ImageSlot backgroundImage;
  ImageSlot emblemImage;
  bool imagesLoaded = false;
  InputState input;
  DipPoint cursorPos;  // the latest pointer position, for the cursor's shape
  bool trackingLeave = false;
  UiState ui;
  BackgroundWork work;
  double clock = 0;  // animation clock
  std::chrono::steady_clock::time_point createdAt;
  std::chrono::steady_clock::time_point lastFrameTime;
  std::vector<EmberParticle> particles;
  std::mt19937 generator;
  double closeAt = -1;  // steady seconds at which the window closes after the game start; -1 none
  double gameStartedAt = -1;  // steady seconds of the game start, for the closing line in the log
  double restartShownAt = -1;  // steady seconds when the Restarting state was first seen; -1 not yet
  bool restartDrawn = false;   // a frame of the Restarting state was drawn
  RestartWatch restartWatch;
  FolderLock* folderLock = nullptr;
  bool startedSignalled = false;  // the first frame was drawn (and told, when asked)
  std::int32_t lastPhase = 0;
  // Pace (steady seconds).
  double nextFrameAt = 0;
  double lastDrawAt = -1;
  double fastUntil = 0;  // until then frames come at the display's rate
  UINT taskbarButtonMessage = 0;
  ComPtr<ITaskbarList3> taskbarList;
};

}  // namespace vyr::patcher
