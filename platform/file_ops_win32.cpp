// Win32 backend of the file operations.
#include <windows.h>

#include <algorithm>

#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/utf.h"

namespace vyr::patcher {
namespace {

const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

bool Failed(FileError& error, const char* step, DWORD code) {
  error.step = step;
  error.code = code;
  return false;
}

bool FailedNow(FileError& error, const char* step) { return Failed(error, step, GetLastError()); }

std::uint64_t Ticks(const FILETIME& t) {
  return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

bool IsMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Owns one file HANDLE.
struct Handle {
  HANDLE value = INVALID_HANDLE_VALUE;
  explicit Handle(HANDLE h) : value(h) {}
  ~Handle() {
    if (value != INVALID_HANDLE_VALUE) CloseHandle(value);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool Valid() const { return value != INVALID_HANDLE_VALUE; }
  BOOL Release() {
    BOOL ok = CloseHandle(value);
    value = INVALID_HANDLE_VALUE;
    return ok;
  }
};

// Owns one FindFirstFileW search.
struct Search {
  HANDLE value;
  explicit Search(HANDLE h) : value(h) {}
  ~Search() {
    if (value != INVALID_HANDLE_VALUE) FindClose(value);
  }
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;
};

EntryKind KindOf(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folder : EntryKind::File;
}

bool WriteAll(HANDLE file, const char* data, std::size_t size, FileError& error) {
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) return FailedNow(error, "WriteFile");
    if (written == 0) return Failed(error, "WriteFile", ERROR_WRITE_FAULT);
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

bool ReadStatus(const std::u16string& path, FileStatus& status, FileError& error) {
  status = FileStatus();
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &data)) {
    const DWORD code = GetLastError();
    if (IsMissing(code)) return true;
    return Failed(error, "GetFileAttributesExW", code);
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link: describe what it points to.
    status.isLink = true;
    Handle target(CreateFileW(Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target.Valid()) return FailedNow(error, "CreateFileW");
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(target.value, &info)) {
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
  status.writeTime = Ticks(data.ftLastWriteTime);
  return true;
}

bool MovePath(const std::u16string& from, const std::u16string& to, unsigned flags,
              FileError& error) {
  DWORD systemFlags = 0;
  if (flags & kMoveReplaceExisting) systemFlags |= MOVEFILE_REPLACE_EXISTING;
  if (flags & kMoveWriteThrough) systemFlags |= MOVEFILE_WRITE_THROUGH;
  if (!MoveFileExW(Wide(from), Wide(to), systemFlags)) return FailedNow(error, "MoveFileExW");
  return true;
}

bool RemoveFile(const std::u16string& path, FileError& error) {
  if (!DeleteFileW(Wide(path))) return FailedNow(error, "DeleteFileW");
  return true;
}

bool MakeFolders(const std::u16string& path, FileError& error) {
  if (path.empty()) return Failed(error, "CreateDirectoryW", ERROR_PATH_NOT_FOUND);
  // Each prefix that ends before a separator, then the whole path; a drive ("C:") is a
  // folder that exists.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != u'\\' && path[at] != u'/') continue;
    if (path[at - 1] == u'\\' || path[at - 1] == u'/') continue;
    const std::u16string prefix = path.substr(0, at);
    const DWORD attributes = GetFileAttributesW(Wide(prefix));
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      return Failed(error, "CreateDirectoryW", ERROR_ALREADY_EXISTS);
    }
    if (!CreateDirectoryW(Wide(prefix), nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_ALREADY_EXISTS) {
        const DWORD now = GetFileAttributesW(Wide(prefix));
        if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) continue;
      }
      return Failed(error, "CreateDirectoryW", code);
    }
  }
  return true;
}

bool FreeDiskSpace(const std::u16string& folder, std::uint64_t& freeBytes, FileError& error) {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(Wide(folder), &available, nullptr, nullptr)) {
    return FailedNow(error, "GetDiskFreeSpaceExW");
  }
  freeBytes = available.QuadPart;
  return true;
}

bool SetWriteTime(const std::u16string& path, std::uint64_t writeTime, FileError& error) {
  Handle file(CreateFileW(Wide(path), FILE_WRITE_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.Valid()) return FailedNow(error, "CreateFileW");
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(writeTime);
  time.dwHighDateTime = static_cast<DWORD>(writeTime >> 32);
  if (!SetFileTime(file.value, nullptr, nullptr, &time)) return FailedNow(error, "SetFileTime");
  return true;
}

bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>& entries,
                FileError& error) {
  entries.clear();
  const std::u16string pattern = JoinPath(folder, u"*");
  WIN32_FIND_DATAW data;
  Search search(FindFirstFileExW(Wide(pattern), FindExInfoBasic, &data, FindExSearchNameMatch,
                                 nullptr, 0));
  if (search.value == INVALID_HANDLE_VALUE) return FailedNow(error, "FindFirstFileExW");
  do {
    std::u16string name(reinterpret_cast<const char16_t*>(data.cFileName));
    if (name == u"." || name == u"..") continue;
    FolderEntry entry;
    entry.name = name;
    entry.path = JoinPath(folder, name);
    entry.kind = KindOf(data.dwFileAttributes);
    entry.isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (entry.kind == EntryKind::File && !entry.isLink) {
      entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
    entry.writeTime = Ticks(data.ftLastWriteTime);
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search.value, &data));
  const DWORD code = GetLastError();
  if (code != ERROR_NO_MORE_FILES) return Failed(error, "FindNextFileW", code);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

bool ReadWholeFile(const std::u16string& path, std::string& bytes, FileError& error) {
  bytes.clear();
  Handle file(CreateFileW(Wide(path), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return FailedNow(error, "CreateFileW");
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.value, buffer, sizeof buffer, &got, nullptr)) {
      return FailedNow(error, "ReadFile");
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return true;
}

bool WriteWholeFile(const std::u16string& path, std::string_view bytes, bool flushToDisk,
                    FileError& error) {
  Handle file(CreateFileW(Wide(path), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return FailedNow(error, "CreateFileW");
  if (!WriteAll(file.value, bytes.data(), bytes.size(), error)) return false;
  if (flushToDisk && !FlushFileBuffers(file.value)) return FailedNow(error, "FlushFileBuffers");
  if (!file.Release()) return FailedNow(error, "CloseHandle");
  return true;
}

bool AppendToFile(const std::u16string& path, std::string_view bytes, FileError& error) {
  Handle file(CreateFileW(Wide(path), FILE_APPEND_DATA,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return FailedNow(error, "CreateFileW");
  if (!WriteAll(file.value, bytes.data(), bytes.size(), error)) return false;
  if (!file.Release()) return FailedNow(error, "CloseHandle");
  return true;
}

OutputFile::~OutputFile() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool OutputFile::Open(const std::u16string& path, bool append, FileError& error) {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  const DWORD access = append ? FILE_APPEND_DATA : GENERIC_WRITE;
  const DWORD disposition = append ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE file = CreateFileW(Wide(path), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FailedNow(error, "CreateFileW");
  handle_ = file;
  return true;
}

bool OutputFile::Write(const void* data, std::size_t size, FileError& error) {
  if (!handle_) return Failed(error, "WriteFile", ERROR_INVALID_HANDLE);
  return WriteAll(static_cast<HANDLE>(handle_), static_cast<const char*>(data), size, error);
}

bool OutputFile::Close(FileError& error) {
  if (!handle_) return true;
  BOOL ok = CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  if (!ok) return FailedNow(error, "CloseHandle");
  return true;
}

bool OutputFile::IsOpen() const { return handle_ != nullptr; }

}  // namespace vyr::patcher
