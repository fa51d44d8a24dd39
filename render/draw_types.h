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

// Where the layout puts things across the window: x' = sign * x + offset. The identity,
// or for a right-to-left language the window's mirror image (sign -1, offset its width).
// The screens lay out and hit-test in one set of coordinates; the renderer and the click
// rule apply the mirror, so every control follows it without knowing of it.
struct HorizontalMirror {
  float sign = 1;
  float offset = 0;

  static constexpr HorizontalMirror Of(float width) { return HorizontalMirror{-1, width}; }
  constexpr bool Mirrored() const { return sign < 0; }
  constexpr float X(float x) const { return sign * x + offset; }
  // The layout's x of a window x (sign is +1 or -1, so the map is its own kind of inverse).
  constexpr float LayoutX(float x) const { return (x - offset) * sign; }
  constexpr RectF Rect(const RectF& r) const {
    const float a = X(r.left);
    const float b = X(r.right);
    return RectF{a < b ? a : b, r.top, a < b ? b : a, r.bottom};
  }
  // The same placement of `box`, but what is drawn inside it keeps its own left-to-right
  // order (moved with the box, not turned around): artwork, icons, Latin news.
  constexpr HorizontalMirror Keeping(const RectF& box) const {
    if (!Mirrored()) return *this;
    return HorizontalMirror{-sign, sign * (box.left + box.right) + offset};
  }
};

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
