/*
 * Starts another launcher and then reports, one poll at a time, whether it came up. Start makes a
 * named event, adds its name to the command line and keeps both the event and the process handle;
 * Poll looks at those two and at a deadline without blocking. SignalStarted is the other end, run
 * in the new process, and sets the event by that name. Start has to succeed before Poll can tell
 * anything.
 */
#include "app/restart_watch.h"

#include <windows.h>

#include <cstdio>

#include "platform/ascii.h"

namespace vyr::patcher {
namespace {

constexpr std::u16string_view kEventPrefix = u"VyrPatcher-started-";

std::u16string ObjectName(const std::u16string& name) { return u"Local\\" + name; }

// An access violation, 0xC0000005, gives "0xc0000005"; code 5 gives "5". Either form has at most
// ten characters, so the buffer holds it.
std::u16string ExitText(DWORD code) {
  char text[16];
  // Exception codes (a crash) read best in hex, failure codes in decimal.
  std::snprintf(text, sizeof text, code >= 0xC0000000u ? "0x%08lx" : "%lu", static_cast<unsigned long>(code));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

bool IsDigits(std::u16string_view text) {
  // Twenty digits are the longest a 64-bit number can have.
  if (text.empty() || text.size() > 20) return false;
  for (char16_t c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

}  // namespace

bool IsStartedEventName(std::u16string_view name) {
  if (name.substr(0, kEventPrefix.size()) != kEventPrefix) return false;
  const std::u16string_view rest = name.substr(kEventPrefix.size());
  const std::size_t dash = rest.find(u'-');
  // For "1234-567890" the split is at the first dash; a further dash would land in the second part
  // and fail the digit check.
  return dash != std::u16string_view::npos && IsDigits(rest.substr(0, dash)) && IsDigits(rest.substr(dash + 1));
}

bool RestartWatch::Start(const std::u16string& program, std::u16string commandLine, const std::u16string& folder,
                         std::u16string& why) {
  Reset();
  // This process's number and the time make the name unique to this restart.
  const std::u16string name = std::u16string(kEventPrefix) + Decimal(GetCurrentProcessId()) + u"-" +
                              Decimal(GetTickCount64());
  // Manual reset: once set, the event stays set, however often it is polled.
  event_.Reset(CreateEventW(nullptr, TRUE, FALSE, reinterpret_cast<const wchar_t*>(ObjectName(name).c_str())));
  // Without the event the new launcher cannot say it runs: it is then judged by its exit alone.
  if (event_) commandLine += u" " + std::u16string(kStartedEventArgument) + name;
  STARTUPINFOW startupInfo{};
  startupInfo.cb = sizeof startupInfo;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, hence the parameter by value and the non-const
  // data().
  if (!CreateProcessW(reinterpret_cast<const wchar_t*>(program.c_str()), reinterpret_cast<wchar_t*>(commandLine.data()),
                      nullptr, nullptr, FALSE, 0, nullptr, reinterpret_cast<const wchar_t*>(folder.c_str()),
                      &startupInfo, &process)) {
    why = u"could not be started (CreateProcessW failed, " + ExitText(GetLastError()) + u")";
    event_.Reset();
    return false;
  }
  // The new launcher may take the foreground from this one.
  AllowSetForegroundWindow(process.dwProcessId);
  CloseHandle(process.hThread);
  process_.Reset(process.hProcess);
  giveUpAt_ = std::chrono::steady_clock::now() + kStartedWait;
  return true;
}

RestartWatch::Outcome RestartWatch::Poll(std::u16string& why) {
  if (!process_) return Outcome::Failed;
  // The event is looked at before the exit, so a launcher that drew its frame and has already
  // closed still counts as started.
  if (event_ && WaitForSingleObject(event_.Get(), 0) == WAIT_OBJECT_0) return Outcome::Started;
  if (WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process_.Get(), &code);
    why = u"exited with code " + ExitText(code) + u" before its window drew its first frame";
    return Outcome::Failed;
  }
  // Reached only while the program still runs, so passing the deadline never means a failure.
  return std::chrono::steady_clock::now() >= giveUpAt_ ? Outcome::Slow : Outcome::Waiting;
}

void RestartWatch::Reset() {
  event_.Reset();
  process_.Reset();
}

void SignalStarted(const std::u16string& eventName) {
  if (!IsStartedEventName(eventName)) return;
  // The open fails when no process holds the event any more; then there is nobody to tell.
  UniqueHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, reinterpret_cast<const wchar_t*>(ObjectName(eventName).c_str())));
  if (event) SetEvent(event.Get());
}

}  // namespace vyr::patcher
