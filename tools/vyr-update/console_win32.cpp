/*
 * Backs the same console functions with the Win32 API: text goes out as UTF-16 to a console and as
 * UTF-8 to a file or pipe. The control handler sets a flag that UpdateMain polls through
 * Interrupted, and pause keys are picked out of the console's input records.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "tools/vyr-update/console.h"
#include "platform/utf.h"

namespace vyr::update_tool {

namespace {

// Windows runs the control handler on a thread of its own, so both sides use interlocked calls.
volatile LONG interrupted = 0;

BOOL WINAPI OnControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    InterlockedExchange(&interrupted, 1);
    return TRUE;
  }
  return FALSE;
}

void WriteTo(DWORD which, const std::u16string& text) {
  HANDLE out = GetStdHandle(which);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  DWORD written = 0;
  // GetConsoleMode succeeds only for a console, which makes it the test for redirected output.
  if (GetConsoleMode(out, &mode)) {
    WriteConsoleW(out, reinterpret_cast<const wchar_t*>(text.data()), static_cast<DWORD>(text.size()), &written,
                  nullptr);
    return;
  }
  std::string bytes = patcher::ToUtf8(text);
  WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

void WriteOut(const std::u16string& text) { WriteTo(STD_OUTPUT_HANDLE, text); }
void WriteError(const std::u16string& text) { WriteTo(STD_ERROR_HANDLE, text); }

bool OutputIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

int TerminalWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    // Both edges are inclusive, hence the 1: columns 0 to 119 are 120 wide.
    return info.srWindow.Right - info.srWindow.Left + 1;
  }
  return 80;
}

void CatchInterrupt() { SetConsoleCtrlHandler(OnControl, TRUE); }
bool Interrupted() { return InterlockedCompareExchange(&interrupted, 0, 0) != 0; }

namespace {
bool keysWatched = false;
}

void WatchPauseControls() {
  DWORD mode = 0;
  // Fails when input is redirected, so TakePauseAsk then leaves that input unread. The mode is
  // only queried, which leaves RestoreConsole nothing to undo.
  keysWatched = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

void RestoreConsole() {}

PauseAsk TakePauseAsk() {
  if (!keysWatched) return PauseAsk::None;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  PauseAsk ask = PauseAsk::None;
  DWORD waiting = 0;
  // ReadConsoleInputW blocks on an empty queue, so the count is checked before each read.
  while (GetNumberOfConsoleInputEvents(input, &waiting) && waiting > 0) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(input, &record, 1, &got) || got == 0) break;
    // A press and its release are separate records; counting both would toggle twice and cancel
    // the request.
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const wchar_t key = record.Event.KeyEvent.uChar.UnicodeChar;
    if (key == L'p' || key == L'P' || key == L' ') ask = ask == PauseAsk::Toggle ? PauseAsk::None : PauseAsk::Toggle;
  }
  return ask;
}

std::u16string AbsoluteFolder(const std::u16string& path) {
  std::wstring buffer(32768, L'\0');
  DWORD n = GetFullPathNameW(reinterpret_cast<const wchar_t*>(path.c_str()), static_cast<DWORD>(buffer.size()),
                             buffer.data(), nullptr);
  // When the buffer is too small the result is the size needed, not a length, so the path is
  // returned as given. The loop below stops at 3 characters to keep a root such as "C:\".
  if (n == 0 || n >= buffer.size()) return path;
  std::u16string full(reinterpret_cast<const char16_t*>(buffer.data()), n);
  while (full.size() > 3 && (full.back() == u'\\' || full.back() == u'/')) full.pop_back();
  return full;
}

void KillSelf() {
  TerminateProcess(GetCurrentProcess(), 137);
  ExitProcess(137);
}

}  // namespace vyr::update_tool

int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> args;
  // wchar_t is 16 bits wide on Windows, so the arguments are taken over unit by unit without
  // conversion.
  for (int i = 1; i < argc; ++i) args.push_back(reinterpret_cast<const char16_t*>(argv[i]));
  return vyr::update_tool::UpdateMain(args);
}
