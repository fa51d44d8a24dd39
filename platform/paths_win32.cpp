// Windows: the module path and the long form of a path.
#include <windows.h>

#include <vector>

#include "platform/paths.h"

namespace vyr::patcher {
namespace {

const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

}  // namespace

std::u16string Win32LongPath(const std::u16string& path) {
  std::u16string slashed = path;
  for (char16_t& c : slashed) {
    if (c == u'/') c = u'\\';
  }
  if (slashed.rfind(u"\\\\?\\", 0) == 0 || slashed.empty()) return slashed;
  // The full path of a long name: GetFullPathNameW takes up to 32767 characters.
  std::vector<wchar_t> full(slashed.size() + 300);
  for (;;) {
    DWORD length = GetFullPathNameW(Wide(slashed), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return slashed;
    if (length < full.size()) {
      std::u16string absolute(reinterpret_cast<const char16_t*>(full.data()), length);
      if (absolute.rfind(u"\\\\", 0) == 0) {
        if (absolute.rfind(u"\\\\.\\", 0) == 0 || absolute.rfind(u"\\\\?\\", 0) == 0) return absolute;
        return u"\\\\?\\UNC\\" + absolute.substr(2);  // \\server\share\...
      }
      return u"\\\\?\\" + absolute;
    }
    full.resize(length + 1);
  }
}

std::u16string ModulePath() {
  std::vector<wchar_t> buffer(260);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::u16string();
    if (length < buffer.size()) {
      return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace vyr::patcher
