#include <windows.h>

#include <io.h>

#include "patch/crypto.h"
#include "patch/hex.h"
#include "tools/vyr-publish/file_ops.h"

namespace vyr::publish {
namespace {

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Close() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle == INVALID_HANDLE_VALUE || CloseHandle(handle);
  }

 private:
  HANDLE handle_;
};

std::string SystemError(const std::filesystem::path& path, const char* step) {
  return path.string() + ": " + step + " failed (" + std::to_string(GetLastError()) + ")";
}

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    DWORD piece = data.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (!WriteFile(file, data.data(), piece, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

// A new file no other process can open while it is being written.
HANDLE CreateNew(const std::filesystem::path& path) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// The file takes the folder's inherited access rules; a key folder under the user's
// profile is readable by that user (and administrators) only.
bool WriteOwnerOnlyFile(const std::filesystem::path& path, std::string_view data, std::string& error) {
  FileHandle file(CreateNew(path));
  if (!file.ok()) {
    error = SystemError(path, "create");
    return false;
  }
  if (!WriteAll(file.get(), data) || !FlushFileBuffers(file.get()) || !file.Close()) {
    error = SystemError(path, "write");
    return false;
  }
  return true;
}

bool WriteFileReplacing(const std::filesystem::path& path, std::string_view data, std::string& error) {
  std::uint8_t tag[4];
  patch::RandomBytes(tag, sizeof tag);
  std::filesystem::path temporary = path;
  temporary += "." + patch::ToHex(tag, sizeof tag) + ".tmp";
  FileHandle file(CreateNew(temporary));
  if (!file.ok()) {
    error = SystemError(temporary, "create");
    return false;
  }
  bool ok = WriteAll(file.get(), data) && FlushFileBuffers(file.get());
  ok = file.Close() && ok;
  if (!ok) {
    error = SystemError(temporary, "write");
    DeleteFileW(temporary.c_str());
    return false;
  }
  if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = SystemError(path, "replace");
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

bool OthersMayRead(const std::filesystem::path&) { return false; }

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

}  // namespace vyr::publish
