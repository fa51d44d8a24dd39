/*
 * Forks and execs a program, then follows it by pid until waitpid collects its status. Running and
 * Wait can both reap it; Decode then sets ended_, after which no signal goes to a pid the system
 * may have reused. Start reports only open and fork failures, while a failed exec shows later as
 * exit status 127.
 */
#include "child_process.h"
#include "argv.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vyr::test {
namespace {

// Owns one file descriptor of the parent.
struct Descriptor {
  int fd;
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    Wait();
  }
}

bool ChildProcess::Start(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments,
                         const std::filesystem::path& output, std::string& message) {
  // Built before fork, so the child need not allocate memory, where a lock held by another thread
  // could block it for ever.
  ArgumentVector argv(program, arguments);

  // O_CLOEXEC drops this descriptor at exec; the dup2 copies on 1 and 2 stay open.
  Descriptor outputFile(open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  const int outputFd = outputFile.fd;
  if (outputFd < 0) {
    message = "cannot open " + output.string() + ": " + std::strerror(errno);
    return false;
  }
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // The child goes with the test: a test that dies leaves no program running.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before prctl took effect sends no death signal, but the parent pid has
    // changed.
    if (getppid() != parent) _exit(127);
    int input = open("/dev/null", O_RDONLY);
    if (input < 0 || dup2(input, 0) < 0 || dup2(outputFd, 1) < 0 || dup2(outputFd, 2) < 0) {
      _exit(127);
    }
    execv(argv.data()[0], argv.data());
    const char text[] = "exec failed\n";
    ssize_t ignored = write(2, text, sizeof(text) - 1);
    (void)ignored;
    _exit(127);
  }
  if (pid < 0) {
    message = std::string("fork failed: ") + std::strerror(errno);
    return false;
  }
  pid_ = pid;
  ended_ = false;
  exitStatus_ = -1;
  return true;
}

int ChildProcess::Decode(int status) {
  ended_ = true;
  // A child killed by SIGKILL (9) gives 137.
  if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) exitStatus_ = 128 + WTERMSIG(status);
  return exitStatus_;
}

bool ChildProcess::Running() {
  if (pid_ <= 0 || ended_) return false;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    Decode(status);
    return false;
  }
  return done == 0;
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0 && !ended_) kill(pid_, signal);
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  if (ended_) return exitStatus_;
  int status = 0;
  pid_t done;
  // A signal handled by the test can interrupt waitpid before the child ends.
  do {
    done = waitpid(pid_, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done != pid_) {
    ended_ = true;
    return -1;
  }
  return Decode(status);
}

}  // namespace vyr::test
