/*
 * Implements the boot clock and the partial-file writer with Win32 calls, where a null handle
 * means closed.
 */
#include "updater/engine_platform.h"

#include <windows.h>

namespace vyr::patcher {

std::uint64_t MillisecondsSinceBoot() { return GetTickCount64(); }

PartFile::~PartFile() { Close(); }

bool PartFile::Open(const std::u16string& path, bool append) {
  Close();
  // Append access without general write access makes each write land at the end of the file.
  // Delete sharing is not granted, so others cannot remove or rename the file while it is open.
  HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()),
                         append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The failure value is not null, so it must not reach handle, which the other methods test
  // against null.
  if (h == INVALID_HANDLE_VALUE) return false;
  handle = h;
  return true;
}

bool PartFile::Write(const void* data, std::size_t length) {
  if (!handle) return false;
  const char* bytes = static_cast<const char*>(data);
  while (length > 0) {
    // WriteFile takes a 32-bit count, so long buffers go in pieces of at most 1 GiB: 2.5 GiB takes
    // at least three calls.
    DWORD piece = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(handle), bytes, piece, &written, nullptr) || written == 0) return false;
    bytes += written;
    length -= written;
  }
  return true;
}

void PartFile::Close() {
  if (handle) CloseHandle(static_cast<HANDLE>(handle));
  handle = nullptr;
}

}  // namespace vyr::patcher
