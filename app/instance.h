// One launcher per install folder: the window holds the folder's lock (platform/folder_lock.h,
// shared with vyr-update) for as long as it runs; a second start hands over to the first.
#pragma once

namespace vyr::patcher {

// Restores (if minimized) and raises the window of the launcher already running; false
// when there is no launcher window (the folder is being updated by vyr-update).
bool BringRunningLauncherToFront();

}  // namespace vyr::patcher
