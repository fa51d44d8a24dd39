// One pass over the entries of one folder, for runs that judge thousands of files: no
// sorting, no full path per entry, the name in UTF-8 and the size and write time from the
// listing itself (Windows: FindFirstFileExW with the basic information and large fetches;
// POSIX: readdir and one fstatat per entry).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_ops.h"

namespace vyr::patcher {

struct ScannedEntry {
  std::string_view name;  // UTF-8; valid only during the call
  EntryKind kind = EntryKind::Other;  // links followed: a link to a file is a File
  bool isLink = false;                // a symbolic link or other reparse point
  std::uint64_t size = 0;             // of a File
  std::uint64_t writeTime = 0;        // of a File, as ReadStatus reads it (links followed)
};

// Calls visit for every entry of folder except "." and "..", in the system's order. A
// missing folder is not an error: missing is then set and nothing is visited.
bool ScanFolder(const std::u16string& folder, const std::function<void(const ScannedEntry&)>& visit,
                bool& missing, FileError& error);

}  // namespace vyr::patcher
