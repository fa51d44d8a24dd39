// POSIX backend of ScanFolder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/file_time.h"
#include "platform/folder_scan.h"
#include "platform/handles_posix.h"
#include "platform/utf.h"

namespace vyr::patcher {
namespace {

// For anything but a regular file, size and writeTime keep their 0.
void Describe(const struct stat& st, ScannedEntry& entry) {
  if (S_ISREG(st.st_mode)) {
    entry.kind = EntryKind::File;
    entry.size = static_cast<std::uint64_t>(st.st_size);
    entry.writeTime = WriteTicks(st);
  } else {
    entry.kind = S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::Other;
  }
}

}  // namespace

bool ScanFolder(const std::u16string& folder, const std::function<void(const ScannedEntry&)>& visit,
                bool& missing, FileError& error) {
  missing = false;
  DirStream stream(opendir(ToUtf8(folder).c_str()));
  if (!stream) {
    // A path that names a file instead of a folder counts as missing too.
    if (errno == ENOENT || errno == ENOTDIR) {
      missing = true;
      return true;
    }
    error.step = "opendir";
    error.code = static_cast<std::uint32_t>(errno);
    return false;
  }
  const int dirFd = dirfd(stream.Get());
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared each time because visit or fstatat may have left a value in it.
    errno = 0;
    struct dirent* item = readdir(stream.Get());
    if (!item) {
      if (errno == 0) return true;
      error.step = "readdir";
      error.code = static_cast<std::uint32_t>(errno);
      return false;
    }
    const char* name = item->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    ScannedEntry entry;
    // Points into readdir's own buffer, which the next call may overwrite.
    entry.name = std::string_view(name, std::strlen(name));
    struct stat st;
    // d_type saves calls: a folder costs no fstatat, a regular file one, a link or an unknown type
    // up to two.
    if (item->d_type == DT_LNK || item->d_type == DT_UNKNOWN) {
      if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
      entry.isLink = S_ISLNK(st.st_mode);
    }
    if (!entry.isLink && item->d_type != DT_UNKNOWN && item->d_type != DT_REG && item->d_type != DT_LNK) {
      entry.kind = item->d_type == DT_DIR ? EntryKind::Folder : EntryKind::Other;
    } else if (fstatat(dirFd, name, &st, 0) == 0) {
      Describe(st, entry);
    } else if (errno == ENOENT && !entry.isLink) {
      continue;  // deleted while listing
    }
    // A dangling link still arrives here, as Other with size 0.
    visit(entry);
  }
}

}  // namespace vyr::patcher
