// The few file-system operations the updater needs, with the same meaning on Windows
// (Win32) and on POSIX. Paths are UTF-16. Every failure names the system call and
// carries the system's own error code (GetLastError or errno), for "STEP failed (CODE)".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/owned_handle.h"

namespace vyr::patcher {

struct FileError {
  std::string step;        // the system call that failed, e.g. "MoveFileExW" or "rename"
  std::uint32_t code = 0;  // its error code

  // "STEP failed (CODE)".
  std::string Text() const;
};

enum class EntryKind { Missing, File, Folder, Other };

struct FileStatus {
  EntryKind kind = EntryKind::Missing;
  bool isLink = false;          // a symbolic link or other reparse point
  std::uint64_t size = 0;       // bytes; 0 for folders
  std::uint64_t writeTime = 0;  // last write, 100 ns ticks since 1601-01-01 UTC
};

// What is at path, following links. Nothing there (also a missing folder on the way) is
// not an error: the kind is then Missing. A link whose target is gone is an error.
bool ReadStatus(const std::u16string& path, FileStatus& status, FileError& error);

// Flags of MovePath, as MoveFileExW names them.
inline constexpr unsigned kMoveReplaceExisting = 1;  // an existing target file is replaced
inline constexpr unsigned kMoveWriteThrough = 2;     // returns once the move is on disk

// Renames a file (or folder) within one volume. Without kMoveReplaceExisting an existing
// target makes it fail. POSIX: rename(2); write-through adds an fsync of the file before
// and of the target's folder after.
bool MovePath(const std::u16string& from, const std::u16string& to, unsigned flags,
              FileError& error);

// Whether a rename is only durable once its folder is flushed (POSIX: fsync of the
// folder, one per folder after all its renames). On Windows kMoveWriteThrough does it.
#ifdef _WIN32
inline constexpr bool kMovesNeedFolderSync = false;
#else
inline constexpr bool kMovesNeedFolderSync = true;
#endif

// Returns once the folder's entries (renames into it) are on disk: fsync of the folder on
// POSIX; nothing to do on Windows.
bool SyncFolder(const std::u16string& folder, FileError& error);

// Deletes one file (not a folder).
bool RemoveFile(const std::u16string& path, FileError& error);

// Deletes a folder only when it is empty; a link is never followed (rmdir /
// RemoveDirectoryW).
bool RemoveEmptyFolder(const std::u16string& path, FileError& error);

// Creates the folder and any missing parents. An existing folder is success.
bool MakeFolders(const std::u16string& path, FileError& error);

// Bytes this user may still write on the volume that holds folder.
bool FreeDiskSpace(const std::u16string& folder, std::uint64_t& freeBytes, FileError& error);

struct FolderEntry {
  std::u16string path;  // folder, separator, name
  std::u16string name;
  // What the entry is, a link counting as what it leads to: a link to a folder is a
  // Folder (isLink tells it apart, and WalkFolder never descends into it). A link whose
  // target is gone is Other on POSIX; Windows goes by the link's own folder flag.
  EntryKind kind = EntryKind::Other;
  bool isLink = false;
  // Of the entry itself, not followed: a link's own size (0) and write time.
  std::uint64_t size = 0;
  std::uint64_t writeTime = 0;
};

// The entries of one folder (without "." and ".."), sorted by name.
bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>& entries,
                FileError& error);

// Every entry below root, each folder's entries before its subfolders' entries. visit is
// called for every entry and returns true to descend into that folder; links to folders
// are never descended. Stops at the first error; entries may be deleted from visit.
bool WalkFolder(const std::u16string& root,
                const std::function<bool(const FolderEntry&)>& visit, FileError& error);

// The whole file, when it is a regular file (links followed) of at most maxBytes; anything
// else there (a FIFO, a device, a folder, a bigger file) is an error without a byte read,
// so an odd file can neither hang the reader nor exhaust its memory.
bool ReadRegularFile(const std::u16string& path, std::uint64_t maxBytes, std::string& bytes,
                     FileError& error);

// Files the engine creates are created so that nothing planted at their names can
// redirect a write outside the install folder:
//  - a fresh file: whatever stands at the name (a file, a symbolic link, a junction or
//    other reparse point, a hard link, a FIFO or device; a folder is an error) is removed
//    first, the link itself and never what it points to, and the file is then created
//    without following links (POSIX O_CREAT|O_EXCL|O_NOFOLLOW; Win32 CREATE_NEW with
//    FILE_FLAG_OPEN_REPARSE_POINT);
//  - a resumed file: an existing file is opened without following links and kept only
//    when the handle shows a regular file with one link; otherwise it is removed and a
//    fresh file created in its place.

// Creates path fresh and writes bytes; with flushToDisk it returns once the data is on
// disk (FlushFileBuffers / fsync).
bool WriteWholeFile(const std::u16string& path, std::string_view bytes, bool flushToDisk,
                    FileError& error);

// Appends bytes in one write to path resumed as above. The file is shared for reading,
// writing and deleting while it is open, and closed before returning.
bool AppendToFile(const std::u16string& path, std::string_view bytes, FileError& error);

// Removes whatever stands at path unless it is a plain regular file with one link: a link
// (the link itself), a FIFO, a device, a hard link. A folder is left and is an error.
// Nothing there is success.
bool ClearOddEntry(const std::u16string& path, FileError& error);

// Cuts a plain regular file with one link (opened without following links) to size bytes,
// when it is longer; a shorter file stays as it is. A link, a hard link or anything but a
// regular file there is an error and is left alone.
bool ShortenFile(const std::u16string& path, std::uint64_t size, FileError& error);

// A file open for writing, for downloads. Others may read it while it is open; on Windows
// no one else may open it for writing meanwhile, so that a second writer fails instead of
// mixing its bytes into the file.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // A fresh, empty file at path (see above).
  bool Create(const std::u16string& path, FileError& error);
  // path resumed (see above), writes going to its end. size: the bytes already in it, read
  // from the open handle; 0 when a fresh file had to be created.
  bool Resume(const std::u16string& path, std::uint64_t& size, FileError& error);
  bool Write(const void* data, std::size_t size, FileError& error);
  // Reads from a resumed file at offset (the bytes it held when resumed); got is 0 past
  // its end.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t& got, FileError& error);
  // Asks the system to start writing these bytes to disk without waiting for it (Linux:
  // sync_file_range), so that a later Flush has little left to do. Elsewhere nothing.
  void StartWriteback(std::uint64_t offset, std::uint64_t length);
  // Returns once the file's data is on disk (fsync / FlushFileBuffers).
  bool Flush(FileError& error);
  // Closes the file; false when the system reports that the data could not be kept.
  bool Close(FileError& error);

 private:
  NativeFile file_;
};

}  // namespace vyr::patcher
