// One pass over the folders a manifest uses (and the launcher directory itself) that
// finds, in the same listing, the status of every listed file and the partial downloads
// lying beside them. A run over an intact install needs nothing else from the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "patch/file_list.h"
#include "platform/file_ops.h"

namespace vyr::patcher {

// What the walk saw at a listed file's path.
struct ListedStatus {
  std::uint64_t size = 0;
  std::uint64_t writeTime = 0;
  EntryKind kind = EntryKind::Missing;  // links followed
};

// A file with the engine's partial-download name: target name, ".", 8 lower-case hex
// digits, ".part".
struct FoundPartial {
  std::u16string path;     // full path
  std::string key;         // path below the launcher directory, "/" separators, A-Z lowered
  std::uint64_t size = 0;
  bool sweepable = false;  // outside every folder named "data", where the sweep never goes
};

struct InstallWalk {
  std::vector<ListedStatus> listed;  // one per manifest file, in manifest order
  std::vector<FoundPartial> partials;
};

// True for a name of the engine's partial-file form.
bool IsPartialFileName(std::string_view name);

// Walks as above.
InstallWalk WalkInstall(const std::u16string& launcherDir, const patch::FileList& files);

}  // namespace vyr::patcher
