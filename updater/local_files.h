// Paths and texts of the local installation: the running program, UTF-8/UTF-16
// conversion, where a manifest path and its partial download live, and file times.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vyr::patch {
struct FileEntry;
}

namespace vyr::patcher {

// The separator this platform's paths use between a folder and a name.
#ifdef _WIN32
inline constexpr char16_t kPathSeparator = u'\\';
#else
inline constexpr char16_t kPathSeparator = u'/';
#endif

// Full path of the running executable (GetModuleFileNameW; /proc/self/exe on Linux).
std::u16string ModulePath();

// The folder of the running executable, without a trailing separator.
std::u16string LauncherDirectory();

// Everything before the last separator ("\" or "/" on Windows, "/" elsewhere); empty
// when there is none.
std::u16string ParentPath(const std::u16string& path);

// Everything after the last separator.
std::u16string FileNameOf(const std::u16string& path);

// dir + separator + name.
std::u16string JoinPath(const std::u16string& dir, std::u16string_view name);

// The launcher's own folder for its files: launcherDir + separator + "data".
std::u16string DataDirectory(const std::u16string& launcherDir);

// UTF-16 to UTF-8; every unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16; invalid sequences become U+FFFD the way Windows' MultiByteToWideChar
// replaces them.
std::u16string ToUtf16(std::string_view bytes);

// launcherDir + separator + the manifest path in UTF-16; the path keeps its "/".
std::u16string InstallPath(const std::u16string& launcherDir, std::string_view path);

// InstallPath of the entry + "." + first 4 digest bytes in hex + ".part".
std::u16string PartPath(const std::u16string& launcherDir, const vyr::patch::FileEntry& entry);

// Last-write time in 100 ns ticks since 1601-01-01 UTC; 0 when it cannot be read.
std::uint64_t LastWriteTime(const std::u16string& path);

}  // namespace vyr::patcher
