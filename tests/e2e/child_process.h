// A child program that a test can let run, kill at a moment of its choice, and wait for
// (Linux only: the crash tests kill with SIGKILL).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vyr::test {

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still running when its owner goes is killed, so no test leaves one behind.
  ~ChildProcess();

  // Starts program with arguments; its standard output and error are appended to output.
  // The child is killed when the test process ends, however it ends.
  bool Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
             const std::filesystem::path& output, std::string& message);

  // True while the child has not ended. Reaps it once it has.
  bool Running();

  // Sends a signal to a running child.
  void Signal(int signal);

  // Waits for the end and returns the exit status, 128 + the signal number for a child
  // ended by a signal, or -1 when no child was started.
  int Wait();

  pid_t Pid() const { return pid_; }

 private:
  int Decode(int status);

  pid_t pid_ = -1;
  bool ended_ = false;
  int exitStatus_ = -1;
};

}  // namespace vyr::test
