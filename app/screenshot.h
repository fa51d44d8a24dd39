// The screenshot mode's picture: the window's client area as a PNG file.
#pragma once

#include <windows.h>

#include <string>

namespace vyr::patcher {

// PrintWindow of the client area into a 32-bit top-down DIB, then WIC's PNG encoder
// (32-bit BGR, no alpha). True only when every step succeeded; the file is created or
// overwritten.
bool CaptureWindow(HWND window, const std::u16string& path);

}  // namespace vyr::patcher
