// One frame: the clock and embers, one copy of the updater's snapshot, the reactions to
// its phase, the screens' layers, the notice, and the screenshot mode's trigger.
#include <windows.h>

#include <algorithm>

#include "app/launcher_window.h"
#include "app/screenshot.h"
#include "i18n/catalogue.h"
#include "screens/click_rule.h"
#include "screens/screens.h"

namespace vyr::patcher {
namespace {

constexpr double kCloseAfterGameStart = 1.1;  // seconds of the animation clock
constexpr double kShotSettingsAt = 0.3;
constexpr float kMaxFrameStep = 0.1f;

constexpr ColorF kNoticeFill{0.06f, 0.05f, 0.04f, 1};
constexpr ColorF kNoticeBorder{0.824f, 0.678f, 0.357f, 1};
constexpr ColorF kNoticeText{0.945f, 0.839f, 0.561f, 1};
constexpr ColorF kNoticeError{0.886f, 0.392f, 0.353f, 1};

ColorF WithAlpha(ColorF color, float alpha) {
  color.a = alpha;
  return color;
}

}  // namespace

ScreenContext LauncherWindow::MakeContext(const Snapshot& snapshot, InputState& frameInput) {
  return ScreenContext{
      .renderer = &renderer,
      .input = frameInput,
      .snapshot = snapshot,
      .images = ScreenImages{&backgroundImage, &emblemImage},
      .particles = &particles,
      .launcherDir = launcherDir,
      .settings = settings,
      .editedSettings = editedSettings,
      .displayModes = displayModes,
      .selectedMode = selectedMode,
      .settingsOpen = settingsOpen,
      .savedLanguage = savedLanguage,
      .clock = clock,
      .readyTime = readyTime,
      .gameStarting = gameStarting,
      .updaterRunning = updater->running.load(),
      .notice = notice,
      .noticeUntil = noticeUntil,
      .noticeIsError = noticeIsError,
      .actions = actions,
  };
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
    case Phase::Installing:
    case Phase::Restarting:
      taskbarList->SetProgressState(window, TBPF_INDETERMINATE);
      break;
    case Phase::UpdatingLauncher:
    case Phase::Checking:
    case Phase::Downloading:
      taskbarList->SetProgressState(window, TBPF_NORMAL);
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

void LauncherWindow::RestartAfterSelfUpdate(const Snapshot& snapshot) {
  std::u16string commandLine = u"\"" + snapshot.file + u"\" --updated";
  for (const std::u16string& address : startup.commandLineAddresses) {
    commandLine += u" --url \"" + address + u"\"";
  }
  STARTUPINFOW startupInfo{};
  startupInfo.cb = sizeof startupInfo;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(reinterpret_cast<const wchar_t*>(snapshot.file.c_str()),
                     reinterpret_cast<wchar_t*>(commandLine.data()), nullptr, nullptr, FALSE, 0,
                     nullptr, reinterpret_cast<const wchar_t*>(launcherDir.c_str()), &startupInfo,
                     &process)) {
    // The new launcher may take the foreground from this one.
    AllowSetForegroundWindow(process.dwProcessId);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // The updater has logged the self-update; a failed start closes the window all the same.
  DestroyWindow(window);
}

void LauncherWindow::DrawLayers(const Snapshot& snapshot, InputState& frameInput) {
  ScreenContext context = MakeContext(snapshot, frameInput);
  BeginInputFrame(frameInput);
  // While the panel is open the layers beneath still draw but ignore the pointer.
  frameInput.inputEnabled = !settingsOpen;
  DrawBackground(context);
  DrawHeader(context);
  DrawTitle(context);
  DrawNews(context);
  DrawStatusArea(context);
  if (settingsOpen) {
    frameInput.inputEnabled = true;
    DrawSettingsPanel(context);
  }
  DrawNotice();
}

void LauncherWindow::DrawNotice() {
  if (notice.empty() || clock > noticeUntil) return;
  const float fade = static_cast<float>(std::min((noticeUntil - clock) / 0.4, 1.0));
  const TextStyle style{.font = 1, .size = 12.5f, .bold = false, .align = 1,
                        .centerVertically = true, .wrap = false, .shrinkToFit = true,
                        .letterSpacing = 0};
  const float width = std::min(renderer.MeasureTextWidth(notice, style) + 48.0f, 660.0f);
  const float x = (1024.0f - width) / 2.0f;
  const RectF box{x, 56, x + width, 90};
  renderer.FillRect(box, WithAlpha(kNoticeFill, 0.92f * fade));
  renderer.DrawRectOutline(box, WithAlpha(noticeIsError ? kNoticeError : kNoticeBorder, fade), 1);
  renderer.DrawText(notice, RectF{box.left + 16, box.top, box.right - 16, box.bottom}, style,
                    WithAlpha(noticeIsError ? kNoticeError : kNoticeText, fade));
}

void LauncherWindow::OpenSettingsPanel(const Snapshot& snapshot) {
  ScreenContext context = MakeContext(snapshot, input);
  OpenSettings(context);
}

void LauncherWindow::RunFrame() {
  const auto now = std::chrono::steady_clock::now();
  const float dt = std::min(std::chrono::duration<float>(now - lastFrameTime).count(), kMaxFrameStep);
  lastFrameTime = now;
  clock += dt;
  UpdateEmbers(particles, generator, dt, clock);

  const Snapshot snapshot = updater->CopySnapshot();
  if (snapshot.phase == Phase::Restarting) {
    RestartAfterSelfUpdate(snapshot);
    return;
  }
  const auto phase = static_cast<std::int32_t>(snapshot.phase);
  if (phase != lastPhase) {
    if (snapshot.phase == Phase::Ready) {
      readyTime = clock;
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

  if (gameStarting && clock - gameStartTime > kCloseAfterGameStart) {
    DestroyWindow(window);
    return;
  }

  if (!renderer.BeginFrame()) return;  // clicks stay pending until a frame is drawn
  if (!imagesLoaded) LoadImages();
  DrawLayers(snapshot, input);
  if (!renderer.EndFrame()) {
    // A lost device: the pictures are made again for the next target.
    imagesLoaded = false;
    backgroundImage.Reset();
    emblemImage.Reset();
  }

  if (!startup.shotPath.empty()) {
    if (startup.shotSettings && !settingsOpen && clock > kShotSettingsAt) {
      OpenSettingsPanel(snapshot);
    }
    if (clock > startup.shotDelay) {
      CaptureWindow(window, startup.shotPath);
      updater->RequestCancel();
      DestroyWindow(window);
      return;
    }
  }
  EndInputFrame(input);
}

void LauncherWindow::PrintClient(HDC dc) {
  // Asked to print itself (PrintWindow under Wine): the current frame again, into dc,
  // from a copy of the input state without pending clicks, so nothing acts twice.
  RECT client{};
  if (!dc || !GetClientRect(window, &client)) return;
  // Asked in the middle of a frame (a message sent while the screens act): that frame is
  // still being drawn, so there is nothing finished to print.
  if (renderer.CurrentTarget()) return;
  const Snapshot snapshot = updater->CopySnapshot();
  InputState printInput = input;
  printInput.clickPending = false;
  printInput.pressPending = false;
  if (!renderer.BeginFrameOnDC(dc, client.right, client.bottom)) return;
  DrawLayers(snapshot, printInput);
  renderer.EndFrame();
}

}  // namespace vyr::patcher
