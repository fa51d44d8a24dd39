// The console the command-line updater talks to: output, whether it is a terminal, and
// Ctrl-C. One backend per platform.
#pragma once

#include <string>
#include <vector>

namespace vyr::update_tool {

// Runs the updater with the program's arguments (without the program name).
int UpdateMain(const std::vector<std::u16string>& args);

// Writes text to standard output (UTF-8, or the console's own form on a Windows console).
void WriteOut(const std::u16string& text);
// Writes text to standard error.
void WriteError(const std::u16string& text);
// True when standard output is an interactive terminal.
bool OutputIsTerminal();
// Width of the terminal in characters; 80 when unknown.
int TerminalWidth();
// From now on Ctrl-C only sets the flag that Interrupted() reports.
void CatchInterrupt();
bool Interrupted();
// From now on the pause controls are noted: the key p or the space bar when standard
// input is a terminal (which then no longer echoes), and on POSIX the signals SIGUSR1
// (pause) and SIGUSR2 (resume). RestoreConsole gives the terminal its old mode back.
void WatchPauseControls();
void RestoreConsole();
enum class PauseAsk { None, Toggle, Pause, Resume };
// What was asked since the last call (the latest ask wins).
PauseAsk TakePauseAsk();
// Ends the process at once, as SIGKILL or TerminateProcess would from outside.
[[noreturn]] void KillSelf();
// The absolute form of a folder path given on the command line.
std::u16string AbsoluteFolder(const std::u16string& path);

}  // namespace vyr::update_tool
