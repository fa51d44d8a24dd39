// Starting the game client: a one-time ticket on its command line and in the data
// folder, and the launcher's language in the game's settings file when it names none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vyr::patcher {

// launcherDir + the manifest's game name, or "VyrClient.exe" when that is empty.
std::u16string GameClientPath(const std::u16string& launcherDir, std::u16string_view gameName);

// 16 random bytes as 32 lower-case hex digits; empty when no random bytes were to be had.
std::string MakeTicket();

// The client's command line: its quoted path, " --patched=" and the ticket.
std::u16string GameCommandLine(const std::u16string& clientPath, std::string_view ticket);

// Writes the current language into the game's settings file if the file names none.
// A file that names a language is left untouched. False when a write was needed and failed.
bool EnsureSettingsLanguage(const std::u16string& launcherDir, int currentLanguage);

// Why a start failed, in the terms a player can act on.
enum class GameStartProblem {
  None,
  Missing,      // no program at the path
  Denied,       // the system refused access to it
  Blocked,      // a policy or a security program stopped it
  Damaged,      // not a program this system can load
  WrongSystem,  // a program for another processor or system
  InUse,        // another program holds it
  NoMemory,
  Other,        // the system's own code says more
};

// The problem a system error code of a start stands for; per platform (Win32 codes,
// errno values).
GameStartProblem StartProblemOf(std::uint32_t errorCode);

// What a failed start tells the player: that it failed, why in plain words (the system's
// code where there are none), and that Repair restores the game's files.
std::u16string GameStartFailureText(GameStartProblem problem, std::uint32_t errorCode);

struct GameLaunchResult {
  bool started = false;
  std::u16string clientPath;
  std::uint32_t errorCode = 0;  // the system's code when not started
  GameStartProblem problem = GameStartProblem::None;
};

// The whole start: settings language, ticket, ticket file, the client process (not
// waited for), and the log line "game started" or "cannot start PATH (CODE)". After a
// failed start the ticket file is removed, so no ticket lies around that no client got.
GameLaunchResult LaunchGameClient(const std::u16string& launcherDir, std::u16string_view gameName,
                                  int currentLanguage);

// The platform's process start: the client at clientPath with its command line (Windows)
// or its one argument "--patched=TICKET" (POSIX), in workDir, not waited for. Windows also
// lets the new process take the foreground.
bool StartClientProcess(const std::u16string& clientPath, std::string_view ticket,
                        const std::u16string& workDir, std::uint32_t& errorCode);

}  // namespace vyr::patcher
