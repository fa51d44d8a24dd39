// Win32 backend of the file operations.
#include <windows.h>

#include <algorithm>

#include "platform/file_ops.h"
#include "platform/file_time.h"
#include "platform/handles_win32.h"
#include "platform/read_at.h"
#include "platform/paths.h"
#include "platform/utf.h"

namespace vyr::patcher {
namespace {

// Every path handed to a Win32 file call, as an absolute "\\?\" path with backslashes, so
// that no MAX_PATH limit applies to deep install folders.
std::wstring Long(const std::u16string& path) {
  const std::u16string text = Win32LongPath(path);
  return std::wstring(text.begin(), text.end());
}

bool Failed(FileError& error, const char* step, DWORD code) {
  error.step = step;
  error.code = code;
  return false;
}

// Must come straight after the failed call, since any other Win32 call in between can overwrite
// the thread's last error. Where cleanup has to run first, callers save the code themselves and
// use Failed.
bool FailedNow(FileError& error, const char* step) { return Failed(error, step, GetLastError()); }

// Windows has two codes for a missing entry: one for the last name of the path and one for a
// folder on the way to it. Both mean that nothing is there.
bool IsMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

EntryKind KindOf(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::File;
}

bool WriteAll(HANDLE file, const char* data, std::size_t size, FileError& error) {
  while (size > 0) {
    // WriteFile takes a 32-bit count, so larger buffers go out in pieces of at most 1 GiB. Casting
    // the size directly would turn exactly 4 GiB into 0.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) return FailedNow(error, "WriteFile");
    // A successful call that wrote nothing would repeat forever, so it is treated as a write
    // fault.
    if (written == 0) return Failed(error, "WriteFile", ERROR_WRITE_FAULT);
    data += written;
    size -= written;
  }
  return true;
}

// Clears the read-only flag of a file (not a folder); false when it was not set or could
// not be cleared.
bool ClearReadOnly(const std::u16string& path) {
  // The result tells the caller whether a retry makes sense and whether RestoreReadOnly has
  // something to put back, so a file that was not read-only to begin with does not gain the flag.
  const DWORD attributes = GetFileAttributesW(Long(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY) ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  return SetFileAttributesW(Long(path).c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) != FALSE;
}

// Reads the attributes afresh and adds the one flag, keeping the others. Failure is ignored. Its
// calls can change the last error, so callers fetch their own code before calling it.
void RestoreReadOnly(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(Long(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(Long(path).c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

// True when the handle shows a regular file of one link, not a reparse point.
bool IsPlainFile(HANDLE file, std::uint64_t& size) {
  BY_HANDLE_FILE_INFORMATION info;
  // The file type is checked first because pipes and consoles can be opened by name as well. size
  // is written on success alone, from two 32-bit halves: high 1 and low 5 give 4,294,967,301.
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)) return false;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  if (info.nNumberOfLinks != 1) return false;
  size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

// Removes whatever is at path, the link itself when it is one; a real folder is an error.
bool RemoveEntry(const std::u16string& path, FileError& error) {
  // GetFileAttributesW describes a link itself and not its target, so the branches below decide on
  // the entry that is going to be removed.
  const DWORD attributes = GetFileAttributesW(Long(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    return IsMissing(code) ? true : Failed(error, "GetFileAttributesW", code);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return Failed(error, "CreateFileW", ERROR_ACCESS_DENIED);
    // A junction or a link to a folder: removing it leaves the folder it names alone.
    if (!RemoveDirectoryW(Long(path).c_str())) return FailedNow(error, "RemoveDirectoryW");
    return true;
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    // The result is not checked: if the flag stays set, DeleteFileW fails and reports it. An entry
    // that vanishes before the deletion counts as removed.
    SetFileAttributesW(Long(path).c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  if (!DeleteFileW(Long(path).c_str())) {
    const DWORD code = GetLastError();
    if (!IsMissing(code)) return Failed(error, "DeleteFileW", code);
  }
  return true;
}

// Lets others read, write, rename and delete the file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// CREATE_NEW fails when the name exists in any form, so a valid handle is to a file that this call
// made. The result is INVALID_HANDLE_VALUE on failure, with the reason in the last error.
HANDLE CreateNew(const std::u16string& path, DWORD share) {
  return CreateFileW(Long(path).c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// A fresh file at path that no link planted there can redirect.
HANDLE CreateFresh(const std::u16string& path, DWORD share, FileError& error) {
  // CREATE_NEW alone first: when nothing is there (every file of a fresh install) it is
  // the only lookup of the name. A lookup of a missing name is costly under Wine, which
  // reads the whole folder to match it without regard to case.
  HANDLE file = CreateNew(path, share);
  if (file != INVALID_HANDLE_VALUE) return file;
  DWORD code = GetLastError();
  // Each round removes what is there and tries again, and goes on only if something has taken the
  // name in between. With a missing parent folder, RemoveEntry finds nothing to remove, the second
  // attempt fails with a path error, and the loop ends after one round with that code.
  for (int tries = 0; tries < 3; ++tries) {
    if (!RemoveEntry(path, error)) return INVALID_HANDLE_VALUE;
    file = CreateNew(path, share);
    if (file != INVALID_HANDLE_VALUE) return file;
    code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
  }
  Failed(error, "CreateFileW", code);
  return INVALID_HANDLE_VALUE;
}

// path opened for appending when the handle shows a plain file, else a fresh file.
HANDLE OpenPlainOrFresh(const std::u16string& path, DWORD share, std::uint64_t& size, FileError& error) {
  size = 0;
  // Read access too: a resumed download hashes what it already holds through this handle.
  HANDLE file = CreateFileW(Long(path).c_str(), FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES, share, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    if (IsPlainFile(file, size)) return file;
    size = 0;
    // The handle has to go before CreateFresh runs: when share lacks FILE_SHARE_DELETE, as in
    // Resume, the open handle would keep the entry from being deleted.
    CloseHandle(file);
  }
  return CreateFresh(path, share, error);
}

}  // namespace

// Nothing at the path is a success with default status. For a link, the target's values overwrite
// those in data, so the code at the end serves both cases; a link whose target cannot be opened is
// an error, with isLink already set.
bool ReadStatus(const std::u16string& path, FileStatus& status, FileError& error) {
  status = FileStatus();
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Long(path).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD code = GetLastError();
    if (IsMissing(code)) return true;
    return Failed(error, "GetFileAttributesExW", code);
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link: describe what it points to.
    status.isLink = true;
    // Access 0 is enough to query attributes. FILE_FLAG_BACKUP_SEMANTICS is needed to open a
    // folder at all, and leaving out FILE_FLAG_OPEN_REPARSE_POINT makes the call follow the link.
    Win32File target(CreateFileW(Long(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target.Valid()) return FailedNow(error, "CreateFileW");
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(target.Get(), &info)) {
      return FailedNow(error, "GetFileInformationByHandle");
    }
    data.dwFileAttributes = info.dwFileAttributes;
    data.nFileSizeHigh = info.nFileSizeHigh;
    data.nFileSizeLow = info.nFileSizeLow;
    data.ftLastWriteTime = info.ftLastWriteTime;
  }
  status.kind = KindOf(data.dwFileAttributes);
  if (status.kind == EntryKind::File) {
    status.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  status.writeTime = TicksOf(data.ftLastWriteTime);
  return true;
}

// MOVEFILE_COPY_ALLOWED is not passed, so moving a file to another volume fails instead of turning
// into a copy that could stop halfway.
bool MovePath(const std::u16string& from, const std::u16string& to, unsigned flags,
              FileError& error) {
  DWORD systemFlags = 0;
  if (flags & kMoveReplaceExisting) systemFlags |= MOVEFILE_REPLACE_EXISTING;
  if (flags & kMoveWriteThrough) systemFlags |= MOVEFILE_WRITE_THROUGH;
  if (MoveFileExW(Long(from).c_str(), Long(to).c_str(), systemFlags)) return true;
  const DWORD code = GetLastError();
  // A read-only target refuses to be replaced: clear the flag and try once more, and put
  // it back should the move still fail.
  if (code == ERROR_ACCESS_DENIED && (flags & kMoveReplaceExisting) && ClearReadOnly(to)) {
    if (MoveFileExW(Long(from).c_str(), Long(to).c_str(), systemFlags)) return true;
    // Saved before RestoreReadOnly, whose own calls could replace it. The error then names the
    // reason for the second attempt's failure, not the access error of the first.
    const DWORD again = GetLastError();
    RestoreReadOnly(to);
    return Failed(error, "MoveFileExW", again);
  }
  return Failed(error, "MoveFileExW", code);
}

// A read-only file refuses deletion, so the flag is cleared for one more try and put back if that
// fails too. A missing file is an error here, unlike in RemoveEntry.
bool RemoveFile(const std::u16string& path, FileError& error) {
  if (DeleteFileW(Long(path).c_str())) return true;
  const DWORD code = GetLastError();
  if (code == ERROR_ACCESS_DENIED && ClearReadOnly(path)) {
    if (DeleteFileW(Long(path).c_str())) return true;
    const DWORD again = GetLastError();
    RestoreReadOnly(path);
    return Failed(error, "DeleteFileW", again);
  }
  return Failed(error, "DeleteFileW", code);
}

bool RemoveEmptyFolder(const std::u16string& path, FileError& error) {
  if (!RemoveDirectoryW(Long(path).c_str())) return FailedNow(error, "RemoveDirectoryW");
  return true;
}

bool MakeFolders(const std::u16string& path, FileError& error) {
  if (path.empty()) return Failed(error, "CreateDirectoryW", ERROR_PATH_NOT_FOUND);
  // Each prefix of the full path after its root (a drive, or a share), then the whole path.
  const std::u16string full = Win32LongPath(path);
  std::size_t root = 0;
  if (full.rfind(u"\\\\?\\UNC\\", 0) == 0) {
    // The prefix has 8 characters, so the search starts at the server name; the next backslash
    // ends the server and the one after it ends the share. In \\?\UNC\srv\share\a these are at 11
    // and 17, so root is 17. With no folder after the share, root is the full length and the loop
    // has nothing to create.
    root = full.find(u'\\', 8);
    if (root != std::u16string::npos) root = full.find(u'\\', root + 1);
    if (root == std::u16string::npos) root = full.size();
  } else if (full.rfind(u"\\\\?\\", 0) == 0) {
    root = std::min<std::size_t>(full.size(), 6);  // \\?\C:
  }
  // For \\?\C:\a\b root is 6, and the prefixes tried are \\?\C:\a and \\?\C:\a\b. The drive itself
  // is skipped, because the prefix that would end after its backslash is ruled out by the check of
  // the preceding character.
  for (std::size_t at = root + 1; at <= full.size(); ++at) {
    if (at < full.size() && full[at] != u'\\' && full[at] != u'/') continue;
    if (full[at - 1] == u'\\' || full[at - 1] == u'/') continue;
    const std::u16string prefix = full.substr(0, at);
    // Looking before creating lets existing folders pass even where the user may not create
    // anything, such as the upper levels of a path. A file in the way is reported as
    // ERROR_ALREADY_EXISTS.
    const DWORD attributes = GetFileAttributesW(Long(prefix).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      return Failed(error, "CreateDirectoryW", ERROR_ALREADY_EXISTS);
    }
    if (!CreateDirectoryW(Long(prefix).c_str(), nullptr)) {
      const DWORD code = GetLastError();
      // Someone else may have made the folder since the look above. That is as good as making it
      // here, provided it really is a folder.
      if (code == ERROR_ALREADY_EXISTS) {
        const DWORD now = GetFileAttributesW(Long(prefix).c_str());
        if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) continue;
      }
      return Failed(error, "CreateDirectoryW", code);
    }
  }
  return true;
}

bool FreeDiskSpace(const std::u16string& folder, std::uint64_t& freeBytes, FileError& error) {
  ULARGE_INTEGER available;
  std::wstring root = Long(folder);
  // GetDiskFreeSpaceExW requires the trailing backslash for a network share. The value asked for
  // is what the calling user may use, which a quota can make smaller than the free space of the
  // volume.
  if (!root.empty() && root.back() != L'\\') root += L'\\';
  if (!GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) {
    return FailedNow(error, "GetDiskFreeSpaceExW");
  }
  freeBytes = available.QuadPart;
  return true;
}

// Lists one level, without "." and "..", sorted by UTF-16 units. FindExInfoBasic leaves out the
// short 8.3 names, which are not used here. On an error midway, entries holds the unsorted part
// read so far.
bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>& entries,
                FileError& error) {
  entries.clear();
  const std::u16string pattern = JoinPath(folder, u"*");
  WIN32_FIND_DATAW data;
  FindSearch search(FindFirstFileExW(Long(pattern).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                 nullptr, 0));
  if (!search) return FailedNow(error, "FindFirstFileExW");
  do {
    std::u16string name(reinterpret_cast<const char16_t*>(data.cFileName));
    // In a do-while loop, continue jumps to the condition, so FindNextFileW still runs and the
    // search moves on.
    if (name == u"." || name == u"..") continue;
    FolderEntry entry;
    entry.name = name;
    entry.path = JoinPath(folder, name);
    // For a link, the kind comes from the link's own attributes and the target is not opened: a
    // junction is a Folder, and a link to a file is a File whose size stays at its default.
    entry.kind = KindOf(data.dwFileAttributes);
    entry.isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (entry.kind == EntryKind::File && !entry.isLink) {
      entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    entry.writeTime = TicksOf(data.ftLastWriteTime);
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search.Get(), &data));
  // The loop ends on the last entry and on an error alike; ERROR_NO_MORE_FILES marks the normal
  // end. The code must be read before any other Win32 call.
  const DWORD code = GetLastError();
  if (code != ERROR_NO_MORE_FILES) return Failed(error, "FindNextFileW", code);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

namespace {

bool ReadAll(HANDLE file, std::uint64_t maxBytes, std::string& bytes, FileError& error) {
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) return FailedNow(error, "ReadFile");
    if (got == 0) break;
    // Checked before the append, so bytes stays within maxBytes even if the file has grown since
    // ReadRegularFile looked at its size. A read of 0 bytes is the end of the file.
    if (bytes.size() + got > maxBytes) return Failed(error, "ReadFile", ERROR_FILE_TOO_LARGE);
    bytes.append(buffer, got);
  }
  return true;
}

}  // namespace

// Follows links, as no reparse flag is passed. Sharing everything allows the file to be read while
// another program has it open for writing, so the size checked here is a first barrier and ReadAll
// applies the limit again.
bool ReadRegularFile(const std::u16string& path, std::uint64_t maxBytes, std::string& bytes,
                     FileError& error) {
  bytes.clear();
  Win32File file(CreateFileW(Long(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return FailedNow(error, "CreateFileW");
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.Get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Failed(error, "CreateFileW", ERROR_INVALID_FUNCTION);
  }
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > maxBytes) return Failed(error, "CreateFileW", ERROR_FILE_TOO_LARGE);
  // One allocation of the right size rather than doublings that copy megabytes.
  bytes.reserve(static_cast<std::size_t>(size));
  return ReadAll(file.Get(), maxBytes, bytes, error);
}

// Shortens but never extends: a file already at or below size is left alone with success. Links
// and files with several names are refused, judged on the handle.
bool ShortenFile(const std::u16string& path, std::uint64_t size, FileError& error) {
  Win32File file(CreateFileW(Long(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.Valid()) return FailedNow(error, "CreateFileW");
  std::uint64_t now = 0;
  if (!IsPlainFile(file.Get(), now)) return Failed(error, "CreateFileW", ERROR_INVALID_PARAMETER);
  if (now <= size) return true;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts at the current file pointer, so the pointer has to be moved to size first.
  if (!SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN)) return FailedNow(error, "SetFilePointerEx");
  if (!SetEndOfFile(file.Get())) return FailedNow(error, "SetEndOfFile");
  return true;
}

bool ClearOddEntry(const std::u16string& path, FileError& error) {
  const DWORD attributes = GetFileAttributesW(Long(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    return IsMissing(code) ? true : Failed(error, "GetFileAttributesW", code);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return Failed(error, "CreateFileW", ERROR_ACCESS_DENIED);
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // Attributes alone do not show the number of hard links, so the file is opened to count them.
    // A file that cannot be opened or is not plain goes on to RemoveEntry, as a link does
    // directly.
    Win32File file(CreateFileW(Long(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    std::uint64_t size = 0;
    if (file.Valid() && IsPlainFile(file.Get(), size)) return true;
  }
  return RemoveEntry(path, error);
}

// The previous entry is deleted before writing begins, so a later failure leaves a partial new
// file and not the old content. FILE_SHARE_READ keeps others from writing to or deleting the file
// until it is closed.
bool WriteWholeFile(const std::u16string& path, std::string_view bytes, bool flushToDisk,
                    FileError& error) {
  Win32File file(CreateFresh(path, FILE_SHARE_READ, error));
  if (!file.Valid()) return false;
  if (!WriteAll(file.Get(), bytes.data(), bytes.size(), error)) return false;
  if (flushToDisk && !FlushFileBuffers(file.Get())) return FailedNow(error, "FlushFileBuffers");
  if (!file.Close()) return FailedNow(error, "CloseHandle");
  return true;
}

bool AppendToFile(const std::u16string& path, std::string_view bytes, FileError& error) {
  std::uint64_t size = 0;
  // Shares everything, unlike OutputFile::Resume, so several writers can have the file open for
  // appending at once.
  Win32File file(OpenPlainOrFresh(path, kShareAll, size, error));
  if (!file.Valid()) return false;
  if (!WriteAll(file.Get(), bytes.data(), bytes.size(), error)) return false;
  if (!file.Close()) return FailedNow(error, "CloseHandle");
  return true;
}

bool NativeFileTraits::Close(void* file) { return CloseHandle(static_cast<HANDLE>(file)) != FALSE; }

namespace {
// An opened file as an OutputFile holds it: nullptr when the opening failed.
void* Held(HANDLE file) { return file == INVALID_HANDLE_VALUE ? nullptr : file; }
}  // namespace

// The old file is closed before the new one opens: the two may be the same file, which
// shares no writing.
bool OutputFile::Create(const std::u16string& path, FileError& error) {
  file_.Reset();
  file_.Reset(Held(CreateFresh(path, FILE_SHARE_READ, error)));
  return file_.Valid();
}

// size receives the bytes already in the file, or 0 for a fresh one. While it is held, others may
// read the file but not write to it, so that count stays right until this object writes.
bool OutputFile::Resume(const std::u16string& path, std::uint64_t& size, FileError& error) {
  file_.Reset();
  file_.Reset(Held(OpenPlainOrFresh(path, FILE_SHARE_READ, size, error)));
  return file_.Valid();
}

bool OutputFile::Write(const void* data, std::size_t size, FileError& error) {
  if (!file_) return Failed(error, "WriteFile", ERROR_INVALID_HANDLE);
  return WriteAll(static_cast<HANDLE>(file_.Get()), static_cast<const char*>(data), size, error);
}

bool ReadAtOffset(void* handle, std::uint64_t offset, void* buffer, std::size_t size, std::size_t& got,
                  FileError& error) {
  got = 0;
  if (!handle) return Failed(error, "ReadFile", ERROR_INVALID_HANDLE);
  // On a handle opened for synchronous use, the OVERLAPPED structure just carries the position. An
  // offset of 5 GiB splits into OffsetHigh 1 and Offset 1,073,741,824.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD n = 0;
  // At most 1 GiB is read per call, so got can be less than size even far from the end of the
  // file, and a caller that needs it all must loop.
  const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  if (!ReadFile(static_cast<HANDLE>(handle), buffer, want, &n, &at)) {
    const DWORD code = GetLastError();
    // Reading at or past the end with an OVERLAPPED position fails with this code. It is turned
    // into success with got at 0, the same result that pread gives in the POSIX backend.
    if (code == ERROR_HANDLE_EOF) return true;
    return Failed(error, "ReadFile", code);
  }
  got = n;
  return true;
}

bool OutputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t& got,
                        FileError& error) {
  return ReadAtOffset(file_.Get(), offset, buffer, size, got, error);
}

// Does nothing here. The call is a hint in the POSIX backend too, so callers get durability from
// Flush on both platforms.
void OutputFile::StartWriteback(std::uint64_t, std::uint64_t) {}

bool OutputFile::Flush(FileError& error) {
  if (!file_) return Failed(error, "FlushFileBuffers", ERROR_INVALID_HANDLE);
  if (!FlushFileBuffers(static_cast<HANDLE>(file_.Get()))) return FailedNow(error, "FlushFileBuffers");
  return true;
}

// No folder is synced on Windows; the call reports success so that shared code can make it on both
// platforms.
bool SyncFolder(const std::u16string&, FileError&) { return true; }

bool OutputFile::Close(FileError& error) {
  if (!file_.Close()) return FailedNow(error, "CloseHandle");
  return true;
}

}  // namespace vyr::patcher
