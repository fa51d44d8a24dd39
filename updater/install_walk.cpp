#include "updater/install_walk.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "patch/hex.h"
#include "platform/folder_scan.h"
#include "updater/local_files.h"
#include "updater/stage_files.h"

namespace vyr::patcher {
namespace {

#ifdef _WIN32
constexpr bool kNamesIgnoreCase = true;  // NTFS: one file whatever the case of A-Z
#else
constexpr bool kNamesIgnoreCase = false;
#endif

constexpr std::size_t kMostWalkThreads = 8;

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The files of one folder, by the name the folder's listing gives them.
struct FolderFiles {
  std::string folder;  // manifest spelling, no trailing "/"; empty for the launcher directory
  std::unordered_map<std::string_view, std::size_t> byName;  // name (lowered where case is ignored) -> index
};

bool HasDataElement(std::string_view folder) {
  std::size_t start = 0;
  while (start <= folder.size()) {
    std::size_t end = folder.find('/', start);
    if (end == std::string_view::npos) end = folder.size();
    if (folder.substr(start, end - start) == "data") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool IsPartialFileName(std::string_view name) {
  constexpr std::size_t kTail = 14;  // "." + 8 hex + ".part"
  if (name.size() <= kTail || name.substr(name.size() - 5) != ".part" || name[name.size() - kTail] != '.') {
    return false;
  }
  for (std::size_t i = name.size() - 13; i < name.size() - 5; ++i) {
    if (!IsLowerHex(name[i])) return false;
  }
  return true;
}

InstallWalk WalkInstall(const std::u16string& launcherDir, const std::vector<patch::FileEntry>& files,
                        const std::vector<std::string>& keys) {
  InstallWalk walk;
  walk.listed.resize(files.size());

  std::vector<FolderFiles> folders(1);  // the launcher directory first, listed files or not
  std::unordered_map<std::string_view, std::size_t> folderIndex{{std::string_view(), 0}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i].path;
    std::size_t slash = path.rfind('/');
    std::string_view folder = slash == std::string::npos ? std::string_view() : std::string_view(path).substr(0, slash);
    auto [at, added] = folderIndex.try_emplace(folder, folders.size());
    if (added) folders.push_back(FolderFiles{std::string(folder), {}});
    const std::string& named = kNamesIgnoreCase ? keys[i] : path;
    std::string_view name = std::string_view(named).substr(slash == std::string::npos ? 0 : slash + 1);
    folders[at->second].byName.emplace(name, i);
  }
  // The folder keys point into the paths; the folders keep their own copy from here on.

  // Folders are listed on a few threads at once: on a warm cache the listing is mostly
  // one stat per file, which the kernel serves in parallel.
  std::vector<std::vector<FoundPartial>> partialsOf(folders.size());
  std::atomic<std::size_t> nextFolder{0};
  auto scanFolders = [&] {
    std::string lowered;
    for (std::size_t f = nextFolder.fetch_add(1); f < folders.size(); f = nextFolder.fetch_add(1)) {
      const FolderFiles& folder = folders[f];
      std::vector<FoundPartial>& partials = partialsOf[f];
      const std::u16string folderPath = folder.folder.empty() ? launcherDir : InstallPath(launcherDir, folder.folder);
      const bool sweepable = !HasDataElement(folder.folder);
      std::string keyPrefix = patch::ToLowerAscii(folder.folder);
      if (!keyPrefix.empty()) keyPrefix += '/';
      bool missing = false;
      FileError error;
      bool scanned = ScanFolder(
          folderPath,
          [&](const ScannedEntry& item) {
            std::string_view name = item.name;
            if (kNamesIgnoreCase) {
              lowered.assign(name);
              for (char& c : lowered) c = LowerAscii(c);
              name = lowered;
            }
            auto found = folder.byName.find(name);
            if (found != folder.byName.end()) {
              walk.listed[found->second] = ListedStatus{item.kind, item.size, item.writeTime};
              return;
            }
            if (item.kind == EntryKind::Folder || !IsPartialFileName(item.name)) return;
            partials.push_back(FoundPartial{JoinPath(folderPath, ToUtf16(item.name)),
                                            keyPrefix + patch::ToLowerAscii(item.name),
                                            item.kind == EntryKind::File ? item.size : 0, sweepable});
          },
          missing, error);
      if (scanned) continue;
      // A folder that cannot be listed: ask for each of its files by name.
      for (const auto& [name, index] : folder.byName) {
        std::uint64_t size = 0;
        std::uint64_t writeTime = 0;
        const std::u16string path = InstallPath(launcherDir, files[index].path);
        if (RegularFileSizeAndTime(path, size, writeTime)) walk.listed[index] = ListedStatus{EntryKind::File, size, writeTime};
        else walk.listed[index].kind = IsPresent(path) ? EntryKind::Other : EntryKind::Missing;
      }
    }
  };
  const std::size_t cores = std::thread::hardware_concurrency();
  const std::size_t threads = std::min<std::size_t>({folders.size(), cores == 0 ? 1 : cores, kMostWalkThreads});
  std::vector<std::thread> helpers;
  for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(scanFolders);
  scanFolders();
  for (std::thread& helper : helpers) helper.join();
  for (auto& partials : partialsOf) {
    for (auto& found : partials) walk.partials.push_back(std::move(found));
  }
  return walk;
}

}  // namespace vyr::patcher
