// One launcher per install folder: the window holds the folder's lock (platform/folder_lock.h,
// shared with vyr-update) for as long as it runs; a second start hands over to the first.
#pragma once

namespace vyr::patcher {

// Restores (if minimized) and raises the window of the launcher already running.
void BringRunningLauncherToFront();

}  // namespace vyr::patcher
