// The parts of the file operations that are the same on every platform.
#include "platform/file_ops.h"

namespace vyr::patcher {

std::string FileError::Text() const {
  return step + " failed (" + std::to_string(code) + ")";
}

bool WalkFolder(const std::u16string& root,
                const std::function<bool(const FolderEntry&)>& visit, FileError& error) {
  std::vector<FolderEntry> entries;
  if (!ListFolder(root, entries, error)) return false;
  std::vector<std::u16string> descend;
  for (const FolderEntry& entry : entries) {
    if (visit(entry) && entry.kind == EntryKind::Folder && !entry.isLink) {
      descend.push_back(entry.path);
    }
  }
  for (const std::u16string& folder : descend) {
    if (!WalkFolder(folder, visit, error)) return false;
  }
  return true;
}

}  // namespace vyr::patcher
