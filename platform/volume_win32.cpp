// Win32 backend of VolumeOf: the serial number of the volume that holds the file, the same
// whichever drive letter or mount folder leads to it.
#include <windows.h>

#include "platform/handles_win32.h"
#include "platform/paths.h"
#include "platform/volume.h"

namespace vyr::patcher {

bool VolumeOf(const std::u16string& path, std::u16string& volume, FileError& error) {
  // Links followed: the folder a link leads to is on the volume that holds its bytes.
  const std::u16string longPath = Win32LongPath(path);
  const Win32File file(CreateFileW(reinterpret_cast<const wchar_t*>(longPath.c_str()), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) {
    error.step = "CreateFileW";
    error.code = GetLastError();
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.Get(), &info)) {
    error.step = "GetFileInformationByHandle";
    error.code = GetLastError();
    return false;
  }
  volume.clear();
  for (DWORD serial = info.dwVolumeSerialNumber, i = 0; i < 8; ++i, serial >>= 4) {
    volume.insert(volume.begin(), u"0123456789abcdef"[serial & 15]);
  }
  return true;
}

}  // namespace vyr::patcher
