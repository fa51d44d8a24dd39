// The window's picture in memory: a 32-bit top-down DIB section the composer writes
// into, shown on the window with GDI blits of the rectangles that changed. Under Wine a
// blit is a copy into the window's surface, where Direct2D presentation would cost a
// pass of its shaders over the whole window; on Windows it goes to the window's
// redirection surface. UI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "app/win_handles.h"
#include "render/composition.h"

namespace vyr::patcher {

class FrameBuffer {
 public:
  FrameBuffer() = default;
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;
  ~FrameBuffer();

  // A picture of width x height pixels (black); false when it cannot be made.
  bool Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint32_t* Pixels() const { return pixels_; }
  int Stride() const { return width_; }
  // Copies rects of the picture onto dc at the same places.
  void Show(HDC dc, const std::vector<PixelRect>& rects) const;
  void ShowAll(HDC dc) const;

 private:
  void Release();

  MemoryDC dc_;
  GdiObject bitmap_;
  HGDIOBJ previous_ = nullptr;  // what dc_ held before bitmap_, put back before either goes
  std::uint32_t* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace vyr::patcher
