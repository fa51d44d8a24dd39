/*
 * Backs the update tool's console on POSIX: UTF-8 output, interrupt and pause signals, pause keys,
 * absolute folder names and the entry point. Signal handlers only set flags, which Interrupted and
 * TakePauseAsk hand over when UpdateMain polls them. WatchPauseControls changes the terminal's
 * mode, so RestoreConsole has to run before a normal exit.
 */
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "tools/vyr-update/console.h"
#include "platform/utf.h"

namespace vyr::update_tool {

namespace {

volatile std::sig_atomic_t interrupted = 0;
// The last signal wins: SIGUSR1 then SIGUSR2 between two polls leaves Resume. The code relies on 0
// being PauseAsk::None.
volatile std::sig_atomic_t signalAsk = 0;  // a PauseAsk value

void OnInterrupt(int) { interrupted = 1; }
void OnPauseSignal(int number) {
  signalAsk = static_cast<std::sig_atomic_t>(number == SIGUSR1 ? PauseAsk::Pause : PauseAsk::Resume);
}

bool keysWatched = false;
// Holds the user's own settings only while keysWatched is true.
termios savedTerminal{};

void WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so the loop goes on from done.
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void WriteOut(const std::u16string& text) { WriteAll(1, patcher::ToUtf8(text)); }
void WriteError(const std::u16string& text) { WriteAll(2, patcher::ToUtf8(text)); }
bool OutputIsTerminal() { return isatty(1) == 1; }

int TerminalWidth() {
  winsize size{};
  if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() { return interrupted != 0; }

void WatchPauseControls() {
  struct sigaction action {};
  action.sa_handler = OnPauseSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
  sigaction(SIGUSR2, &action, nullptr);
  if (isatty(0) != 1 || tcgetattr(0, &savedTerminal) != 0) return;
  // Keys one at a time and unechoed; Ctrl-C still interrupts.
  termios keys = savedTerminal;
  keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  // With VMIN and VTIME both 0, read returns at once even when no key is waiting.
  keys.c_cc[VMIN] = 0;
  keys.c_cc[VTIME] = 0;
  keysWatched = tcsetattr(0, TCSANOW, &keys) == 0;
}

void RestoreConsole() {
  if (keysWatched) tcsetattr(0, TCSANOW, &savedTerminal);
  keysWatched = false;
}

PauseAsk TakePauseAsk() {
  PauseAsk ask = static_cast<PauseAsk>(signalAsk);
  signalAsk = 0;
  if (!keysWatched) return ask;
  pollfd input{0, POLLIN, 0};
  // A zero timeout keeps the caller's loop from blocking; every waiting key is drained.
  while (poll(&input, 1, 0) == 1 && (input.revents & POLLIN) != 0) {
    char key = 0;
    // At end of input poll keeps reporting readable while read gives 0; without this break the
    // loop would never end.
    if (read(0, &key, 1) != 1) break;
    // Two presses in one poll cancel out: Toggle, then None.
    if (key == 'p' || key == 'P' || key == ' ') ask = ask == PauseAsk::Toggle ? PauseAsk::None : PauseAsk::Toggle;
  }
  return ask;
}

std::u16string AbsoluteFolder(const std::u16string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(patcher::ToUtf8(path), error);
  // "/opt/a/../vyr/" becomes "/opt/vyr"; the size test below keeps a bare "/".
  if (error) return path;
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return patcher::ToUtf16(text);
}

void KillSelf() {
  raise(SIGKILL);
  // 137 is 128 + 9, the status shells report for SIGKILL.
  _exit(137);
}

}  // namespace vyr::update_tool

int main(int argc, char** argv) {
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) {
    std::u16string arg = vyr::patcher::ToUtf16(argv[i]);
    // Bytes that are not UTF-8 would come back as U+FFFD: the name of some other folder.
    if (vyr::patcher::ToUtf8(arg) != argv[i]) {
      vyr::update_tool::WriteError(u"error: \"" + arg +
                                   u"\" is not valid UTF-8; give the folder a UTF-8 name\n");
      // The same status UpdateMain returns for a wrong command line.
      return 2;
    }
    args.push_back(std::move(arg));
  }
  return vyr::update_tool::UpdateMain(args);
}
