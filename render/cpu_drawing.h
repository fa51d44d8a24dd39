// The few drawing operations that are cheaper on the CPU than through Direct2D (under
// Wine every Direct2D pass over the window costs tens of milliseconds): solid and
// rounded rectangles, discs, glows, linear gradients and scaled pictures, drawn "source
// over" into premultiplied BGRA pixels (0xAARRGGBB) as Direct2D draws them. Coordinates
// are DIPs, as the renderer's; the canvas says how they map onto its pixels. Portable.
#pragma once

#include <cstdint>

#include "render/composition.h"
#include "render/draw_types.h"

namespace vyr::patcher {

struct PixelCanvas {
  std::uint32_t* pixels = nullptr;
  int stride = 0;   // pixels a row
  PixelRect area;   // the frame pixels the buffer holds: pixels[0] is (area.left, area.top)
  PixelRect clip;   // frame pixels that may change
  float scale = 1;  // frame pixels per DIP

  std::uint32_t* Row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y - area.top) * stride - area.left; }
};

// Premultiplied source over destination, all four channels.
std::uint32_t Over(std::uint32_t dst, std::uint32_t src);
// The colour at alpha colour.a * share as a premultiplied pixel.
std::uint32_t Premultiply(const ColorF& colour, float share = 1.0f);

// Sets the clip's pixels to transparent.
void ClearCanvas(const PixelCanvas& canvas);

// Edges that fall inside a pixel cover it in part, as an antialiased target does.
void FillRectOn(const PixelCanvas& canvas, const RectF& rect, const ColorF& colour);
void FillRoundedRectOn(const PixelCanvas& canvas, const RectF& rect, float radius, const ColorF& colour);
void FillCircleOn(const PixelCanvas& canvas, float cx, float cy, float radius, const ColorF& colour);
// A square standing on its corner, halfSize from the centre to each corner.
void FillDiamondOn(const PixelCanvas& canvas, float cx, float cy, float halfSize, const ColorF& colour);
// The outline of rect, strokeWidth wide, inside rect.
void DrawRectOutlineOn(const PixelCanvas& canvas, const RectF& rect, const ColorF& colour, float strokeWidth);
// Colour at the centre, alpha times 0.45 at 35% of the radius, nothing at the edge.
void FillGlowOn(const PixelCanvas& canvas, float cx, float cy, float radius, const ColorF& colour);

// A gradient across rect (left to right, or top to bottom when vertical) through
// count (2 or 3) stops; before the first stop and after the last it keeps their
// colour. Colours are interpolated premultiplied, as Direct2D does.
struct GradientStopF {
  float position = 0;
  ColorF colour;
};
void FillGradientOn(const PixelCanvas& canvas, const RectF& rect, bool vertical, const GradientStopF* stops,
                    int count);

// The picture (its pixels, area {0, 0, width, height}) stretched into dest with bilinear
// filtering, at opacity.
void DrawPictureOn(const PixelCanvas& canvas, const PixelView& picture, const RectF& dest, float opacity);

}  // namespace vyr::patcher
