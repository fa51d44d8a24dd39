// errno codes: which ones name a cause of their own, and the system's words for them.
#include <cerrno>
#include <cstring>

#include "platform/utf.h"
#include "updater/failure.h"

namespace vyr::patcher {

namespace {

// strerror_r comes in two forms (GNU returns the text, XSI fills the buffer).
[[maybe_unused]] const char* ErrorTextOf(int result, const char* buffer) { return result == 0 ? buffer : ""; }
[[maybe_unused]] const char* ErrorTextOf(const char* result, const char*) { return result ? result : ""; }

}  // namespace

FailureKind KindOfSystemError(std::uint32_t code, FailureKind otherwise) {
  switch (code) {
    case ENOSPC:
    case EDQUOT: return FailureKind::DiskFull;
    case EROFS: return FailureKind::ReadOnly;
    case EISDIR:
    case ENOTDIR: return FailureKind::InTheWay;
    case EMFILE:
    case ENFILE: return FailureKind::TooManyOpenFiles;
    default: return otherwise;
  }
}

std::u16string SystemErrorText(std::uint32_t code) {
  if (code == 0) return {};
  char buffer[256] = {};
  return ToUtf16(ErrorTextOf(strerror_r(static_cast<int>(code), buffer, sizeof buffer), buffer));
}

}  // namespace vyr::patcher
