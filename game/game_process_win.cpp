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

}  // namespace vyr::patcher
