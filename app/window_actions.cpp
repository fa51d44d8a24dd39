// What the screens ask of the window: starting the game and opening a link.
#include <windows.h>
#include <shellapi.h>

#include "app/launcher_window.h"
#include "game/game_launch.h"
#include "i18n/catalogue.h"
#include "patch/manifest.h"
#include "platform/utf.h"
#include "screens/settings_edit.h"

namespace vyr::patcher {
namespace {
constexpr double kGameStartNoticeSeconds = 9.0;  // three sentences to read
// The window stays this long after the game started (steady clock), then closes itself.
constexpr double kCloseAfterGameStart = 1.1;
}  // namespace

bool LauncherWindow::StartGame(const Snapshot& snapshot) {
  const GameLaunchResult result = LaunchGameClient(launcherDir, snapshot.game, CurrentLanguage());
  if (result.started) {
    ui.gameStarting = true;
    gameStartedAt = SteadyNow();
    closeAt = gameStartedAt + kCloseAfterGameStart;
    return true;
  }
  ShowNotice(ui, GameStartFailureText(result.problem, result.errorCode), true, kGameStartNoticeSeconds, SteadyNow());
  return false;
}

void LauncherWindow::OpenLink(const std::u16string& url) {
  // The links come from the signed manifest; only its web addresses go to the shell.
  if (!patch::IsAllowedLinkUrl(ToUtf8(url))) return;
  ShellExecuteW(window, L"open", reinterpret_cast<const wchar_t*>(url.c_str()), nullptr, nullptr,
                SW_SHOWNORMAL);
}

}  // namespace vyr::patcher
