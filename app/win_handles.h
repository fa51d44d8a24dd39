// Owners for the few kinds of Win32 handle the shell holds, each released exactly once:
// the platform's owner (platform/owned_handle.h) for those a handle alone gives back,
// scope guards for the two that need a second value; and the header of the DIBs they hold.
#pragma once

#include <windows.h>

#include <utility>

#include "platform/handles_win32.h"

namespace vyr::patcher {

// A kernel handle closed with CloseHandle; nullptr when there is none.
using UniqueHandle = KernelHandle;

// A window's device context from GetDC, given back with ReleaseDC.
class WindowDC {
 public:
  explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  ~WindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// A memory device context from CreateCompatibleDC, deleted with DeleteDC.
struct MemoryDCTraits {
  using Value = HDC;
  static constexpr Value None() { return nullptr; }
  static bool Close(HDC dc) { return DeleteDC(dc) != FALSE; }
};
using MemoryDC = OwnedHandle<MemoryDCTraits>;

// A GDI object (bitmap, brush...) deleted with DeleteObject.
struct GdiObjectTraits {
  using Value = HGDIOBJ;
  static constexpr Value None() { return nullptr; }
  static bool Close(HGDIOBJ object) { return DeleteObject(object) != FALSE; }
};
using GdiObject = OwnedHandle<GdiObjectTraits>;

// What CreateDIBSection needs for width x height 32-bit pixels, rows top-down.
inline BITMAPINFO TopDownPixels(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Selects an object into a DC for one scope and puts the old one back.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;
  ~ScopedSelect() {
    if (old_ && old_ != HGDI_ERROR) SelectObject(dc_, old_);
  }
  bool Ok() const { return old_ && old_ != HGDI_ERROR; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace vyr::patcher
