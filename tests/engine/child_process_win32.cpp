/*
 * Implements ChildProcess with CreateProcessW. The process member holds the child's handle from a
 * successful Start until Wait sees the exit or Kill ends the child; both then close it and set it
 * to null, which marks that there is no child. Start first clears away an earlier child through
 * Kill, as the destructor does.
 */
#include <windows.h>

#include "child_process.h"

namespace vyr::test {

ChildProcess::~ChildProcess() { Kill(); }

namespace {

// A file the child inherits as its standard output or error; closed by its destructor.
struct InheritedFile {
  // CreateFileW reports failure with this value, not null, so it also stands for "nothing opened".
  HANDLE handle = INVALID_HANDLE_VALUE;
  explicit InheritedFile(const std::filesystem::path& path) {
    if (path.empty()) return;
    // TRUE makes the handle inheritable; without it the child could not use the file.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    handle = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~InheritedFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  InheritedFile(const InheritedFile&) = delete;
  InheritedFile& operator=(const InheritedFile&) = delete;
};

}  // namespace

bool ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& output, const std::filesystem::path& errors) {
  Kill();
  std::wstring line = L"\"" + program.wstring() + L"\"";
  // Widens each char as it stands, which is correct for ASCII only.
  for (const auto& a : args) line += L" \"" + std::wstring(a.begin(), a.end()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Both stay open until Start returns. The child has its own inherited handles by then, so
  // closing these does not cut off its output.
  InheritedFile out(output), err(errors);
  const bool redirect = !output.empty() || !errors.empty();
  if (redirect) {
    if ((!output.empty() && out.handle == INVALID_HANDLE_VALUE) ||
        (!errors.empty() && err.handle == INVALID_HANDLE_VALUE)) {
      return false;
    }
    // With this flag all three standard handles come from startup, so a stream without a file must
    // be given this program's own.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output.empty() ? GetStdHandle(STD_OUTPUT_HANDLE) : out.handle;
    startup.hStdError = errors.empty() ? GetStdHandle(STD_ERROR_HANDLE) : err.handle;
  }
  PROCESS_INFORMATION info{};
  // Handles are inherited only when redirecting; otherwise the child receives none of this
  // program's inheritable handles.
  if (!CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, redirect ? TRUE : FALSE, 0, nullptr,
                      nullptr, &startup, &info)) {
    return false;
  }
  CloseHandle(info.hThread);
  process = info.hProcess;
  return true;
}

bool ChildProcess::Interrupt() { return false; }
bool ChildProcess::SendSignal(int) { return false; }

int ChildProcess::Wait(int seconds) {
  if (!process) return -1;
  // On a timeout the handle is kept, so Wait can be called again.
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
  // TerminateProcess returns before the child is gone; waiting, for five seconds at most, gives
  // Windows time to release the files it held.
  WaitForSingleObject(static_cast<HANDLE>(process), 5000);
  CloseHandle(static_cast<HANDLE>(process));
  process = nullptr;
}

}  // namespace vyr::test
