// Rectangles and colours of the drawing layer: DIPs and 0..1 floats. Portable.
#pragma once

#include <cstdint>

namespace vyr::patcher {

struct RectF {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;

  bool operator==(const RectF&) const = default;
};

// The hit rule of the whole program: left and top inclusive, right and bottom exclusive.
inline bool PointInRect(const RectF& r, float x, float y) {
  return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

struct ColorF {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;

  bool operator==(const ColorF&) const = default;
};

// 0xRRGGBB and an alpha: each byte divided by 255.
inline ColorF ColorFromRgb(std::uint32_t rgb, float alpha = 1.0f) {
  return ColorF{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

}  // namespace vyr::patcher
