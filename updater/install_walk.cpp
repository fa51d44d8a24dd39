#include "updater/install_walk.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "patch/hex.h"
#include "patch/no_case.h"
#include "platform/ascii.h"
#include "platform/folder_scan.h"
#include "platform/install_layout.h"
#include "updater/local_files.h"
#include "platform/parallel.h"
#include "updater/stage_files.h"

namespace vyr::patcher {
namespace {

#ifdef _WIN32
constexpr bool kNamesIgnoreCase = true;  // NTFS: one file whatever the case of A-Z
#else
constexpr bool kNamesIgnoreCase = false;
#endif

constexpr std::size_t kMostWalkThreads = 8;

std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Folder names as the file system compares them.
struct FolderHash {
  std::size_t operator()(std::string_view text) const {
    return kNamesIgnoreCase ? static_cast<std::size_t>(patch::HashNoCase(text)) : std::hash<std::string_view>()(text);
  }
};
struct FolderEqual {
  bool operator()(std::string_view a, std::string_view b) const {
    return kNamesIgnoreCase ? patch::EqualNoCase(a, b) : a == b;
  }
};

bool SameFolder(std::string_view a, std::string_view b) { return FolderEqual()(a, b); }

bool HasDataElement(std::string_view folder) {
  std::size_t start = 0;
  while (start <= folder.size()) {
    std::size_t end = folder.find('/', start);
    if (end == std::string_view::npos) end = folder.size();
    if (folder.substr(start, end - start) == kDataFolderName) return true;
    start = end + 1;
  }
  return false;
}

// The folders that hold listed files, each once, in the manifest's spelling (views into
// its paths); the launcher directory first, listed files or not.
std::vector<std::string_view> ListedFolders(const patch::FileList& files) {
  std::vector<std::string_view> folders{std::string_view()};
  std::unordered_set<std::string_view, FolderHash, FolderEqual> seen{std::string_view()};
  std::string_view last;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string_view folder = FolderOf(files.Path(i));
    if (folder == last) continue;  // the common case: the files of a folder come together
    last = folder;
    if (seen.insert(folder).second) folders.push_back(folder);
  }
  return folders;
}

}  // namespace

bool IsPartialFileName(std::string_view name) {
  constexpr std::size_t kTail = 14;  // "." + 8 hex + ".part"
  if (name.size() <= kTail || name.substr(name.size() - 5) != ".part" || name[name.size() - kTail] != '.') {
    return false;
  }
  for (std::size_t i = name.size() - 13; i < name.size() - 5; ++i) {
    if (!IsLowerHexDigit(name[i])) return false;
  }
  return true;
}

InstallWalk WalkInstall(const std::u16string& launcherDir, const patch::FileList& files) {
  InstallWalk walk;
  walk.listed.resize(files.size());
  const std::vector<std::string_view> folders = ListedFolders(files);

  // Folders are listed on a few threads at once: on a warm cache the listing is mostly
  // one stat per file, which the kernel serves in parallel.
  std::vector<std::vector<FoundPartial>> partialsOf(folders.size());
  const std::size_t threads = WorkerThreads(folders.size(), kMostWalkThreads);
  std::vector<std::string> keys(threads);  // each worker's folder "/" name, as the manifest would write the path
  ParallelWork how;
  how.threads = threads;
  ParallelFor(folders.size(), how, [&](std::size_t f, std::size_t worker) {
    std::string& key = keys[worker];
    const std::string_view folder = folders[f];
    std::vector<FoundPartial>& partials = partialsOf[f];
    const std::u16string folderPath = folder.empty() ? launcherDir : InstallPath(launcherDir, folder);
    const bool sweepable = !HasDataElement(folder);
    key.assign(folder);
    if (!key.empty()) key += '/';
    const std::size_t prefix = key.size();
    bool missing = false;
    FileError error;
    bool scanned = ScanFolder(
        folderPath,
        [&](const ScannedEntry& item) {
          key.resize(prefix);
          key.append(item.name);
          const std::size_t i = files.Find(key);
          // The index ignores case; where names do not, only the exact spelling is the file.
          if (i != patch::FileList::npos && (kNamesIgnoreCase || files.Path(i) == key)) {
            walk.listed[i] = ListedStatus{item.size, item.writeTime, item.kind};
            return;
          }
          if (item.kind == EntryKind::Folder || !IsPartialFileName(item.name)) return;
          partials.push_back(FoundPartial{JoinPath(folderPath, ToUtf16(item.name)), patcher::ToLowerAscii(key),
                                          item.kind == EntryKind::File ? item.size : 0, sweepable});
        },
        missing, error);
    if (scanned) return;
    // A folder that cannot be listed: ask for each of its files by name.
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string_view path = files.Path(i);
      if (!SameFolder(FolderOf(path), folder)) continue;
      std::uint64_t size = 0;
      std::uint64_t writeTime = 0;
      const std::u16string full = InstallPath(launcherDir, path);
      if (RegularFileSizeAndTime(full, size, writeTime)) walk.listed[i] = ListedStatus{size, writeTime, EntryKind::File};
      else walk.listed[i].kind = PresentOrUnreadable(full) ? EntryKind::Other : EntryKind::Missing;
    }
  });
  for (auto& partials : partialsOf) {
    for (auto& found : partials) walk.partials.push_back(std::move(found));
  }
  return walk;
}

}  // namespace vyr::patcher
