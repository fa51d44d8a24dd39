#include <windows.h>

#include "child_process.h"

namespace vyr::test {

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& args) {
  Kill();
  std::wstring line = L"\"" + program.wstring() + L"\"";
  for (const auto& a : args) line += L" \"" + std::wstring(a.begin(), a.end()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    return false;
  }
  CloseHandle(info.hThread);
  process = info.hProcess;
  return true;
}

bool ChildProcess::Interrupt() { return false; }

int ChildProcess::Wait(int seconds) {
  if (!process) return -1;
  if (WaitForSingleObject(static_cast<HANDLE>(process), static_cast<DWORD>(seconds) * 1000) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(static_cast<HANDLE>(process), &code);
  CloseHandle(static_cast<HANDLE>(process));
  process = nullptr;
  return static_cast<int>(code);
}

void ChildProcess::Kill() {
  if (!process) return;
  TerminateProcess(static_cast<HANDLE>(process), 1);
  WaitForSingleObject(static_cast<HANDLE>(process), 5000);
  CloseHandle(static_cast<HANDLE>(process));
  process = nullptr;
}

}  // namespace vyr::test
