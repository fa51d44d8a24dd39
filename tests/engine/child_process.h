// Starts another program for a test (a launcher that runs, a process that holds a file)
// and ends it again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vyr::test {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Start(const std::filesystem::path& program, const std::vector<std::string>& args);
  // Sends the interrupt that Ctrl-C sends (POSIX only; false elsewhere).
  bool Interrupt();
  // Waits up to seconds for the exit; the exit code, or -1 when it did not end.
  int Wait(int seconds);
  void Kill();

 private:
#ifdef _WIN32
  void* process = nullptr;
#else
  int pid = -1;
#endif
};

// The test helper program built beside the test programs.
std::filesystem::path HelperProgram();

}  // namespace vyr::test
