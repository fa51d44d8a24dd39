/*
 * Implements ChildProcess with fork, execv and waitpid. A positive pid means a child not yet
 * collected; Wait and Kill set it back to -1 once they have collected it, so no later signal can
 * reach a reused process number. Start and the destructor both go through Kill.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "child_process.h"

namespace vyr::test {

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& output, const std::filesystem::path& errors) {
  Kill();
  // argv points into these strings, so all must stay unchanged until execv. Everything that
  // allocates is done before fork, leaving the child little but system calls.
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string outputPath = output.string(), errorsPath = errors.string();
  pid = fork();
  if (pid == 0) {
    auto redirect = [](const std::string& path, int target) {
      if (path.empty()) return true;
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      // The copy made by dup2 stays open across execv, while O_CLOEXEC closes the original.
      return fd >= 0 && dup2(fd, target) >= 0;
    };
    if (!redirect(outputPath, STDOUT_FILENO) || !redirect(errorsPath, STDERR_FILENO)) _exit(127);
    execv(all[0].c_str(), argv.data());
    _exit(127);
  }
  // True means only that fork worked; a program that cannot be run shows up as exit code 127 in
  // Wait.
  return pid > 0;
}

bool ChildProcess::Interrupt() { return SendSignal(SIGINT); }
bool ChildProcess::SendSignal(int number) { return pid > 0 && kill(pid, number) == 0; }

int ChildProcess::Wait(int seconds) {
  if (pid <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      pid = -1;
      // A signal death is reported as 128 plus its number: SIGKILL, 9, gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // On a timeout pid is kept, so the caller can wait again or kill.
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ChildProcess::Kill() {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  pid = -1;
}

}  // namespace vyr::test
