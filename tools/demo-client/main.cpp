// VyrClient of the demo: a stand-in for the game. It starts only when the launcher
// that started it left the same ticket in the install folder, then uses the ticket up.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "ticket_check.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

// The folder of this program, which is the install folder: the launcher starts the
// client there, but a check that relies on the current directory is easy to fool.
fs::path ProgramFolder(const char* argv0) {
#ifdef _WIN32
  (void)argv0;
  std::wstring buffer(260, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return fs::current_path();
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return fs::path(buffer).parent_path();
#else
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) self = fs::absolute(argv0, error);
  return self.parent_path();
#endif
}

bool ReadWhole(const fs::path& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The patch number from data/patcher_state.txt, for the greeting; empty when unknown.
std::string InstalledPatch(const fs::path& folder) {
  std::string state;
  if (!ReadWhole(folder / "data" / "patcher_state.txt", state)) return {};
  std::size_t at = state.find("version=");
  if (at == std::string::npos) return {};
  std::size_t end = state.find_first_not_of("0123456789", at + 8);
  return state.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
}

// How this program was started, for the demo's output.
std::string CommandLine(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  const wchar_t* line = GetCommandLineW();
  int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), size, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(size - 1));
  return text;
#else
  std::string text;
  for (int i = 0; i < argc; ++i) text += (i ? " " : "") + std::string(argv[i]);
  return text;
#endif
}

// Every line goes to standard output and to data/demo_client_log.txt: started by the
// launcher, the client has no terminal to write to.
void Say(const fs::path& folder, const std::string& line, std::FILE* stream = stdout) {
  std::fprintf(stream, "VyrClient: %s\n", line.c_str());
  std::fflush(stream);
  std::ofstream out(folder / "data" / "demo_client_log.txt", std::ios::binary | std::ios::app);
  out << "VyrClient: " << line << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = ProgramFolder(argc > 0 ? argv[0] : "");
  Say(folder, "started as " + CommandLine(argc, argv));
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string ticket, message;
  if (!vyr::demo::TicketFromArguments(arguments, ticket, message)) {
    Say(folder, message, stderr);
    return 1;
  }

  const fs::path ticketFile = folder / fs::path(std::string(vyr::demo::kTicketFile));
  std::string content;
  bool found = ReadWhole(ticketFile, content);
  if (!vyr::demo::CheckTicket(ticket, found, content, message)) {
    Say(folder, message, stderr);
    return 1;
  }

  // One ticket, one start: a second start with the same ticket must go through the
  // launcher again.
  std::error_code ignored;
  fs::remove(ticketFile, ignored);

  std::string patch = InstalledPatch(folder);
  Say(folder, "ticket accepted (the same as in " + std::string(vyr::demo::kTicketFile) + "), patch " +
                  (patch.empty() ? std::string("(unknown)") : patch) +
                  " installed; the game would start now.");
  return 0;
}
