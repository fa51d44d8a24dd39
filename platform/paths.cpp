// The platform-neutral path helpers.
#include "platform/paths.h"

namespace vyr::patcher {
namespace {

bool IsSeparator(char16_t c) {
#ifdef _WIN32
  return c == u'\\' || c == u'/';
#else
  return c == u'/';
#endif
}

std::size_t LastSeparator(const std::u16string& path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return i - 1;
  }
  return std::u16string::npos;
}

}  // namespace

std::u16string ParentPath(const std::u16string& path) {
  std::size_t at = LastSeparator(path);
  if (at == std::u16string::npos) return std::u16string();
  return path.substr(0, at);
}

std::u16string FileNameOf(const std::u16string& path) {
  std::size_t at = LastSeparator(path);
  if (at == std::u16string::npos) return path;
  return path.substr(at + 1);
}

std::u16string JoinPath(const std::u16string& dir, std::u16string_view name) {
  std::u16string out = dir;
  if (out.empty() || !IsSeparator(out.back())) out += kPathSeparator;
  out += name;
  return out;
}

}  // namespace vyr::patcher
