// Windows: the game client through CreateProcessW, not waited for.
#include <windows.h>

#include "game/game_launch.h"

namespace vyr::patcher {

bool StartClientProcess(const std::u16string& clientPath, std::string_view ticket,
                        const std::u16string& workDir, std::uint32_t& errorCode) {
  // CreateProcessW may write into the command line, so it gets a copy of its own.
  std::u16string commandLine = GameCommandLine(clientPath, ticket);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(reinterpret_cast<const wchar_t*>(clientPath.c_str()),
                      reinterpret_cast<wchar_t*>(commandLine.data()), nullptr, nullptr, FALSE, 0,
                      nullptr, reinterpret_cast<const wchar_t*>(workDir.c_str()), &startup,
                      &process)) {
    errorCode = GetLastError();
    return false;
  }
  AllowSetForegroundWindow(process.dwProcessId);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  errorCode = 0;
  return true;
}

GameStartProblem StartProblemOf(std::uint32_t errorCode) {
  switch (errorCode) {
    case 0: return GameStartProblem::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
      return GameStartProblem::Missing;
    case ERROR_ACCESS_DENIED:
      return GameStartProblem::Denied;
    case 225:  // ERROR_VIRUS_INFECTED
    case 226:  // ERROR_VIRUS_DELETED
    case ERROR_ACCESS_DISABLED_BY_POLICY:
    case 786:   // ERROR_ACCESS_DISABLED_NO_SAFER_UI_BY_POLICY
    case 4551:  // ERROR_SYSTEM_INTEGRITY_POLICY_VIOLATION (application control)
      return GameStartProblem::Blocked;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_BAD_FORMAT:
    case ERROR_INVALID_EXE_SIGNATURE:
    case ERROR_FILE_CORRUPT:
    case ERROR_CRC:
      return GameStartProblem::Damaged;
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
    case ERROR_OLD_WIN_VERSION:
    case ERROR_APP_WRONG_OS:
      return GameStartProblem::WrongSystem;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return GameStartProblem::InUse;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return GameStartProblem::NoMemory;
    default:
      return GameStartProblem::Other;
  }
}

}  // namespace vyr::patcher
