// UTF-8 <-> UTF-16: paths and screen texts are UTF-16, every file the system reads or
// writes is UTF-8. Windows asks the system; elsewhere the hand-written conversion of
// utf_portable.h gives the same results.
#pragma once

#include <string>
#include <string_view>

namespace vyr::patcher {

// UTF-16 to UTF-8; every unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16; invalid sequences become U+FFFD the way Windows' MultiByteToWideChar
// replaces them.
std::u16string ToUtf16(std::string_view bytes);

}  // namespace vyr::patcher
