// UTF-8 <-> UTF-16 by hand, giving the same results as Windows' CP_UTF8 conversions
// (also for invalid input). The Linux build uses these; the Windows build asks the
// system and its tests compare the two.
#pragma once

#include <string>
#include <string_view>

namespace vyr::patcher {

std::string Utf16ToUtf8Portable(std::u16string_view text);
std::u16string Utf8ToUtf16Portable(std::string_view bytes);

}  // namespace vyr::patcher
