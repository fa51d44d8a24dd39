// POSIX: the game client through posix_spawn in its folder, not waited for (the child is
// reaped by whoever outlives it; the launcher closes right after a start).
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "game/game_launch.h"
#include "platform/utf.h"

extern char** environ;

namespace vyr::patcher {

bool StartClientProcess(const std::u16string& clientPath, std::string_view ticket,
                        const std::u16string& workDir, std::uint32_t& errorCode) {
  const std::string program = ToUtf8(clientPath);
  const std::string folder = ToUtf8(workDir);
  std::string argument = "--patched=";
  argument.append(ticket);
  char* argv[] = {const_cast<char*>(program.c_str()), argument.data(), nullptr};

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    errorCode = static_cast<std::uint32_t>(errno);
    return false;
  }
  int result = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  if (result == 0) result = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  errorCode = static_cast<std::uint32_t>(result);
  return result == 0;
}

GameStartProblem StartProblemOf(std::uint32_t errorCode) {
  switch (errorCode) {
    case 0: return GameStartProblem::None;
    case ENOENT:
    case ENOTDIR:
      return GameStartProblem::Missing;
    case EACCES:
    case EPERM:
    case EISDIR:
      return GameStartProblem::Denied;
    case ENOEXEC:
    case ELIBBAD:
      return GameStartProblem::Damaged;
    case ETXTBSY:
      return GameStartProblem::InUse;
    case ENOMEM:
      return GameStartProblem::NoMemory;
    default:
      return GameStartProblem::Other;
  }
}

}  // namespace vyr::patcher
