#include "updater/in_the_way.h"

#include <algorithm>
#include <vector>

#include "platform/file_ops.h"
#include "platform/paths.h"

namespace vyr::patcher {
namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// The ends of the elements of path after root: each prefix path.substr(0, end) names one
// element further down. Empty when path is not below root.
std::vector<std::size_t> ElementEnds(const std::u16string& root, const std::u16string& path) {
  std::vector<std::size_t> ends;
  if (path.size() <= root.size() || path.compare(0, root.size(), root) != 0 || !IsSeparator(path[root.size()])) {
    return ends;
  }
  for (std::size_t at = root.size() + 1; at <= path.size(); ++at) {
    if ((at == path.size() || IsSeparator(path[at])) && !IsSeparator(path[at - 1])) ends.push_back(at);
  }
  return ends;
}

}  // namespace

Obstacle ClearFolderInTheWay(const std::u16string& root, const std::u16string& path, bool& removed) {
  removed = false;
  FileStatus status;
  FileError error;
  if (!ReadStatus(path, status, error) || status.kind != EntryKind::Folder || status.isLink) return {};
  Obstacle folder{ObstacleKind::Folder, path, {}, true};
  const std::vector<std::size_t> ends = ElementEnds(root, path);
  if (ends.empty()) return folder;
  for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
    FileStatus above;
    if (!ReadStatus(path.substr(0, ends[i]), above, error) || above.isLink || above.kind != EntryKind::Folder) {
      return folder;
    }
  }
  folder.behindLink = false;
  // rmdir refuses a folder that is not empty, and a link, whatever happened meanwhile.
  if (!RemoveEmptyFolder(path, folder.error)) return folder;
  removed = true;
  return {};
}

Obstacle FindFileInTheWay(const std::u16string& root, const std::u16string& folder, const FileError& error) {
  for (std::size_t end : ElementEnds(root, folder)) {
    const std::u16string prefix = folder.substr(0, end);
    FileStatus status;
    FileError ignored;
    // A link whose target is gone stands in the way as much as a file does.
    if (!ReadStatus(prefix, status, ignored) || status.kind == EntryKind::File || status.kind == EntryKind::Other) {
      return {ObstacleKind::File, prefix, error, false};
    }
    if (status.kind == EntryKind::Missing) return {};
  }
  return {};
}

std::u16string BelowRoot(const std::u16string& root, const std::u16string& path) {
  std::u16string rest = path;
  if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && IsSeparator(path[root.size()])) {
    rest = path.substr(root.size() + 1);
  }
  std::replace(rest.begin(), rest.end(), u'\\', u'/');
  return rest;
}

bool MakeWayForFile(const std::u16string& root, const std::u16string& path, const PatchLog& log,
                    Obstacle& obstacle) {
  bool removed = false;
  obstacle = ClearFolderInTheWay(root, path, removed);
  if (removed) log.Write(u"removed an empty folder in the way: " + BelowRoot(root, path));
  return obstacle.kind == ObstacleKind::None;
}

}  // namespace vyr::patcher
