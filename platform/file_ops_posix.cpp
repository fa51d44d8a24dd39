// POSIX backend of the file operations: paths are the UTF-8 forms of the UTF-16 paths.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/file_ops.h"
#include "platform/file_time.h"
#include "platform/handles_posix.h"
#include "platform/read_at.h"
#include "platform/paths.h"
#include "platform/utf.h"

namespace vyr::patcher {
namespace {

// Seconds from 1601-01-01 to 1970-01-01.

std::string Native(const std::u16string& path) { return ToUtf8(path); }

// Returns false in every case, so a caller can record the step and the code and leave in one
// return statement. The code is an argument, which lets callers pass errno as it stood at the
// failure or a value of their own choosing.
bool Failed(FileError& error, const char* step, int code) {
  error.step = step;
  error.code = static_cast<std::uint32_t>(code);
  return false;
}


EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

// Takes the result of stat or lstat. The size is filled in for regular files alone; what st_size
// holds for folders or devices is not a byte count of content, so those report 0.
void FillStatus(const struct stat& st, FileStatus& status) {
  status.kind = KindOf(st.st_mode);
  status.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
  status.writeTime = WriteTicks(st);
}

// Opens path just to call fsync on it. The caller picks the flags, so the same routine serves a
// regular file and, with O_DIRECTORY, a folder whose entries must reach the disk.
bool SyncPath(const std::string& path, int flags, const char* step, FileError& error) {
  Descriptor file(open(path.c_str(), flags | O_CLOEXEC));
  if (!file) return Failed(error, step, errno);
  if (fsync(file.Get()) != 0) return Failed(error, "fsync", errno);
  return true;
}

// Cuts at the last slash: "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".", so the result
// can be opened as a folder in each of these cases.
std::string FolderOf(const std::string& path) {
  std::size_t at = path.find_last_of('/');
  if (at == std::string::npos) return ".";
  if (at == 0) return "/";
  return path.substr(0, at);
}

// write may take fewer bytes than asked, so the loop advances by what was accepted until nothing
// is left. An interrupted call (EINTR) wrote nothing and is repeated. On an error, the bytes
// written so far stay in the file.
bool WriteAll(int fd, const char* data, std::size_t size, FileError& error) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Failed(error, "write", errno);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

// A missing entry is not an error: the result is true and status keeps its defaults. lstat comes
// first so that a link can be noticed; stat then replaces st with the target's data, so kind, size
// and time describe the target. A link whose target is gone fails with "stat", with isLink already
// set.
bool ReadStatus(const std::u16string& path, FileStatus& status, FileError& error) {
  status = FileStatus();
  const std::string native = Native(path);
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return true;
    return Failed(error, "lstat", errno);
  }
  if (S_ISLNK(st.st_mode)) {
    status.isLink = true;
    if (stat(native.c_str(), &st) != 0) return Failed(error, "stat", errno);
  }
  FillStatus(st, status);
  return true;
}

// With kMoveWriteThrough the order matters: the source's content is synced before the rename and
// the target's folder after it. Otherwise a crash could leave the new name on the disk with
// content that had not been written yet.
bool MovePath(const std::u16string& from, const std::u16string& to, unsigned flags,
              FileError& error) {
  const std::string source = Native(from);
  const std::string target = Native(to);
  if (flags & kMoveWriteThrough) {
    struct stat st;
    if (lstat(source.c_str(), &st) != 0) return Failed(error, "lstat", errno);
    if (S_ISREG(st.st_mode) && !SyncPath(source, O_RDONLY, "open", error)) return false;
  }
  if (flags & kMoveReplaceExisting) {
    if (rename(source.c_str(), target.c_str()) != 0) return Failed(error, "rename", errno);
  } else {
    // RENAME_NOREPLACE makes the check for an existing target and the rename one atomic step; a
    // separate check beforehand would leave a gap in which the target could appear.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) return Failed(error, "renameat2", errno);
      // A file system without RENAME_NOREPLACE: a hard link cannot replace either.
      if (link(source.c_str(), target.c_str()) != 0) return Failed(error, "link", errno);
      // Between link and unlink the file has both names. If unlink fails, the move reports an
      // error and both names remain. Folders cannot take this way, since link refuses them.
      if (unlink(source.c_str()) != 0) return Failed(error, "unlink", errno);
    }
  }
  if (flags & kMoveWriteThrough) {
    if (!SyncPath(FolderOf(target), O_RDONLY | O_DIRECTORY, "open", error)) return false;
  }
  return true;
}

bool RemoveFile(const std::u16string& path, FileError& error) {
  if (unlink(Native(path).c_str()) != 0) return Failed(error, "unlink", errno);
  return true;
}

bool RemoveEmptyFolder(const std::u16string& path, FileError& error) {
  if (rmdir(Native(path).c_str()) != 0) return Failed(error, "rmdir", errno);
  return true;
}

// Creates the missing folders from the outermost inwards. For "/a//b" the prefixes tried are "/a"
// and "/a//b": the scan starts at 1, so a leading slash gives no empty prefix, and a slash that
// follows another is skipped. Folders made before a failure are left in place.
bool MakeFolders(const std::u16string& path, FileError& error) {
  const std::string native = Native(path);
  if (native.empty()) return Failed(error, "mkdir", ENOENT);
  // Each prefix that ends before a "/", then the whole path.
  for (std::size_t at = 1; at <= native.size(); ++at) {
    if (at < native.size() && native[at] != '/') continue;
    if (at < native.size() && native[at - 1] == '/') continue;
    const std::string prefix = native.substr(0, at);
    if (mkdir(prefix.c_str(), 0777) == 0) continue;
    const int code = errno;
    struct stat st;
    // An existing folder is fine, also one that another process made a moment ago. stat follows
    // links, so a link to a folder counts as a folder. Anything else under that name is reported
    // as ENOTDIR rather than EEXIST.
    if (code == EEXIST && stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return Failed(error, "mkdir", code == EEXIST ? ENOTDIR : code);
  }
  return true;
}

bool FreeDiskSpace(const std::u16string& folder, std::uint64_t& freeBytes, FileError& error) {
  struct statvfs info;
  if (statvfs(Native(folder).c_str(), &info) != 0) return Failed(error, "statvfs", errno);
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. The cast comes
  // before the multiplication so that it is done in 64 bits: 2,000,000 blocks of 4096 bytes are
  // 8,192,000,000 bytes, more than 32 bits hold.
  freeBytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  return true;
}

// Lists one level, without "." and "..", sorted by the UTF-16 units of the names because readdir
// promises no order. When it fails midway, entries holds the unsorted part read so far.
bool ListFolder(const std::u16string& folder, std::vector<FolderEntry>& entries,
                FileError& error) {
  entries.clear();
  const std::string native = Native(folder);
  DirStream stream(opendir(native.c_str()));
  if (!stream) return Failed(error, "opendir", errno);
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end.
    // Clearing errno before each call is what tells the two apart.
    errno = 0;
    struct dirent* item = readdir(stream.Get());
    if (!item) {
      if (errno != 0) return Failed(error, "readdir", errno);
      break;
    }
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = ToUtf16(name);
    entry.path = JoinPath(folder, entry.name);
    struct stat st;
    if (fstatat(dirfd(stream.Get()), item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // deleted while listing
      return Failed(error, "fstatat", errno);
    }
    if (S_ISLNK(st.st_mode)) {
      entry.isLink = true;
      struct stat target;
      // For a link the kind comes from the target, or is Other when the target cannot be reached,
      // while the time is the link's own and the size keeps its default. ReadStatus differs here:
      // it takes the time and size from the target too.
      entry.kind = fstatat(dirfd(stream.Get()), item->d_name, &target, 0) == 0
                       ? KindOf(target.st_mode)
                       : EntryKind::Other;
      entry.writeTime = WriteTicks(st);
    } else {
      entry.kind = KindOf(st.st_mode);
      entry.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
      entry.writeTime = WriteTicks(st);
    }
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return true;
}

namespace {

bool ReadAll(int fd, std::uint64_t maxBytes, std::string& bytes, FileError& error) {
  char buffer[65536];
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failed(error, "read", errno);
    }
    if (got == 0) break;
    // The limit is checked before the append, so bytes never grows past maxBytes here.
    // ReadRegularFile has already compared the size, but the file can grow between that check and
    // these reads.
    if (bytes.size() + static_cast<std::uint64_t>(got) > maxBytes) return Failed(error, "read", EFBIG);
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

// Removes whatever is at native unless it is a regular file with one link; a folder is
// an error. plain says whether a plain file was found (and kept).
bool ClearOdd(const std::string& native, bool& plain, FileError& error) {
  plain = false;
  struct stat st;
  if (lstat(native.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    return Failed(error, "lstat", errno);
  }
  if (S_ISDIR(st.st_mode)) return Failed(error, "open", EISDIR);
  // A second hard link means that writing here would also change the file under its other name.
  // Such a file is unlinked, which leaves the other name and its content intact.
  if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
    plain = true;
    return true;
  }
  // The link itself goes, never what it points to.
  if (unlink(native.c_str()) != 0 && errno != ENOENT) return Failed(error, "unlink", errno);
  return true;
}

// A fresh file at native that no link planted there can redirect.
int CreateFresh(const std::string& native, FileError& error) {
  for (int tries = 0; tries < 3; ++tries) {
    struct stat st;
    if (lstat(native.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        Failed(error, "open", EISDIR);
        return -1;
      }
      if (unlink(native.c_str()) != 0 && errno != ENOENT) {
        Failed(error, "unlink", errno);
        return -1;
      }
    }
    // O_EXCL with O_CREAT fails with EEXIST when the name exists in any form, even as a dangling
    // link, so the descriptor belongs to a file made by this very call. EEXIST leads to another
    // round, up to three; other errors end the loop.
    int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;  // something came back in between: clear it again
  }
  Failed(error, "open", errno);
  return -1;
}

// native opened for appending when it is a plain file (judged on the handle), else a
// fresh file; size holds the bytes already there.
int OpenPlainOrFresh(const std::string& native, std::uint64_t& size, FileError& error) {
  size = 0;
  // O_NONBLOCK: opening a FIFO must not wait for a reader.
  // Read access too: a resumed download hashes what it already holds through this handle.
  int fd = open(native.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st;
    // The checks run on the opened descriptor, not on the name, so swapping the entry after the
    // open cannot change the answer. O_NONBLOCK has served its purpose by then and is taken off
    // again.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) {
      int flags = fcntl(fd, F_GETFL);
      if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      size = static_cast<std::uint64_t>(st.st_size);
      return fd;
    }
    close(fd);
  } else if (errno == EISDIR) {
    Failed(error, "open", errno);
    return -1;
  }
  return CreateFresh(native, error);
}

}  // namespace

// Follows links, unlike the functions that write. The kind and size are checked on the descriptor,
// and a file above maxBytes is refused before any memory is reserved for it.
bool ReadRegularFile(const std::u16string& path, std::uint64_t maxBytes, std::string& bytes,
                     FileError& error) {
  bytes.clear();
  // O_NONBLOCK: a FIFO at the name must not hold the reader until a writer comes.
  Descriptor file(open(Native(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file) return Failed(error, "open", errno);
  struct stat st;
  if (fstat(file.Get(), &st) != 0) return Failed(error, "fstat", errno);
  if (!S_ISREG(st.st_mode)) return Failed(error, "open", S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return Failed(error, "open", EFBIG);
  // One allocation of the right size rather than doublings that copy megabytes.
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  return ReadAll(file.Get(), maxBytes, bytes, error);
}

// Cuts a file but never extends it: with size 300, a file of 1000 bytes becomes 300 long and one
// of 200 is left alone with success. Links and files with several names are refused, as the cut
// would show elsewhere.
bool ShortenFile(const std::u16string& path, std::uint64_t size, FileError& error) {
  Descriptor file(open(Native(path).c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file) return Failed(error, "open", errno);
  struct stat st;
  if (fstat(file.Get(), &st) != 0) return Failed(error, "fstat", errno);
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return Failed(error, "open", EINVAL);
  if (static_cast<std::uint64_t>(st.st_size) <= size) return true;
  if (ftruncate(file.Get(), static_cast<off_t>(size)) != 0) return Failed(error, "ftruncate", errno);
  return true;
}

bool ClearOddEntry(const std::u16string& path, FileError& error) {
  bool plain = false;
  return ClearOdd(Native(path), plain, error);
}

// The old entry is removed before the first byte is written, so a failure later on leaves a
// partial new file and not the old content. The result of closing is checked because some file
// systems report write errors that late.
bool WriteWholeFile(const std::u16string& path, std::string_view bytes, bool flushToDisk,
                    FileError& error) {
  Descriptor file(CreateFresh(Native(path), error));
  if (!file) return false;
  if (!WriteAll(file.Get(), bytes.data(), bytes.size(), error)) return false;
  if (flushToDisk && fsync(file.Get()) != 0) return Failed(error, "fsync", errno);
  if (!file.Close()) return Failed(error, "close", errno);
  return true;
}

bool AppendToFile(const std::u16string& path, std::string_view bytes, FileError& error) {
  std::uint64_t size = 0;
  Descriptor file(OpenPlainOrFresh(Native(path), size, error));
  if (!file) return false;
  if (!WriteAll(file.Get(), bytes.data(), bytes.size(), error)) return false;
  if (!file.Close()) return Failed(error, "close", errno);
  return true;
}

bool NativeFileTraits::Close(int fd) { return close(fd) == 0; }

// The old file is closed before the new one opens: the two may be the same file.
bool OutputFile::Create(const std::u16string& path, FileError& error) {
  file_.Reset();
  file_.Reset(CreateFresh(Native(path), error));
  return file_.Valid();
}

// On success, size is the number of bytes already in the file, or 0 when a fresh one had to be
// made. An existing file is opened with O_APPEND, so Write continues at its end wherever ReadAt
// has been reading.
bool OutputFile::Resume(const std::u16string& path, std::uint64_t& size, FileError& error) {
  file_.Reset();
  file_.Reset(OpenPlainOrFresh(Native(path), size, error));
  return file_.Valid();
}

bool OutputFile::Write(const void* data, std::size_t size, FileError& error) {
  if (!file_) return Failed(error, "write", EBADF);
  return WriteAll(file_.Get(), static_cast<const char*>(data), size, error);
}

// pread takes its own offset and leaves the descriptor's position alone. One successful call is
// enough for success, so got may be less than size, and 0 at or past the end of the file; a caller
// that needs it all must loop.
bool ReadAtOffset(int fd, std::uint64_t offset, void* buffer, std::size_t size, std::size_t& got, FileError& error) {
  got = 0;
  if (fd < 0) return Failed(error, "pread", EBADF);
  for (;;) {
    ssize_t n = pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return true;
    }
    if (errno != EINTR) return Failed(error, "pread", errno);
  }
}

bool OutputFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t& got,
                        FileError& error) {
  return ReadAtOffset(file_.Get(), offset, buffer, size, got, error);
}

void OutputFile::StartWriteback(std::uint64_t offset, std::uint64_t length) {
#ifdef __linux__
  // Asks the kernel to start writing the dirty pages of the range without waiting for them. The
  // result is ignored because this is just a hint: it gives no durability, which takes Flush.
  if (file_) sync_file_range(file_.Get(), static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
  (void)offset;
  (void)length;
#endif
}

bool OutputFile::Flush(FileError& error) {
  if (!file_) return Failed(error, "fsync", EBADF);
  if (fsync(file_.Get()) != 0) return Failed(error, "fsync", errno);
  return true;
}

// Makes the folder's entries durable, such as names just created or renamed in it; fsync on a file
// does not cover the folder entry that names it.
bool SyncFolder(const std::u16string& folder, FileError& error) {
  Descriptor dir(open(Native(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return Failed(error, "open", errno);
  if (fsync(dir.Get()) != 0) return Failed(error, "fsync", errno);
  return true;
}

bool OutputFile::Close(FileError& error) {
  if (!file_.Close()) return Failed(error, "close", errno);
  return true;
}

}  // namespace vyr::patcher
