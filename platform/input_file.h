// A file open for reading while other processes may read and write it, with the status
// of the open file itself: what was read is described by the same handle, not by a
// second look at the path (which may have changed meanwhile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_ops.h"
#include "platform/owned_handle.h"

namespace vyr::patcher {

// Size and last-write time of an open file (links followed by the opening).
struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t writeTime = 0;  // 100 ns ticks since 1601-01-01 UTC (platform/file_time.h)
  bool operator==(const FileStamp& other) const {
    return size == other.size && writeTime == other.writeTime;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens a regular file (links followed); a folder or a path no file can have fails.
  bool Open(const std::u16string& path, FileError& error);
  // Reads up to size bytes; got is 0 at the end of the file.
  bool Read(void* buffer, std::size_t size, std::size_t& got, FileError& error);
  // Reads up to size bytes at offset; got is 0 past the end. On Windows it moves where
  // Read goes on (the position follows the read), so a file is read one way or the other.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t& got, FileError& error);
  // The open file's size and write time now.
  bool Stamp(FileStamp& stamp, FileError& error) const;
  // ... and as they were when it was opened, from the opening's own look at the handle.
  const FileStamp& Opened() const { return opened_; }

 private:
  NativeFile file_;
  FileStamp opened_;
};

}  // namespace vyr::patcher
