/*
 * Runs one program to its end and returns its exit code, with the implementation chosen per
 * platform at compile time. Windows takes a single command line, so the arguments are quoted and
 * joined there; the POSIX side hands an argument vector to posix_spawn. Both set the child's
 * working folder and wait without a time limit.
 */
#include "run_program.h"
#include "argv.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vyr::test {

#ifdef _WIN32

namespace {

// Closes its handle on every way out of RunProgram; null is allowed and skipped.
struct HandleOwner {
  HANDLE handle = nullptr;
  explicit HandleOwner(HANDLE h) : handle(h) {}
  HandleOwner(const HandleOwner&) = delete;
  HandleOwner& operator=(const HandleOwner&) = delete;
  ~HandleOwner() {
    if (handle) CloseHandle(handle);
  }
};

// Quotes one argument the way CommandLineToArgvW and the C runtime read it back.
std::wstring Quoted(const std::wstring& text) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: there each is doubled and one more escapes the
    // quote, so \" becomes \\\". Before other characters they stay as they are.
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

}  // namespace

int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& folder) {
  std::wstring line = Quoted(program.wstring());
  for (const std::string& argument : arguments) {
    line += L' ';
    line += Quoted(std::filesystem::path(argument).wstring());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, hence the mutable line.data().
  if (!CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.wstring().c_str(), &startup, &info)) {
    return -1;
  }
  HandleOwner process(info.hProcess);
  HandleOwner thread(info.hThread);
  WaitForSingleObject(process.handle, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process.handle, &code)) return -1;
  return static_cast<int>(code);
}

#else

int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& folder) {
  ArgumentVector argv(program, arguments);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Changes the folder in the child only. It happens before the program is loaded, so a relative
  // program path would be looked up from folder.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit code and gives -1, the same as a failed start.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

#endif

}  // namespace vyr::test
