// File questions the stages ask where an error only means "no": shorthands over file_ops.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace vyr::patcher {

// True when something (file, folder, link) is at path, and also when its status cannot be
// read: callers that must not treat an unreadable entry as gone ask this.
bool PresentOrUnreadable(const std::u16string& path);
// True when path is a folder (links followed).
bool IsFolder(const std::u16string& path);
// True when path is a regular file (links followed); size then holds its size.
bool RegularFileSize(const std::u16string& path, std::uint64_t& size);
// The same, with the file's last-write time from the same query (0 when unknown).
bool RegularFileSizeAndTime(const std::u16string& path, std::uint64_t& size, std::uint64_t& writeTime);
// The last-write time the file check compares with the check cache, read the way the check
// reads it (links followed on every platform); 0 when unknown. The cache must store this
// one, or a linked game file would never match its entry.
std::uint64_t CheckedWriteTime(const std::u16string& path);
// Deletes a file; errors are ignored, as every deletion of a run ignores them.
void RemoveQuietly(const std::u16string& path);
// Waits up to ms milliseconds, returning early once stop is set (the pause between the
// attempts of a download).
void PauseUnless(const std::atomic<bool>& stop, int ms);

}  // namespace vyr::patcher
