// File steps of vyr-publish beyond the shared file layer (platform/file_ops.h): writing a
// file in one step, the private key's owner-only file, and the terminal test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace vyr::publish {

// Creates path (which must not exist yet) readable and writable by its owner only, and
// writes data to it. Used for the private key.
bool WriteOwnerOnlyFile(const std::filesystem::path& path, std::string_view data, std::string& error);

// Writes data under a temporary name beside path, flushes it to disk and moves it to path
// in one step, so that a reader sees the old file or the new one, never a mix. Without
// replace, an existing path makes it fail and stays as it was.
bool WriteFileInOneStep(const std::filesystem::path& path, std::string_view data, bool replace,
                        std::string& error);

// Whether files/<hex> already holds a blob, which is then checked to be a file of the
// expected size (a blob is never rewritten; one of another size is damaged). False with
// error when the blob cannot be checked or is damaged.
bool CheckStoredBlob(const std::filesystem::path& blob, std::uint64_t size, bool& present, std::string& error);

// True when the file's permission bits let anyone but its owner read it (POSIX only;
// Windows access rules are not bits and are left to the folder).
bool OthersMayRead(const std::filesystem::path& path);

// True when the stream goes to a terminal (progress then redraws one line).
bool IsTerminal(std::FILE* stream);

}  // namespace vyr::publish
