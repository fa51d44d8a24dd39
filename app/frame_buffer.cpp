#include "app/frame_buffer.h"

namespace vyr::patcher {

FrameBuffer::~FrameBuffer() { Release(); }

void FrameBuffer::Release() {
  if (dc_ && previous_) SelectObject(dc_.Get(), previous_);
  previous_ = nullptr;
  bitmap_.Reset();
  dc_.Reset();
  pixels_ = nullptr;
  width_ = height_ = 0;
}

bool FrameBuffer::Resize(int width, int height) {
  if (width == width_ && height == height_ && pixels_) return true;
  Release();
  if (width < 1 || height < 1) return false;
  const BITMAPINFO info = TopDownPixels(width, height);
  dc_.Reset(CreateCompatibleDC(nullptr));
  void* bits = nullptr;
  bitmap_.Reset(CreateDIBSection(dc_.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!dc_ || !bitmap_ || !bits) {
    Release();
    return false;
  }
  previous_ = SelectObject(dc_.Get(), bitmap_.Get());
  pixels_ = static_cast<std::uint32_t*>(bits);
  width_ = width;
  height_ = height;
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * static_cast<std::size_t>(height); ++i) {
    pixels_[i] = 0xFF000000u;
  }
  return true;
}

void FrameBuffer::Show(HDC dc, const std::vector<PixelRect>& rects) const {
  if (!dc || !dc_) return;
  GdiFlush();  // the composer wrote the DIB's memory directly
  for (const PixelRect& r : rects) {
    BitBlt(dc, r.left, r.top, r.Width(), r.Height(), dc_.Get(), r.left, r.top, SRCCOPY);
  }
}

void FrameBuffer::ShowAll(HDC dc) const { Show(dc, {PixelRect{0, 0, width_, height_}}); }

}  // namespace vyr::patcher
