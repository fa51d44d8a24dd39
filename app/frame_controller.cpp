// The frame controller: on every pass of the loop the finished file work, one copy of
// the updater's snapshot and the reactions to its phase; when a frame is due, the clock
// and embers, the screens composed into the window's picture, what the screens asked
// for, and the screenshot mode's trigger.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/launcher_window.h"
#include "app/restart_watch.h"
#include "app/screenshot.h"
#include "app/win_handles.h"
#include "app/window_pace.h"
#include "i18n/catalogue.h"
#include "screens/click_rule.h"
#include "game/settings.h"
#include "platform/ascii.h"
#include "platform/patch_log.h"
#include "screens/screens.h"
#include "screens/settings_edit.h"

namespace vyr::patcher {
namespace {

constexpr double kShotSettingsAt = 0.3;  // animation clock, like the screenshot delay
constexpr float kMaxFrameStep = 0.1f;

}  // namespace

void LauncherWindow::DrawScreensWith(const Snapshot& snapshot, InputState& frameInput, UiState& frameUi) {
  ScreenContext context{
      .renderer = &renderer,
      .snapshot = snapshot,
      .input = frameInput,
      .ui = frameUi,
      .clock = clock,
      .now = SteadyNow(),
      .updaterRunning = updater->running.load(),
      .images = ScreenImages{&backgroundImage, &emblemImage},
      .particles = &particles,
  };
  DrawScreens(context);
}

void LauncherWindow::LoadImages() {
  renderer.LoadResourceImage(101, backgroundImage);
  renderer.LoadResourceImage(102, emblemImage);
  imagesLoaded = true;
}

void LauncherWindow::UpdateTaskbar(const Snapshot& snapshot) {
  if (!taskbarList) return;
  switch (snapshot.phase) {
    case Phase::Connecting:
    case Phase::Restarting:
      taskbarList->SetProgressState(window, TBPF_INDETERMINATE);
      break;
    case Phase::UpdatingLauncher:
    case Phase::Checking:
    case Phase::Downloading:
    case Phase::Installing:  // the install counts its own bytes, as the bar does
      // A held download shows as such on the taskbar too.
      taskbarList->SetProgressState(window, snapshot.paused ? TBPF_PAUSED : TBPF_NORMAL);
      taskbarList->SetProgressValue(window, snapshot.doneBytes, std::max<ULONGLONG>(snapshot.totalBytes, 1));
      break;
    case Phase::Ready:
      taskbarList->SetProgressState(window, TBPF_NOPROGRESS);
      break;
    case Phase::Failed:
      taskbarList->SetProgressState(window, TBPF_ERROR);
      taskbarList->SetProgressValue(window, 1, 1);
      break;
  }
}

bool LauncherWindow::Advance(bool hidden, Snapshot& snapshot) {
  work.RunFinished();  // the panel opens, the saved notice shows
  snapshot = updater->CopySnapshot();
  if (snapshot.phase == Phase::Restarting && FollowRestart(snapshot, hidden)) return false;
  const auto phase = static_cast<std::int32_t>(snapshot.phase);
  if (phase != lastPhase) {
    if (snapshot.phase == Phase::Ready) {
      ui.readyTime = clock;
      if (GetForegroundWindow() != window) {
        FLASHWINFO flash{};
        flash.cbSize = sizeof flash;
        flash.hwnd = window;
        flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
        flash.uCount = 3;
        flash.dwTimeout = 0;
        FlashWindowEx(&flash);
      }
    }
    lastPhase = phase;
  }
  UpdateTaskbar(snapshot);
  if (closeAt >= 0 && SteadyNow() > closeAt) {
    // Logged because the window's end is not the moment to judge by: without a window
    // manager, Wine takes seconds more to destroy it.
    const double after = SteadyNow() - gameStartedAt;
    PatchLog(launcherDir).Write(u"closing the window " + Decimal(static_cast<std::uint64_t>(after * 1000)) +
                                u" ms after the game start");
    DestroyWindow(window);
    return false;
  }
  return true;
}

void LauncherWindow::DrawFrame(const Snapshot& snapshot) {
  const auto frameStart = std::chrono::steady_clock::now();
  const float dt = std::min(std::chrono::duration<float>(frameStart - lastFrameTime).count(), kMaxFrameStep);
  lastFrameTime = frameStart;
  clock += dt;
  UpdateEmbers(particles, generator, dt, clock);

  RECT client{};
  GetClientRect(window, &client);
  // The input stays queued until a frame is drawn.
  if (!frameBuffer.Resize(client.right, client.bottom)) return;
  if (!renderer.BeginComposedFrame(frameBuffer.Width(), frameBuffer.Height())) return;
  BeginInputFrame(input, SteadyNow());
  DrawScreensWith(snapshot, input, ui);
  const std::vector<PixelRect> changed = renderer.EndComposedFrame(frameBuffer.Pixels(), frameBuffer.Stride());
  EndInputFrame(input);
  if (!changed.empty()) {
    WindowDC dc(window);
    frameBuffer.Show(dc.Get(), changed);
  }
  if (snapshot.phase == Phase::Restarting && !restartDrawn) {
    // Once: the player now sees why the window is about to close.
    restartDrawn = true;
    PatchLog(launcherDir).Write(u"the window shows the restart");
  }
  if (!startedSignalled) {
    // The launcher that restarted into this one waits for this first frame.
    if (!startup.startedEvent.empty()) SignalStarted(startup.startedEvent);
    startedSignalled = true;
  }

  if (!startup.shotPath.empty()) {
    if (startup.shotSettings && clock > kShotSettingsAt) RequestOpenSettings(ui);
    const bool settingsShown = !startup.shotSettings || ui.panel.open;
    if (clock > startup.shotDelay && settingsShown) {
      CaptureWindow(window, startup.shotPath);
      updater->RequestCancel();
      DestroyWindow(window);
      return;
    }
  }
  CarryOutRequests(snapshot);
}

void LauncherWindow::CarryOutRequests(const Snapshot& snapshot) {
  TakeQueuedRepair(ui, updater->running.load());  // a Repair pressed during the run that has ended
  WindowRequests requests = std::exchange(ui.requests, WindowRequests{});
  if (requests.language >= 0) ApplyLanguage(requests.language);
  if (requests.startGame) StartGame(snapshot);
  if (requests.retry) updater->Start(false);
  if (requests.repair) updater->Start(true);
  if (requests.pauseDownloads) updater->Pause();
  if (requests.resumeDownloads) updater->Resume();
  if (requests.saveLauncherSettings) {
    // The limit holds from now on, also for the download in progress.
    updater->SetRateLimit(requests.saveLauncherSettings->downloadLimit);
  }
  if (requests.openSettings) {
    work.Post([this, dir = launcherDir]() -> BackgroundWork::Finish {
      auto contents = std::make_shared<PanelContents>(ReadPanelContents(dir));
      return [this, contents] { OpenPanel(ui, std::move(*contents), CurrentLanguage()); };
    });
  }
  if (requests.saveSettings) {
    work.Post([this, dir = launcherDir, copy = *requests.saveSettings,
               launcher = requests.saveLauncherSettings]() -> BackgroundWork::Finish {
      // The game's file and the launcher's own: the notice says whether both were written.
      const bool gameWritten = SaveGameSettings(dir, copy);
      const bool launcherWritten = !launcher || SaveLauncherSettings(dir, *launcher);
      return [this, written = gameWritten && launcherWritten] { SettingsSaveEnded(ui, written, SteadyNow()); };
    });
  }
  if (!requests.openLink.empty()) OpenLink(requests.openLink);
  if (requests.fullRate) fastUntil = std::max(fastUntil, SteadyNow() + kFastAfterInputSeconds);
  if (requests.minimize) ShowWindow(window, SW_MINIMIZE);
  if (requests.close) PostMessageW(window, WM_CLOSE, 0, 0);
}

void LauncherWindow::PrintClient(HDC dc) {
  // Asked to print itself (PrintWindow under Wine): the last composed frame, which is
  // what the window shows.
  frameBuffer.ShowAll(dc);
}

}  // namespace vyr::patcher
