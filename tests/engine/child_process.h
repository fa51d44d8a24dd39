// Starts another program for a test (a launcher that runs, a process that holds a file, the
// command-line updater) and ends it again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "test_env.h"

namespace vyr::test {

// One child process at a time; the destructor kills a child that is still running.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Kills an earlier child of this object first. Arguments are ASCII. With output and
  // errors named, the child's standard output and error go to those files.
  bool Start(const std::filesystem::path& program, const std::vector<std::string>& args,
             const std::filesystem::path& output = {}, const std::filesystem::path& errors = {});
  // Sends the interrupt that Ctrl-C sends (POSIX only; false elsewhere).
  bool Interrupt();
  // Sends a POSIX signal by its number (false elsewhere).
  bool SendSignal(int number);
  // Waits up to seconds for the exit; the exit code, or -1 when it did not end.
  int Wait(int seconds);
  void Kill();

 private:
#ifdef _WIN32
  void* process = nullptr;  // HANDLE of the child; closed once it has been waited for
#else
  int pid = -1;
#endif
};

// A program of the build: relative to the build folder, without the ".exe" of Windows.
inline std::filesystem::path BuiltProgram(const std::filesystem::path& relative) {
  std::filesystem::path program = BinaryDir() / relative;
#ifdef _WIN32
  program += ".exe";
#endif
  return program.make_preferred();
}

// The test helper program built beside the test programs.
inline std::filesystem::path HelperProgram() { return BuiltProgram("tests/engine/engine_helper"); }

}  // namespace vyr::test
