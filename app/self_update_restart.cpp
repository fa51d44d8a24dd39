// The window's side of a self-update: the Restarting state is shown for a moment, the new
// launcher is started and watched, and this window closes once the new one has drawn its
// first frame. When the new one ends first, this launcher puts itself back, has the new
// one marked as failed, and goes on with a run of its own, so that the game stays
// playable.
#include <windows.h>

#include "app/launcher_window.h"
#include "platform/ascii.h"
#include "platform/folder_lock.h"
#include "platform/patch_log.h"

namespace vyr::patcher {
namespace {

// The Restarting state stays on screen this long (steady clock) before the new launcher
// starts, so that the player sees why the window closes.
constexpr double kRestartShownSeconds = 1.0;
// The failed launcher let go of the folder's lock when it ended; a moment is enough.
constexpr int kLockBackWaitMs = 3000;

}  // namespace

bool LauncherWindow::FollowRestart(const Snapshot& snapshot, bool hidden) {
  if (restartShownAt < 0) restartShownAt = SteadyNow();
  std::u16string why;
  if (!restartWatch.started()) {
    // A window nobody can see (minimized, covered) has nothing to show and restarts at once.
    if (!hidden && SteadyNow() - restartShownAt < kRestartShownSeconds) return false;
    std::u16string commandLine = u"\"" + snapshot.newLauncher + u"\" --updated";
    for (const std::u16string& address : startup.commandLineAddresses) {
      commandLine += u" --url \"" + address + u"\"";
    }
    // The new launcher waits for the folder's lock: it goes now, and comes back should the
    // new one fail.
    if (folderLock) folderLock->Release();
    if (!restartWatch.Start(snapshot.newLauncher, commandLine, launcherDir, why)) PutBack(why);
    return false;
  }
  switch (restartWatch.Poll(why)) {
    case RestartWatch::Outcome::Waiting:
      return false;
    case RestartWatch::Outcome::Started:
      PatchLog(launcherDir).Write(u"the new launcher drew its first frame; closing this one");
      DestroyWindow(window);
      return true;
    case RestartWatch::Outcome::Slow:
      PatchLog(launcherDir).Write(u"the new launcher is still starting after " +
                                  Decimal(static_cast<std::uint64_t>(kStartedWait.count())) + u" s; leaving it to start");
      DestroyWindow(window);
      return true;
    case RestartWatch::Outcome::Failed:
      PutBack(why);
      return false;
  }
  return false;
}

void LauncherWindow::PutBack(const std::u16string& why) {
  restartWatch.Reset();
  restartShownAt = -1;
  restartDrawn = false;
  std::string lockError;
  const bool locked = !folderLock || folderLock->Take(launcherDir, kLockBackWaitMs, lockError) !=
                                         FolderLock::Result::HeldElsewhere;
  updater->UndoSelfUpdate(why);
  // Another update took the folder in between: it is left to that one.
  if (!locked) {
    DestroyWindow(window);
    return;
  }
  updater->Start(false);
}

}  // namespace vyr::patcher
