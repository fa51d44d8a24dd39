/*
 * Each path question makes one ReadStatus call and folds a failed read into its yes or no, so
 * callers never see the error itself.
 */
#include "updater/stage_files.h"

#include <chrono>
#include <thread>

#include "platform/file_ops.h"

namespace vyr::patcher {

bool PresentOrUnreadable(const std::u16string& path) {
  FileStatus status;
  FileError error;
  // A path that is simply absent counts as gone only when the read succeeds and reports Missing; a
  // failed read short-circuits to true.
  return !ReadStatus(path, status, error) || status.kind != EntryKind::Missing;
}

bool IsFolder(const std::u16string& path) {
  FileStatus status;
  FileError error;
  return ReadStatus(path, status, error) && status.kind == EntryKind::Folder;
}

bool RegularFileSize(const std::u16string& path, std::uint64_t& size) {
  FileStatus status;
  FileError error;
  // On false, size keeps whatever the caller had in it.
  if (!ReadStatus(path, status, error) || status.kind != EntryKind::File) return false;
  size = status.size;
  return true;
}

bool RegularFileSizeAndTime(const std::u16string& path, std::uint64_t& size, std::uint64_t& writeTime) {
  FileStatus status;
  FileError error;
  if (!ReadStatus(path, status, error) || status.kind != EntryKind::File) return false;
  size = status.size;
  writeTime = status.writeTime;
  return true;
}

std::uint64_t CheckedWriteTime(const std::u16string& path) {
  std::uint64_t size = 0;
  std::uint64_t writeTime = 0;
  return RegularFileSizeAndTime(path, size, writeTime) ? writeTime : 0;
}

void RemoveQuietly(const std::u16string& path) {
  FileError ignored;
  RemoveFile(path, ignored);
}

void PauseUnless(const std::atomic<bool>& stop, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Sleeping in 10 ms slices bounds how late a stop is noticed, but can overshoot: 25 ms takes
  // three slices, about 30. Zero or negative ms returns without sleeping.
  while (!stop.load() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace vyr::patcher
