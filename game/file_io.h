// The few file operations the settings file needs, on UTF-16 paths.
#pragma once

#include <string>
#include <string_view>

namespace vyr::patcher::file_io {

#ifdef _WIN32
inline constexpr char16_t kPathSeparator = u'\\';
#else
inline constexpr char16_t kPathSeparator = u'/';
#endif

// dir and name joined with one separator.
std::u16string JoinPath(std::u16string_view dir, std::u16string_view name);

enum class ReadResult { Read, Absent, Failed };

// The whole file, opened without newline translation and shared with other readers
// and writers. Absent when no such file exists; Failed when it exists but cannot be read.
ReadResult ReadWholeFile(const std::u16string& path, std::string& bytes);

// Creates the folder and any missing parent; a failure shows in the next write.
void CreateFolders(const std::u16string& path);

// Creates or truncates path, writes bytes and flushes them to the disk.
bool WriteWholeFile(const std::u16string& path, std::string_view bytes);

// Moves from over to, replacing it, and returns only once the move is on the disk.
bool MoveOver(const std::u16string& from, const std::u16string& to);

// Best effort.
void RemoveFile(const std::u16string& path);

}  // namespace vyr::patcher::file_io
