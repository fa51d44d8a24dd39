// GetLastError codes: which ones name a cause of their own, and the system's words for them.
#include <windows.h>

#include "updater/failure.h"

namespace vyr::patcher {

FailureKind KindOfSystemError(std::uint32_t code, FailureKind otherwise) {
  switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return FailureKind::DiskFull;
    case ERROR_WRITE_PROTECT: return FailureKind::ReadOnly;
    case ERROR_DIRECTORY: return FailureKind::InTheWay;
    case ERROR_TOO_MANY_OPEN_FILES: return FailureKind::TooManyOpenFiles;
    default: return otherwise;
  }
}

std::u16string SystemErrorText(std::uint32_t code) {
  if (code == 0) return {};
  wchar_t* buffer = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // The log is English; a system without English messages gives its own language.
  DWORD length = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0) length = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (length != 0 && buffer) text.assign(reinterpret_cast<const char16_t*>(buffer), length);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ' || text.back() == u'.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace vyr::patcher
