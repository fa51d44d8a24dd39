// Win32 backend of InputFile.
#include <windows.h>

#include "platform/input_file.h"
#include "platform/read_at.h"
#include "platform/paths.h"

namespace vyr::patcher {
namespace {

bool Failed(FileError& error, const char* step, DWORD code) {
  error.step = step;
  error.code = code;
  return false;
}

}  // namespace

bool InputFile::Open(const std::u16string& path, FileError& error) {
  file_.Reset();
  // The "\\?\" form, as every Win32 file call gets it: no MAX_PATH limit.
  const std::u16string longPath = Win32LongPath(path);
  HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(longPath.c_str()), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed(error, "CreateFileW", GetLastError());
  file_.Reset(file);
  return Stamp(opened_, error);
}

bool InputFile::Read(void* buffer, std::size_t size, std::size_t& got, FileError& error) {
  got = 0;
  if (!file_) return Failed(error, "ReadFile", ERROR_INVALID_HANDLE);
  DWORD n = 0;
  const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  if (!ReadFile(static_cast<HANDLE>(file_.Get()), buffer, want, &n, nullptr)) {
    return Failed(error, "ReadFile", GetLastError());
  }
  got = n;
  return true;
}

bool InputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t& got, FileError& error) {
  return ReadAtOffset(file_.Get(), offset, buffer, size, got, error);
}

bool InputFile::Stamp(FileStamp& stamp, FileError& error) const {
  // Two plain queries of the file rather than GetFileInformationByHandle, which also asks
  // the volume for its serial number: a file hashed costs two stamps, and under Wine that
  // volume query is a request to the mount manager's process (some 160 us each).
  if (!file_) return Failed(error, "GetFileInformationByHandleEx", ERROR_INVALID_HANDLE);
  const HANDLE file = static_cast<HANDLE>(file_.Get());
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard)) {
    return Failed(error, "GetFileInformationByHandleEx", GetLastError());
  }
  stamp.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  stamp.writeTime = static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart);
  return true;
}

}  // namespace vyr::patcher
