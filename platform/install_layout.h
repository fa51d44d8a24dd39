// Where the launcher keeps its own files in the install folder: everything of its own
// lives in "data" beside the game's files, so that a patch never lists it and the game
// never finds it. The engine, the game start and the tools all take the names from here.
#pragma once

#include <string>
#include <string_view>

namespace vyr::patcher {

// The launcher's folder inside the install folder, as a manifest path's first element
// would name it (patch paths may not enter it).
inline constexpr std::string_view kDataFolderName = "data";

// The game's settings file's name, for texts that name the file.
inline constexpr char16_t kGameSettingsFileName[] = u"client_settings.cfg";

// launcherDir + "data".
std::u16string DataFolder(const std::u16string& launcherDir);
// data/patcher_log.txt: the record of every run.
std::u16string LogFilePath(const std::u16string& launcherDir);
// data/patcher_state.txt: the installed patch number (the rollback floor).
std::u16string StateFilePath(const std::u16string& launcherDir);
// data/patcher_floor.txt: a second copy of the installed patch number, so that a state
// file damaged or saved in another form by an editor cannot take the floor away.
std::u16string FloorCopyPath(const std::u16string& launcherDir);
// data/patcher_trust.txt: what this install learned to trust: the highest signing-key
// serial accepted, the latest signed publishing time seen, the manifest's mirrors.
std::u16string TrustFilePath(const std::u16string& launcherDir);
// data/patcher_bad_launcher.txt: a published launcher that failed to start here.
std::u16string BadLauncherPath(const std::u16string& launcherDir);
// data/patcher_cache.txt: the check cache of verified files.
std::u16string CheckCachePath(const std::u16string& launcherDir);
// data/patcher_ticket.txt: the one-time ticket of the last game start.
std::u16string TicketFilePath(const std::u16string& launcherDir);
// data/client_settings.cfg: the game's own settings file.
std::u16string GameSettingsPath(const std::u16string& launcherDir);
// data/patcher_installed.txt: what the last finished run left installed.
std::u16string InstallRecordPath(const std::u16string& launcherDir);
// data/patcher_window.txt: the window of the launcher that holds the folder.
std::u16string WindowRecordPath(const std::u16string& launcherDir);
// data/launcher_settings.txt: the launcher's own settings (the download speed limit).
std::u16string LauncherSettingsPath(const std::u16string& launcherDir);
// data/patcher.lock: held while a launcher or vyr-update works on the folder.
std::u16string LockFilePath(const std::u16string& launcherDir);
// data/chunks: the chunk indexes of installed files, each named by the 64 hex digits of
// its file's SHA-256, so that a later update knows their chunks without reading them.
std::u16string ChunkStoreFolder(const std::u16string& launcherDir);

}  // namespace vyr::patcher
