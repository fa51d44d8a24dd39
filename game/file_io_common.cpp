// Path joining shared by both backends.
#include "game/file_io.h"

namespace vyr::patcher::file_io {

std::u16string JoinPath(std::u16string_view dir, std::u16string_view name) {
  std::u16string path(dir);
  if (!path.empty() && path.back() != u'/' && path.back() != kPathSeparator) path += kPathSeparator;
  path += name;
  return path;
}

}  // namespace vyr::patcher::file_io
