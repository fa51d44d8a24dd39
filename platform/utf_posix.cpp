// POSIX: the hand-written conversion, which matches Windows' own.
#include "platform/utf.h"
#include "platform/utf_portable.h"

namespace vyr::patcher {

std::string ToUtf8(std::u16string_view text) { return Utf16ToUtf8Portable(text); }

std::u16string ToUtf16(std::string_view bytes) { return Utf8ToUtf16Portable(bytes); }

}  // namespace vyr::patcher
