#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/file_ops.h"
#include "platform/folder_lock.h"
#include "platform/handles_win32.h"
#include "platform/install_layout.h"
#include "platform/paths.h"

namespace vyr::patcher {
namespace {

constexpr int kTries = 3;
constexpr int kPollMs = 50;

// The handle shows a plain file of its own: no link, no folder, no second name elsewhere
// (a hard link would hold a file outside the install locked).
bool IsOwnPlainFile(HANDLE file) {
  FILE_ATTRIBUTE_TAG_INFO tag;
  FILE_STANDARD_INFO standard;
  return GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) &&
         GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) &&
         !(tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
         standard.NumberOfLinks == 1;
}

}  // namespace

FolderLock::Result FolderLock::Take(const std::u16string& launcherDir, int waitMs, std::string& error) {
  const std::u16string path = LockFilePath(launcherDir);
  FileError ignored;
  MakeFolders(ParentPath(path), ignored);
  const std::u16string longPath = Win32LongPath(path);
  const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (int tries = 0; tries < kTries;) {
    // Whatever else stands at the name (a link, a hard link) goes first: the link itself,
    // never what it points to.
    ClearOddEntry(path, ignored);
    // Opened for reading and shared with nobody: the system refuses every other opening
    // of this file, by whatever path, until the handle is closed (or the process ends).
    Win32File file(CreateFileW(reinterpret_cast<const wchar_t*>(longPath.c_str()), GENERIC_READ, 0, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
      const DWORD code = GetLastError();
      if (code != ERROR_SHARING_VIOLATION) {
        error = "CreateFileW failed (" + std::to_string(code) + ")";
        return Result::Failed;
      }
      if (std::chrono::steady_clock::now() >= giveUpAt) return Result::HeldElsewhere;
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
      continue;
    }
    if (!IsOwnPlainFile(file.Get())) {
      ++tries;
      continue;
    }
    file_.Reset(file.Release());
    return Result::Taken;
  }
  error = "CreateFileW failed (" + std::to_string(ERROR_CANT_ACCESS_FILE) + ")";
  return Result::Failed;
}

}  // namespace vyr::patcher
