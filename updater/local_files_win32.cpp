// Windows: the module path, the system's UTF-8 conversion and file times.
#include <windows.h>

#include <climits>
#include <vector>

#include "updater/local_files.h"
#include "updater/utf_portable.h"

namespace vyr::patcher {
namespace {

// wchar_t is 16 bits wide on Windows, so the units can be viewed in place. The pointer lasts only
// as long as s lives unchanged.
const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

}  // namespace

std::u16string ModulePath() {
  std::vector<wchar_t> buffer(260);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::u16string();
    // A path that does not fit is cut and reported with the full buffer size, so only a smaller
    // length is a whole path. Otherwise the buffer doubles: 260, 520, 1040 units.
    if (length < buffer.size()) {
      return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string ToUtf8(std::u16string_view text) {
  if (text.empty()) return std::string();
  // The system call counts in int. One UTF-16 unit needs at most three UTF-8 bytes, so a quarter
  // of INT_MAX keeps the output length in range as well.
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
  // UTF-8 never becomes more UTF-16 units than it has bytes, so bounding the input is enough here.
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

std::uint64_t LastWriteTime(const std::u16string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &data)) return 0;
  // The two 32-bit halves form one count of 100 ns ticks; 0 stands for a failed query.
  return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

}  // namespace vyr::patcher
