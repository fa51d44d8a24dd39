// Starting the game client with its ticket; the process call itself is per platform.
#include "game/game_launch.h"

#include <cstdint>

#include "game/settings.h"
#include "i18n/catalogue.h"
#include "i18n/format.h"
#include "patch/crypto.h"
#include "patch/hex.h"
#include "platform/file_ops.h"
#include "platform/install_layout.h"
#include "platform/patch_log.h"
#include "platform/paths.h"
#include "platform/ascii.h"

namespace vyr::patcher {

namespace {
// What a missing program reports on both platforms (ERROR_FILE_NOT_FOUND, ENOENT).
constexpr std::uint32_t kNotFound = 2;
}  // namespace

std::u16string GameClientPath(const std::u16string& launcherDir, std::u16string_view gameName) {
  return JoinPath(launcherDir, gameName.empty() ? std::u16string_view(u"VyrClient.exe") : gameName);
}

std::string MakeTicket() {
  std::uint8_t bytes[16];
  if (!patch::RandomBytes(bytes, sizeof bytes)) return {};
  return patch::ToHex(bytes, sizeof bytes);
}

std::u16string GameCommandLine(const std::u16string& clientPath, std::string_view ticket) {
  std::u16string line = u"\"" + clientPath + u"\" --patched=";
  line.append(ticket.begin(), ticket.end());  // plain ASCII hex
  return line;
}

bool EnsureSettingsLanguage(const std::u16string& launcherDir, int currentLanguage) {
  GameSettings settings = LoadGameSettings(launcherDir);
  if (settings.language >= 0) return true;
  settings.language = currentLanguage;
  return SaveGameSettings(launcherDir, settings);
}

std::u16string GameStartFailureText(GameStartProblem problem, std::uint32_t errorCode) {
  Text reason = Text::GameStartOther;
  switch (problem) {
    case GameStartProblem::Missing: reason = Text::GameStartMissing; break;
    case GameStartProblem::Denied: reason = Text::GameStartDenied; break;
    case GameStartProblem::Blocked: reason = Text::GameStartBlocked; break;
    case GameStartProblem::Damaged: reason = Text::GameStartDamaged; break;
    case GameStartProblem::WrongSystem: reason = Text::GameStartWrongSystem; break;
    case GameStartProblem::InUse: reason = Text::GameStartInUse; break;
    case GameStartProblem::NoMemory: reason = Text::GameStartNoMemory; break;
    case GameStartProblem::None:
    case GameStartProblem::Other: break;
  }
  return std::u16string(GetText(Text::ErrorGameStart)) + u" " +
         FormatText(reason, Decimal(errorCode)) + u" " + GetText(Text::GameStartRepairHint);
}

GameLaunchResult LaunchGameClient(const std::u16string& launcherDir, std::u16string_view gameName,
                                  int currentLanguage) {
  GameLaunchResult result;
  result.clientPath = GameClientPath(launcherDir, gameName);
  // A settings file that cannot be written does not keep the game from starting.
  EnsureSettingsLanguage(launcherDir, currentLanguage);

  const std::string ticket = MakeTicket();
  const std::u16string ticketPath = TicketFilePath(launcherDir);
  FileError fileError;
  MakeFolders(DataFolder(launcherDir), fileError);
  // Not checked: the client still gets the ticket on its command line.
  WriteWholeFile(ticketPath, ticket, false, fileError);

  const PatchLog log(launcherDir);
  std::uint32_t code = 0;
  if (!ticket.empty()) {
    FileStatus status;
    FileError statusError;
    if (!ReadStatus(result.clientPath, status, statusError)) {
      code = statusError.code;
    } else if (status.kind == EntryKind::Missing) {
      code = kNotFound;
    } else if (StartClientProcess(result.clientPath, ticket, launcherDir, code)) {
      log.Write(u"game started");
      result.started = true;
      return result;
    }
  }
  result.errorCode = code;
  result.problem = StartProblemOf(code);
  log.Write(u"cannot start " + result.clientPath + u" (" +
                  Decimal(code) + u")");
  RemoveFile(ticketPath, fileError);
  return result;
}

}  // namespace vyr::patcher
