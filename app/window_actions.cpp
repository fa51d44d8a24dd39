// What the screens ask of the window: starting the game and opening a link.
#include <windows.h>
#include <shellapi.h>

#include "app/launcher_window.h"
#include "game/game_launch.h"
#include "i18n/catalogue.h"
#include "patch/manifest.h"
#include "platform/utf.h"

namespace vyr::patcher {
namespace {
constexpr double kGameStartNoticeSeconds = 6.0;
}

bool LauncherWindow::StartGame(const Snapshot& snapshot) {
  const GameLaunchResult result = LaunchGameClient(launcherDir, snapshot.game, CurrentLanguage());
  if (result.started) {
    gameStarting = true;
    gameStartTime = clock;
    return true;
  }
  notice = GetText(Text::ErrorGameStart);
  noticeIsError = true;
  noticeUntil = clock + kGameStartNoticeSeconds;
  return false;
}

void LauncherWindow::OpenLink(const std::u16string& url) {
  // The links come from the signed manifest; only its web addresses go to the shell.
  if (!patch::IsAllowedLinkUrl(ToUtf8(url))) return;
  ShellExecuteW(window, L"open", reinterpret_cast<const wchar_t*>(url.c_str()), nullptr, nullptr,
                SW_SHOWNORMAL);
}

}  // namespace vyr::patcher
