// What stands where the engine must put a file or a folder of the installation: an
// empty folder left at a file's name (by an unzip tool, a crash of another program, a
// person) is removed; anything else is named so that the person can move it.
#pragma once

#include <string>

#include "platform/file_ops.h"
#include "platform/patch_log.h"

namespace vyr::patcher {

enum class ObstacleKind {
  None,
  Folder,  // a folder stands where a file must go, and cannot be removed
  File,    // a file (or anything but a folder) stands where a folder must be
};

struct Obstacle {
  ObstacleKind kind = ObstacleKind::None;
  std::u16string path;       // full path of what is in the way
  FileError error;           // why it stays, when the system said (rmdir, mkdir)
  bool behindLink = false;   // a folder reached through a link, which the run never clears
};

// Makes way for a file at path below root. A folder there is removed when it is empty,
// a real folder (not a link), and reached from root through real folders only: what
// lies behind a link may be outside the installation, and is never touched. removed
// says whether it was. A folder that stays is returned as the obstacle; a link at path
// is not one (the engine replaces links at the names it writes).
Obstacle ClearFolderInTheWay(const std::u16string& root, const std::u16string& path, bool& removed);

// For a folder below root that could not be made (error: why): the first thing on the
// way from root to it that is not a folder (links to folders count as folders). None
// when there is no such thing, so that the failure had another cause.
Obstacle FindFileInTheWay(const std::u16string& root, const std::u16string& folder, const FileError& error);

// path below root with "/" separators, for the log and the screen ("maps/m.bin").
std::u16string BelowRoot(const std::u16string& root, const std::u16string& path);

// ClearFolderInTheWay for a file the run writes, with a log line for a folder removed:
// true when the way is clear, else false with the obstacle.
bool MakeWayForFile(const std::u16string& root, const std::u16string& path, const PatchLog& log,
                    Obstacle& obstacle);

}  // namespace vyr::patcher
