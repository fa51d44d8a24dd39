// Windows: the system's UTF-8 conversion.
#include <windows.h>

#include <climits>

#include "platform/utf.h"
#include "platform/utf_portable.h"

namespace vyr::patcher {

std::string ToUtf8(std::u16string_view text) {
  if (text.empty()) return std::string();
  if (text.size() > INT_MAX / 4) return Utf16ToUtf8Portable(text);
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int units = static_cast<int>(text.size());
  int length = WideCharToMultiByte(CP_UTF8, 0, wide, units, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string out(static_cast<std::size_t>(length), '\0');
  length = WideCharToMultiByte(CP_UTF8, 0, wide, units, out.data(), length, nullptr, nullptr);
  out.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return out;
}

std::u16string ToUtf16(std::string_view bytes) {
  if (bytes.empty()) return std::u16string();
  if (bytes.size() > INT_MAX) return Utf8ToUtf16Portable(bytes);
  const int units = static_cast<int>(bytes.size());
  int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), units, nullptr, 0);
  if (length <= 0) return std::u16string();
  std::u16string out(static_cast<std::size_t>(length), u'\0');
  length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), units,
                               reinterpret_cast<wchar_t*>(out.data()), length);
  out.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return out;
}

}  // namespace vyr::patcher
