// Names by which other processes and the system know the launcher's window.
#pragma once

namespace vyr::patcher {

// The window class a second start looks for to bring the running launcher forward.
inline constexpr wchar_t kWindowClassName[] = L"VyrPatcherWindow";
inline constexpr wchar_t kWindowTitle[] = L"VYR";

}  // namespace vyr::patcher
