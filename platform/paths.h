// Paths of the running program and of files: separators, joining and splitting, and the
// module's own path. Paths are UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vyr::patcher {

// The separator this platform's paths use between a folder and a name.
#ifdef _WIN32
inline constexpr char16_t kPathSeparator = u'\\';
#else
inline constexpr char16_t kPathSeparator = u'/';
#endif

// Full path of the running executable (GetModuleFileNameW; /proc/self/exe on Linux).
std::u16string ModulePath();

// Everything before the last separator ("\" or "/" on Windows, "/" elsewhere); empty
// when there is none.
std::u16string ParentPath(const std::u16string& path);

// Everything after the last separator.
std::u16string FileNameOf(const std::u16string& path);

// dir + separator + name; no second separator when dir already ends in one.
std::u16string JoinPath(const std::u16string& dir, std::u16string_view name);

#ifdef _WIN32
// path as an absolute "\\?\" path with backslashes ("\\?\UNC\" for a share): the form
// every Win32 file call is given, so that no MAX_PATH limit applies. Unchanged when the
// system cannot make it absolute.
std::u16string Win32LongPath(const std::u16string& path);
#endif

}  // namespace vyr::patcher
