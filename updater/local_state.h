// What the updater remembers between runs: the installed patch number, which is the
// rollback floor (no older patch is ever installed over it). The check cache of verified
// files is check_cache.h.
//
// The number is kept twice, in the state file and in a second file beside it, both
// written whole through a temporary file. A person may open the state file in an editor
// and save it in another form, or damage it; the second file keeps the floor then. The
// floor is the higher of the numbers the two hold. Only when neither is there at all is
// there no floor (a first install); when a file is there but no number can be read from
// either, the floor is unknown and nothing may be installed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_ops.h"

namespace vyr::patcher {

enum class StateKind {
  Absent,      // nothing at the path
  Number,      // a version line was read
  Unreadable,  // something is there, but no number could be read from it
};

struct StateReading {
  StateKind kind = StateKind::Absent;
  std::uint64_t version = 0;  // when kind is Number
  std::u16string why;         // when kind is Unreadable: what was wrong, for the log
};

// The number of the first line that holds "version", optional blanks, "=", optional
// blanks and digits. Forms an editor makes are read: a UTF-8 byte-order mark, UTF-16
// (little or big endian, with or without its mark), CR LF, LF or CR line ends, blanks
// before the key, another letter case. Text after the digits is ignored; a number too
// large for 64 bits reads as the largest. A key line without digits, no key line in the
// first kStateScanBytes, or anything but a regular file is Unreadable. The file is read
// in small pieces: its size does not matter.
StateReading ReadStateFile(const std::u16string& path);

// How far a state file is searched for its version line.
inline constexpr std::uint64_t kStateScanBytes = 16u << 20;

struct StatePaths {
  std::u16string state;  // StateFilePath: data/patcher_state.txt
  std::u16string copy;   // FloorCopyPath: data/patcher_floor.txt
};

StatePaths StatePathsOf(const std::u16string& launcherDir);

struct RollbackFloor {
  StateReading state;
  StateReading copy;

  // False when a file is there but neither gives a number: the floor is unknown.
  bool Known() const;
  // The higher number of the two; 0 when neither holds one.
  std::uint64_t Version() const;
  // The reading of the file that failed, for the log, when the floor is unknown.
  std::u16string Why(const StatePaths& paths) const;
};

RollbackFloor ReadRollbackFloor(const StatePaths& paths);

// Replaces one file with "version=N" CR LF. Written to path + ".tmp" and moved over the
// old file once on disk, so a failure keeps the old number. error names the step that
// failed.
bool WriteInstalledVersion(const std::u16string& path, std::uint64_t version, FileError& error);
bool WriteInstalledVersion(const std::u16string& path, std::uint64_t version);

// Makes both files hold version: each one that does not read as that number is
// replaced, the state file first. On failure failedPath names the file.
bool RecordInstalledVersion(const StatePaths& paths, std::uint64_t version, std::u16string& failedPath,
                            FileError& error);

// Proves, before anything is installed, that RecordInstalledVersion(next) will be able
// to write: each file that it would replace is replaced now by the floor it already
// stands for (healing a damaged copy on the way); where no file is yet, only the
// temporary file is written and removed, so that a run that fails later leaves none.
// On failure failedPath names the file.
bool CheckStateWritable(const StatePaths& paths, const RollbackFloor& floor, std::uint64_t next,
                        std::u16string& failedPath, FileError& error);

}  // namespace vyr::patcher
