#include "app/instance.h"

#include <cstdint>
#include <string>

#include "app/window_names.h"
#include "platform/ascii.h"
#include "platform/file_ops.h"
#include "platform/install_layout.h"

namespace vyr::patcher {

namespace {

// "HWND PID" of the window that holds the folder, in its data folder: every spelling of
// the folder (letter case, another drive letter, a "\\?\" prefix) reads the same file.
bool ReadWindowRecord(const std::u16string& launcherDir, std::uint64_t& handle, std::uint64_t& process) {
  std::string text;
  FileError error;
  if (!ReadRegularFile(WindowRecordPath(launcherDir), 64, text, error)) return false;
  const std::size_t space = text.find(' ');
  if (space == std::string::npos) return false;
  const std::string_view view(text);
  return ParseDecimal(view.substr(0, space), handle) && ParseDecimal(view.substr(space + 1), process);
}

}  // namespace

void MarkWindowOfFolder(HWND window, const std::u16string& launcherDir) {
  const std::string record = std::to_string(reinterpret_cast<std::uintptr_t>(window)) + " " +
                             std::to_string(GetCurrentProcessId());
  FileError error;
  WriteWholeFile(WindowRecordPath(launcherDir), record, false, error);  // without it: no hand-over
}

bool BringRunningLauncherToFront(const std::u16string& launcherDir) {
  std::uint64_t handle = 0, process = 0;
  if (!ReadWindowRecord(launcherDir, handle, process)) return false;
  HWND other = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
  // Only the launcher window of the process that wrote the record: a stale record must not
  // raise whatever window now has that handle (another folder's launcher, say).
  wchar_t className[64] = {};
  DWORD owner = 0;
  if (!IsWindow(other) || GetClassNameW(other, className, 64) == 0 || std::wstring(className) != kWindowClassName ||
      GetWindowThreadProcessId(other, &owner) == 0 || owner != process) {
    return false;
  }
  if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
  SetForegroundWindow(other);
  return true;
}

}  // namespace vyr::patcher
