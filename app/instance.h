// One launcher per install folder: the window holds the folder's lock (platform/folder_lock.h,
// shared with vyr-update) for as long as it runs; a second start hands over to the first.
#pragma once

#include <windows.h>

#include <string>

namespace vyr::patcher {

// Records window as the launcher of launcherDir (data/patcher_window.txt), for
// BringRunningLauncherToFront.
void MarkWindowOfFolder(HWND window, const std::u16string& launcherDir);

// Restores (if minimized) and raises the window of the launcher already running in
// launcherDir; the launchers of other folders are left as they are. False when there is
// no launcher window of this folder (the folder is being updated by vyr-update).
bool BringRunningLauncherToFront(const std::u16string& launcherDir);

}  // namespace vyr::patcher
