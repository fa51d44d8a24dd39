// A read at an offset of an open file, shared by the platform's file classes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_ops.h"

namespace vyr::patcher {

// Up to size bytes at offset; got is 0 past the end. The handle is a file descriptor on
// POSIX and a HANDLE on Windows (where the read moves the handle's position).
#ifdef _WIN32
bool ReadAtOffset(void* handle, std::uint64_t offset, void* buffer, std::size_t size, std::size_t& got,
                  FileError& error);
#else
bool ReadAtOffset(int fd, std::uint64_t offset, void* buffer, std::size_t size, std::size_t& got, FileError& error);
#endif

}  // namespace vyr::patcher
