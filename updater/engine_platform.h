// The few platform calls the engine makes itself: the boot clock for the manifest query,
// and the writer of partial downloads. One backend file per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vyr::patcher {

// Milliseconds since the system started (GetTickCount64 on Windows).
std::uint64_t MillisecondsSinceBoot();

// A partial download open for binary writing, shared so that other processes can read
// and write it meanwhile. Closed by Close() or the destructor.
class PartFile {
 public:
  PartFile() = default;
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Appends when append is true, otherwise truncates (creating the file when missing).
  bool Open(const std::u16string& path, bool append);
  // False when not every byte could be written.
  bool Write(const void* data, std::size_t length);
  void Close();

 private:
#ifdef _WIN32
  void* handle = nullptr;
#else
  int fd = -1;
#endif
};

}  // namespace vyr::patcher
