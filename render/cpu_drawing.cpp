/*
 * Draws antialiased shapes, gradients and scaled pictures straight into a canvas's pixels. A shape
 * is first narrowed to the frame pixels it touches, and nothing is drawn when none are left. The
 * rest are walked row by row, and the share of each pixel that the shape covers scales a
 * premultiplied colour or texel, which Over then blends onto what is there. Nothing is kept
 * between calls, so the order of calls decides what lies on top.
 */
#include "render/cpu_drawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vyr::patcher {
namespace {

// x / 255 rounded, for x in 0..255 * 255.
inline std::uint32_t Div255(std::uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// The frame pixels a DIP rect touches, within the canvas's clip and area.
PixelRect Touched(const PixelCanvas& canvas, const RectF& rect) {
  // Row() and the loops below check no bounds, so this intersection is what keeps row[x] inside
  // the buffer. The clip alone would not do, as it may reach beyond area.
  return Intersect(Intersect(CoveringPixels(rect, canvas.scale), canvas.clip), canvas.area);
}

// How much of pixel column (or row) x the span [from, to) (in pixels) covers.
inline float Cover(int x, float from, float to) {
  // Pixel 3 against a span from 3.25 to 10 gives 4 - 3.25 = 0.75. A pixel outside the span gives a
  // negative overlap, which the clamp turns into 0.
  return std::clamp(std::min(to, static_cast<float>(x + 1)) - std::max(from, static_cast<float>(x)), 0.0f, 1.0f);
}

// Every channel of a premultiplied pixel times f / 256 (f in 0..256), two at a time.
inline std::uint32_t Scale(std::uint32_t p, std::uint32_t f) {
  // Each channel has a 16-bit lane to itself: 255 * 256 + 128 still fits, so nothing carries into
  // its neighbour. All channels shrink by the same factor, so none rises above alpha, which Over
  // relies on.
  const std::uint32_t rb = ((p & 0x00FF00FFu) * f + 0x00800080u) >> 8;
  const std::uint32_t ag = (((p >> 8) & 0x00FF00FFu) * f + 0x00800080u) >> 8;
  return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
}

// The scale ends at 256, not 255, so that full cover is exact after a shift by 8. Callers may pass
// shares below 0 or above 1, as the rounded rectangle does.
inline std::uint32_t Share256(float share) {
  return static_cast<std::uint32_t>(std::clamp(share, 0.0f, 1.0f) * 256.0f + 0.5f);
}

// The full-strength pixel full, times share, over dst.
inline void PutScaled(std::uint32_t& dst, std::uint32_t full, float share) {
  // A share below 1/512 rounds to 0 and leaves dst alone.
  const std::uint32_t f = Share256(share);
  if (f == 0) return;
  dst = Over(dst, f >= 256 ? full : Scale(full, f));
}

// Unlike PutScaled, this applies the share before rounding to 8 bits, for callers whose colour
// differs from pixel to pixel.
inline void Put(std::uint32_t& dst, const ColorF& colour, float share) {
  if (share > 0) dst = Over(dst, Premultiply(colour, share));
}

}  // namespace

// Needs a premultiplied src. Half-transparent red 0x80800000 over opaque white keeps 127/255 of
// the white, 0x7F a channel, and gives 0xFFFF7F7F.
std::uint32_t Over(std::uint32_t dst, std::uint32_t src) {
  const std::uint32_t alpha = src >> 24;
  if (alpha == 0) return dst;
  if (alpha == 255) return src;
  const std::uint32_t keep = 255 - alpha;
  // dst * keep / 255, rounded, two channels at a time.
  std::uint32_t rb = (dst & 0x00FF00FFu) * keep + 0x00800080u;
  // Adding the high byte before the shift turns division by 256 into a rounded division by 255.
  // With keep at most 254 a lane peaks at 65151, so it cannot spill into the next.
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t ag = ((dst >> 8) & 0x00FF00FFu) * keep + 0x00800080u;
  ag = ((ag + ((ag >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  // Premultiplied channels never exceed alpha, so the sums stay within a byte.
  return src + (rb | (ag << 8));
}

std::uint32_t Premultiply(const ColorF& c, float share) {
  const float a = std::clamp(c.a * share, 0.0f, 1.0f);
  // Written as a negation so that a NaN alpha also ends here instead of reaching lround.
  if (!(a > 0)) return 0;
  // The colour is clamped to 1 before it is multiplied by a, so a channel never rounds to more
  // than the alpha byte. Over's final addition depends on that.
  auto channel = [a](float v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * a * 255.0f));
  };
  return (static_cast<std::uint32_t>(std::lround(a * 255.0f)) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) |
         channel(c.b);
}

void ClearCanvas(const PixelCanvas& canvas) {
  const PixelRect r = Intersect(canvas.clip, canvas.area);
  // Overwrites instead of blending, since a transparent source passed to Over would change
  // nothing.
  for (int y = r.top; y < r.bottom; ++y) std::fill(canvas.Row(y) + r.left, canvas.Row(y) + r.right, 0u);
}

void FillRectOn(const PixelCanvas& canvas, const RectF& rect, const ColorF& colour) {
  const PixelRect r = Touched(canvas, rect);
  if (r.Empty()) return;
  const float s = canvas.scale;
  const float left = rect.left * s, right = rect.right * s, top = rect.top * s, bottom = rect.bottom * s;
  const std::uint32_t full = Premultiply(colour);
  for (int y = r.top; y < r.bottom; ++y) {
    const float rowCover = Cover(y, top, bottom);
    std::uint32_t* row = canvas.Row(y);
    for (int x = r.left; x < r.right; ++x) {
      // The two covers multiply: a corner pixel covered by half in each direction gets 0.25 of the
      // colour.
      const float cover = rowCover * Cover(x, left, right);
      PutScaled(row[x], full, cover);
    }
  }
}

void FillRoundedRectOn(const PixelCanvas& canvas, const RectF& rect, float radius, const ColorF& colour) {
  const PixelRect r = Touched(canvas, rect);
  if (r.Empty()) return;
  const float s = canvas.scale;
  const float cx = (rect.left + rect.right) * s / 2, cy = (rect.top + rect.bottom) * s / 2;
  // Capping the radius at half the shorter side keeps hx and hy from going negative. A 40 x 20
  // rectangle with radius 50 at scale 1 gets rad 10, hx 10 and hy 0, a pill.
  const float rad = std::clamp(radius * s, 0.0f, std::min(rect.right - rect.left, rect.bottom - rect.top) * s / 2);
  // Half the size of the inner rectangle whose corners are the centres of the rounded corners;
  // growing it by rad gives the outline.
  const float hx = (rect.right - rect.left) * s / 2 - rad, hy = (rect.bottom - rect.top) * s / 2 - rad;
  const std::uint32_t full = Premultiply(colour);
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint32_t* row = canvas.Row(y);
    const float qy = std::abs(static_cast<float>(y) + 0.5f - cy) - hy;
    for (int x = r.left; x < r.right; ++x) {
      // Distance from the pixel's centre to the rounded outline, negative inside.
      const float qx = std::abs(static_cast<float>(x) + 0.5f - cx) - hx;
      const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
      // The root counts only beyond the inner rectangle and the min term only within it. In a 20 x
      // 20 rectangle at the origin with radius 5, pixel (0, 10) has qx 4.5 and qy -4.5, so d = 4.5
      // + 0 - 5 = -0.5.
      const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - rad;
      // Cover falls from 1 to 0 over one pixel around the outline: d = -0.5 gives 1, d = 0 gives
      // 0.5, d = 0.5 gives 0.
      PutScaled(row[x], full, 0.5f - d);
    }
  }
}

void FillCircleOn(const PixelCanvas& canvas, float cx, float cy, float radius, const ColorF& colour) {
  const RectF box{cx - radius, cy - radius, cx + radius, cy + radius};
  const PixelRect r = Touched(canvas, box);
  // The radius is tested on its own because r2 squares it, which would make a negative radius look
  // like a positive one.
  if (r.Empty() || !(radius > 0)) return;
  const float s = canvas.scale;
  const float px = cx * s, py = cy * s, r2 = radius * s * radius * s;
  const std::uint32_t full = Premultiply(colour);
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint32_t* row = canvas.Row(y);
    for (int x = r.left; x < r.right; ++x) {
      // Coverage from 4 x 4 samples: the discs drawn here are a few pixels wide.
      int inside = 0;
      for (int sy = 0; sy < 4; ++sy) {
        // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel, evenly spaced about its
        // centre.
        const float dy = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f - py;
        for (int sx = 0; sx < 4; ++sx) {
          const float dx = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f - px;
          if (dx * dx + dy * dy < r2) ++inside;
        }
      }
      PutScaled(row[x], full, static_cast<float>(inside) / 16.0f);
    }
  }
}

void FillDiamondOn(const PixelCanvas& canvas, float cx, float cy, float halfSize, const ColorF& colour) {
  const RectF box{cx - halfSize, cy - halfSize, cx + halfSize, cy + halfSize};
  const PixelRect r = Touched(canvas, box);
  if (r.Empty() || !(halfSize > 0)) return;
  const float s = canvas.scale;
  const float px = cx * s, py = cy * s, h = halfSize * s;
  const std::uint32_t full = Premultiply(colour);
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint32_t* row = canvas.Row(y);
    for (int x = r.left; x < r.right; ++x) {
      int inside = 0;  // 4 x 4 samples, as for the discs
      for (int sy = 0; sy < 4; ++sy) {
        const float dy = std::abs(static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f - py);
        for (int sx = 0; sx < 4; ++sx) {
          const float dx = std::abs(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f - px);
          // The sum of the horizontal and vertical distances is constant along a diamond's edge,
          // so no root or square is needed.
          if (dx + dy < h) ++inside;
        }
      }
      PutScaled(row[x], full, static_cast<float>(inside) / 16.0f);
    }
  }
}

void DrawRectOutlineOn(const PixelCanvas& canvas, const RectF& rect, const ColorF& colour, float strokeWidth) {
  // A stroke wider than half the shorter side would make opposite strips overlap. A 10 x 4
  // rectangle with stroke 3 gets w = 2: top and bottom meet, and the side strips have no height
  // left.
  const float w = std::min(strokeWidth, std::min(rect.right - rect.left, rect.bottom - rect.top) / 2);
  if (!(w > 0)) return;
  FillRectOn(canvas, RectF{rect.left, rect.top, rect.right, rect.top + w}, colour);
  FillRectOn(canvas, RectF{rect.left, rect.bottom - w, rect.right, rect.bottom}, colour);
  // The sides run only between the top and bottom strips, so a translucent colour is not laid
  // twice over the corners.
  FillRectOn(canvas, RectF{rect.left, rect.top + w, rect.left + w, rect.bottom - w}, colour);
  FillRectOn(canvas, RectF{rect.right - w, rect.top + w, rect.right, rect.bottom - w}, colour);
}

void FillGlowOn(const PixelCanvas& canvas, float cx, float cy, float radius, const ColorF& colour) {
  const RectF box{cx - radius, cy - radius, cx + radius, cy + radius};
  const PixelRect r = Touched(canvas, box);
  // The radius must be positive before the division below.
  if (r.Empty() || !(radius > 0) || !(colour.a > 0)) return;
  const float s = canvas.scale;
  const float px = cx * s, py = cy * s, inverse = 1.0f / (radius * s);
  const std::uint32_t full = Premultiply(colour);
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint32_t* row = canvas.Row(y);
    const float dy = (static_cast<float>(y) + 0.5f - py) * inverse;
    for (int x = r.left; x < r.right; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f - px) * inverse;
      const float t = std::sqrt(dx * dx + dy * dy);
      if (t >= 1.0f) continue;
      // Both branches give 0.45 at t = 0.35, so no ring shows where they meet. Halfway out, at t =
      // 0.5, the share is 0.45 * (1 - 0.15 / 0.65), about 0.35. The fade reaches 0 at the edge, so
      // the rim needs no antialiasing.
      const float share = t < 0.35f ? 1.0f - 0.55f * (t / 0.35f) : 0.45f * (1.0f - (t - 0.35f) / 0.65f);
      PutScaled(row[x], full, share);
    }
  }
}

// Reads stops[0] and stops[count - 1], and searches them in order, so positions must ascend. Two
// stops at one position make a hard step.
void FillGradientOn(const PixelCanvas& canvas, const RectF& rect, bool vertical, const GradientStopF* stops,
                    int count) {
  const PixelRect r = Touched(canvas, rect);
  if (r.Empty() || count < 1) return;
  const float s = canvas.scale;
  const float from = vertical ? rect.top : rect.left;
  const float length = vertical ? rect.bottom - rect.top : rect.right - rect.left;
  // Direct2D interpolates the stops premultiplied: a stop's colour counts by its alpha.
  auto premultiplied = [](const ColorF& c) { return ColorF{c.r * c.a, c.g * c.a, c.b * c.a, c.a}; };
  auto colourAt = [&](int pixel) {
    // Taken at the pixel's centre and back in DIPs: at scale 2, pixel 24 in a span from 10 to 15
    // gives (12.25 - 10) / 5 = 0.45.
    const float t = length > 0 ? ((static_cast<float>(pixel) + 0.5f) / s - from) / length : 0.0f;
    // Stands when t lies beyond the last stop, as the loop then finds no pair.
    ColorF p = premultiplied(stops[count - 1].colour);
    if (t <= stops[0].position) {
      p = premultiplied(stops[0].colour);
    } else {
      for (int i = 1; i < count; ++i) {
        if (t > stops[i].position) continue;
        const float span = stops[i].position - stops[i - 1].position;
        const float f = span > 0 ? (t - stops[i - 1].position) / span : 1.0f;
        const ColorF a = premultiplied(stops[i - 1].colour);
        const ColorF b = premultiplied(stops[i].colour);
        // Halfway from opaque red to blue with alpha 0 this gives {0.5, 0, 0, 0.5}, which becomes
        // red at half alpha; the invisible blue adds no tint.
        p = ColorF{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
        break;
      }
    }
    // Back to a straight colour for Premultiply.
    return p.a > 0 ? ColorF{p.r / p.a, p.g / p.a, p.b / p.a, p.a} : ColorF{0, 0, 0, 0};
  };
  const float left = rect.left * s, right = rect.right * s, top = rect.top * s, bottom = rect.bottom * s;
  // In a horizontal gradient a column has the same colour in every row, so it is worked out once,
  // with its left or right edge cover already included.
  std::vector<std::uint32_t> columns;
  if (!vertical) {
    columns.resize(static_cast<std::size_t>(r.Width()));
    for (int x = r.left; x < r.right; ++x) {
      columns[static_cast<std::size_t>(x - r.left)] = Premultiply(colourAt(x), Cover(x, left, right));
    }
  }
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint32_t* row = canvas.Row(y);
    const float rowCover = Cover(y, top, bottom);
    if (vertical) {
      const std::uint32_t full = Premultiply(colourAt(y));
      for (int x = r.left; x < r.right; ++x) PutScaled(row[x], full, rowCover * Cover(x, left, right));
    } else if (rowCover >= 1.0f) {
      for (int x = r.left; x < r.right; ++x) row[x] = Over(row[x], columns[static_cast<std::size_t>(x - r.left)]);
    } else {
      // Only rows cut by the top or bottom edge come here. They combine both covers before
      // rounding, so they cannot use the columns.
      for (int x = r.left; x < r.right; ++x) Put(row[x], colourAt(x), rowCover * Cover(x, left, right));
    }
  }
}

// The source must be premultiplied, because mixing and blending treat all four channels alike.
// Only the size of picture.area is used; its position is ignored.
void DrawPictureOn(const PixelCanvas& canvas, const PixelView& picture, const RectF& dest, float opacity) {
  const PixelRect r = Touched(canvas, dest);
  const int w = picture.area.Width(), h = picture.area.Height();
  if (r.Empty() || !picture.pixels || w < 1 || h < 1 || !(opacity > 0)) return;
  const float s = canvas.scale;
  // Source pixels per frame pixel, so a value above 1 shrinks the picture.
  const float kx = static_cast<float>(w) / ((dest.right - dest.left) * s);
  const float ky = static_cast<float>(h) / ((dest.bottom - dest.top) * s);
  const float left = dest.left * s, right = dest.right * s, top = dest.top * s, bottom = dest.bottom * s;
  // Per column: the two source columns (clamped to the picture) and the second's weight.
  const std::size_t columns = static_cast<std::size_t>(r.Width());
  std::vector<int> x0(columns), x1(columns);
  std::vector<std::uint32_t> wx(columns), cover(columns);
  for (int x = r.left; x < r.right; ++x) {
    const std::size_t i = static_cast<std::size_t>(x - r.left);
    // The half pixels line up centres, so u = 0 is the centre of the first source column. With 2
    // columns stretched over 4 pixels, pixel 1 gives u = 0.25: columns 0 and 1, with weight 64 of
    // 256 for the second.
    const float u = (static_cast<float>(x) + 0.5f - left) * kx - 0.5f;
    // A plain cast would round -0.25 up to 0 and leave a negative weight. With floor both
    // neighbours clamp to column 0, which repeats the picture's edge.
    const float fu = std::floor(u);
    const int sx = static_cast<int>(fu);
    x0[i] = std::clamp(sx, 0, w - 1);
    x1[i] = std::clamp(sx + 1, 0, w - 1);
    wx[i] = Share256(u - fu);
    cover[i] = Share256(Cover(x, left, right) * std::clamp(opacity, 0.0f, 1.0f));
  }
  // a + (b - a) * f / 256 for each channel, f in 0..256.
  auto mix = [](std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    const std::uint32_t rb = ((a & 0x00FF00FFu) * (256 - f) + (b & 0x00FF00FFu) * f + 0x00800080u) >> 8;
    const std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * (256 - f) + ((b >> 8) & 0x00FF00FFu) * f + 0x00800080u) >> 8;
    return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
  };
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint32_t* row = canvas.Row(y);
    const float v = (static_cast<float>(y) + 0.5f - top) * ky - 0.5f;
    const float fv = std::floor(v);
    const int sy = static_cast<int>(fv);
    const std::uint32_t* upper = picture.pixels + static_cast<std::ptrdiff_t>(std::clamp(sy, 0, h - 1)) * picture.stride;
    const std::uint32_t* lower =
        picture.pixels + static_cast<std::ptrdiff_t>(std::clamp(sy + 1, 0, h - 1)) * picture.stride;
    const std::uint32_t wy = Share256(v - fv);
    const std::uint32_t rowCover = Share256(Cover(y, top, bottom));
    for (int x = r.left; x < r.right; ++x) {
      const std::size_t i = static_cast<std::size_t>(x - r.left);
      std::uint32_t texel = mix(mix(upper[x0[i]], upper[x1[i]], wx[i]), mix(lower[x0[i]], lower[x1[i]], wx[i]), wy);
      // Full cover stays exact: (256 * 256 + 128) >> 8 is 256, so the texel skips scaling. Opacity
      // is already part of cover[i].
      const std::uint32_t f = (cover[i] * rowCover + 128) >> 8;
      if (f < 256) texel = Scale(texel, f);
      row[x] = Over(row[x], texel);
    }
  }
}

}  // namespace vyr::patcher
