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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string ticket, message;
  if (!vyr::demo::TicketFromArguments(arguments, ticket, message)) {
    std::fprintf(stderr, "VyrClient: %s\n", message.c_str());
    return 1;
  }

  const fs::path folder = ProgramFolder(argc > 0 ? argv[0] : "");
  const fs::path ticketFile = folder / fs::path(std::string(vyr::demo::kTicketFile));
  std::string content;
  bool found = ReadWhole(ticketFile, content);
  if (!vyr::demo::CheckTicket(ticket, found, content, message)) {
    std::fprintf(stderr, "VyrClient: %s\n", message.c_str());
    return 1;
  }

  // One ticket, one start: a second start with the same ticket must go through the
  // launcher again.
  std::error_code ignored;
  fs::remove(ticketFile, ignored);

  std::string patch = InstalledPatch(folder);
  std::printf("VyrClient: ticket accepted, patch %s installed; the game would start now.\n",
              patch.empty() ? "(unknown)" : patch.c_str());
  return 0;
}
