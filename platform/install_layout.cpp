/*
 * Derives the paths of the launcher's own files from the install folder. Each one is built on
 * DataFolder, so the folder's name is applied in one place. Nothing here makes the folder: a
 * caller that writes has to see to that, as FolderLock::Take does before it opens the lock file.
 */
#include "platform/install_layout.h"

#include "platform/paths.h"

namespace vyr::patcher {
namespace {

std::u16string DataFile(const std::u16string& launcherDir, std::u16string_view name) {
  return JoinPath(DataFolder(launcherDir), name);
}

}  // namespace

// The name is widened char by char, which is right only while it stays ASCII.
std::u16string DataFolder(const std::u16string& launcherDir) {
  return JoinPath(launcherDir, std::u16string(kDataFolderName.begin(), kDataFolderName.end()));
}

std::u16string LogFilePath(const std::u16string& launcherDir) { return DataFile(launcherDir, u"patcher_log.txt"); }
std::u16string StateFilePath(const std::u16string& launcherDir) { return DataFile(launcherDir, u"patcher_state.txt"); }
std::u16string FloorCopyPath(const std::u16string& launcherDir) { return DataFile(launcherDir, u"patcher_floor.txt"); }
std::u16string TrustFilePath(const std::u16string& launcherDir) { return DataFile(launcherDir, u"patcher_trust.txt"); }
std::u16string BadLauncherPath(const std::u16string& launcherDir) {
  return DataFile(launcherDir, u"patcher_bad_launcher.txt");
}
std::u16string CheckCachePath(const std::u16string& launcherDir) { return DataFile(launcherDir, u"patcher_cache.txt"); }
std::u16string TicketFilePath(const std::u16string& launcherDir) { return DataFile(launcherDir, u"patcher_ticket.txt"); }
std::u16string GameSettingsPath(const std::u16string& launcherDir) {
  // Shares the header's constant with the texts that name the file, so both change together.
  return DataFile(launcherDir, kGameSettingsFileName);
}
std::u16string InstallRecordPath(const std::u16string& launcherDir) {
  return DataFile(launcherDir, u"patcher_installed.txt");
}
std::u16string WindowRecordPath(const std::u16string& launcherDir) {
  return DataFile(launcherDir, u"patcher_window.txt");
}
std::u16string LauncherSettingsPath(const std::u16string& launcherDir) {
  return DataFile(launcherDir, u"launcher_settings.txt");
}
// Both backends of FolderLock lock this very file. Launchers that disagreed on the name would hold
// different locks and could update the same folder at once.
std::u16string LockFilePath(const std::u16string& launcherDir) { return DataFile(launcherDir, u"patcher.lock"); }
// A folder rather than a file; DataFile only joins names, so it serves for both.
std::u16string ChunkStoreFolder(const std::u16string& launcherDir) { return DataFile(launcherDir, u"chunks"); }

}  // namespace vyr::patcher
