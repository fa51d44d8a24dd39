// A stand-in game client for the launch tests: writes what it was started with into
// "started.txt" in its current folder. Line 1: the command line (Windows: as the process
// got it; POSIX: the arguments after the program, joined by spaces); line 2: the folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
  std::string commandLine;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  const wchar_t* wide = GetCommandLineW();
  int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length > 1) {
    commandLine.resize(static_cast<std::size_t>(length - 1));
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, commandLine.data(), length, nullptr, nullptr);
  }
#else
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
#endif
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  std::ofstream out("started.txt", std::ios::binary | std::ios::trunc);
  out << commandLine << '\n' << folder.string() << '\n';
  return out ? 0 : 1;
}
