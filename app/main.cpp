// VyrPatcher.exe's entry point: DPI awareness, COM, the command line, one launcher per
// install folder, the window and its message loop.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/instance.h"
#include "app/launcher_window.h"
#include "app/startup_options.h"
#include "game/settings.h"
#include "i18n/catalogue.h"
#include "i18n/language.h"
#include "platform/paths.h"
#include "platform/utf.h"
#include "platform/folder_lock.h"
#include "vyr/build_config.h"

namespace {

using vyr::patcher::StartupOptions;

// How long a launcher started by a self-update waits for the old one to let the folder go.
constexpr int kSelfUpdateWaitMs = 10000;

void SetDpiAwareness() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return;
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  auto setContext = reinterpret_cast<SetContextFn>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  if (setContext) {
    setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));  // per monitor, v2
  } else {
    SetProcessDPIAware();
  }
}

// The busy-folder text in the player's language, in a message box of its own.
void ShowFolderBusy(const std::u16string& launcherDir, const StartupOptions& options) {
  const vyr::patcher::GameSettings settings = vyr::patcher::LoadGameSettings(launcherDir);
  vyr::patcher::SetLanguage(vyr::patcher::StartupLanguage(options.languageOverride, settings.language));
  const char16_t* text = vyr::patcher::GetText(vyr::patcher::Text::ErrorBusy);
  MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text), L"VYR", MB_ICONINFORMATION | MB_OK);
}

void ReadCommandLine(StartupOptions& options) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return;
  std::vector<std::u16string> list;
  for (int i = 1; i < count; ++i) list.emplace_back(reinterpret_cast<const char16_t*>(arguments[i]));
  LocalFree(arguments);
  vyr::patcher::ApplyArguments(list, options);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  SetDpiAwareness();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // never uninitialized

  StartupOptions options;
  for (const char* address : vyr::build::kDefaultUpdateUrls) {
    options.updateAddresses.push_back(vyr::patcher::ToUtf16(address));
  }
  ReadCommandLine(options);

  const std::u16string launcherDir = vyr::patcher::ParentPath(vyr::patcher::ModulePath());
  // After a self-update the old launcher may still be closing: its lock is waited for.
  // A lock that cannot be made at all leaves the launcher running without the rule.
  vyr::patcher::FolderLock lock;
  std::string lockError;
  if (lock.Take(launcherDir, options.updated ? kSelfUpdateWaitMs : 0, lockError) ==
      vyr::patcher::FolderLock::Result::HeldElsewhere) {
    // Without a launcher window to hand over to, the player learns why none opens. Not
    // after a self-update: the old launcher, still closing, is then what holds the folder.
    if (!vyr::patcher::BringRunningLauncherToFront(launcherDir) && !options.updated) {
      ShowFolderBusy(launcherDir, options);
    }
    return 0;
  }

  vyr::patcher::LauncherWindow window(options);
  window.UseFolderLock(&lock);
  vyr::patcher::LauncherWindow::SetCurrent(&window);
  if (window.Create(instance, options.updated, options.updateAddresses)) {
    window.RunMessageLoop();
    vyr::patcher::LauncherWindow::SetCurrent(nullptr);
    lock.Release();
    // The worker thread is not waited for: the process ends with it.
    ExitProcess(0);
  }
  vyr::patcher::LauncherWindow::SetCurrent(nullptr);
  MessageBoxW(nullptr, L"The VYR launcher could not open its window.", L"VYR", MB_ICONERROR);
  return 1;
}
