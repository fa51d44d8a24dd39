/*
 * Maps recorded drawing calls through a mirror and works out how much of a layer must be drawn
 * again when its calls change. The comparison pairs the old calls with the new, joins the bounds
 * of those that differ, cuts the result to the layer and then chooses between nothing, a part and
 * the whole. It relies on the bounds being generous, since pixels outside them are not drawn
 * again.
 */
#include "render/draw_command.h"

#include <algorithm>
#include <cmath>

namespace vyr::patcher {
namespace {

// Antialiased edges and pixel snapping reach at most this far beyond a shape.
constexpr float kEdge = 2.0f;
// Beyond this share of the layer's area, drawing it all again costs no more.
constexpr float kWholeShare = 0.6f;

RectF Grow(RectF r, float d) { return RectF{r.left - d, r.top - d, r.right + d, r.bottom + d}; }

// The negated test also counts a rect with NaN edges as empty.
bool IsEmpty(const RectF& r) { return !(r.right > r.left && r.bottom > r.top); }

// Empty rects are left out, or their coordinates would stretch the result: {0, 0, 0, 0} with {50,
// 50, 60, 60} gives the second, not {0, 0, 60, 60}.
RectF Union(const RectF& a, const RectF& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return RectF{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

float Area(const RectF& r) { return IsEmpty(r) ? 0.0f : (r.right - r.left) * (r.bottom - r.top); }

}  // namespace

void MirrorCommand(DrawCommand& c, const HorizontalMirror& mirror) {
  RectF& r = c.rect;
  const bool image = mirror.Mirrored();
  switch (c.op) {
    case DrawOp::FillCircle:
    case DrawOp::FillGlow:
    case DrawOp::FillDiamond:
      r.left = mirror.X(r.left);  // the centre; right holds the radius
      break;
    case DrawOp::Line:
      r.left = mirror.X(r.left);
      r.right = mirror.X(r.right);
      break;
    case DrawOp::HorizontalGradient:
      r = mirror.Rect(r);
      if (image) std::swap(c.colours[0], c.colours[1]);
      break;
    case DrawOp::HorizontalGradient3:
      r = mirror.Rect(r);
      if (image) {
        std::swap(c.colours[0], c.colours[2]);
        // The middle stop is now measured from the other end: 0.3 becomes 0.7. Its colour stays in
        // the middle.
        c.values[0] = 1 - c.values[0];
      }
      break;
    case DrawOp::Text:
    case DrawOp::GoldText:
      r = mirror.Rect(r);
      if (image && c.style.align == TextAlign::Leading) {
        c.style.align = TextAlign::Trailing;
      } else if (image && c.style.align == TextAlign::Trailing) {
        c.style.align = TextAlign::Leading;
      }
      break;
    case DrawOp::PopClip:
      break;
    // An operation that keeps something other than a rectangle in rect needs its own case, here
    // and in CommandBounds.
    default:  // rectangles, outlines, vertical gradients, pictures, clips, flags
      r = mirror.Rect(r);
      break;
  }
}

RectF CommandBounds(const DrawCommand& c) {
  const RectF& r = c.rect;
  switch (c.op) {
    case DrawOp::FillCircle:
    case DrawOp::FillGlow:
    case DrawOp::FillDiamond:
      // Centre (100, 50) with radius 10 gives {88, 38, 112, 62}.
      return Grow(RectF{r.left - r.right, r.top - r.right, r.left + r.right, r.top + r.right}, kEdge);
    case DrawOp::Line: {
      // values[0] is the stroke width. The margin also gives a level line some height; otherwise
      // Union would drop it as empty.
      const float half = c.values[0] / 2 + kEdge;
      return RectF{std::min(r.left, r.right) - half, std::min(r.top, r.bottom) - half,
                   std::max(r.left, r.right) + half, std::max(r.top, r.bottom) + half};
    }
    case DrawOp::GoldText: {
      // Not clipped to its box: glyphs overhang it, and the shadows lie below it.
      const float reach = c.style.size * 0.5f + c.values[0] * 2 + kEdge;
      // With size 20 and values[0] at 3, the reach is 10 + 6 + 2 = 18.
      return Grow(r, reach);
    }
    case DrawOp::PopClip:
      return RectF{};
    default:
      return Grow(r, kEdge);
  }
}

LayerChange CompareCommands(const std::vector<DrawCommand>& shown, const std::vector<DrawCommand>& now,
                            const RectF& bounds) {
  LayerChange change;
  RectF dirty;
  auto add = [&](const DrawCommand& command) {
    if (command.op == DrawOp::PopClip) {
      change.whole = true;
      return;
    }
    dirty = Union(dirty, CommandBounds(command));
  };
  if (shown.size() == now.size()) {
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (shown[i] == now[i]) continue;
      // The old bounds must be cleared of the old shape and the new ones need the new shape, so a
      // moved shape dirties both places.
      add(shown[i]);
      add(now[i]);
    }
  } else {
    // One inserted call shifts all that follow, so pairing by index would dirty far too much. From
    // A B C D to A X B C D, begin is 1 and end is 3, and only X is added.
    std::size_t begin = 0;
    const std::size_t shorter = std::min(shown.size(), now.size());
    while (begin < shorter && shown[begin] == now[begin]) ++begin;
    std::size_t end = 0;  // equal calls at the end of both
    while (end < shorter - begin && shown[shown.size() - 1 - end] == now[now.size() - 1 - end]) ++end;
    for (std::size_t i = begin; i < shown.size() - end; ++i) add(shown[i]);
    for (std::size_t i = begin; i < now.size() - end; ++i) add(now[i]);
  }
  // Must precede the empty test: if only a PopClip differs, dirty is still empty and the layer
  // would pass as unchanged.
  if (change.whole) return change;
  if (IsEmpty(dirty)) {
    change.same = true;
    return change;
  }
  dirty = RectF{std::max(dirty.left, bounds.left), std::max(dirty.top, bounds.top),
                std::min(dirty.right, bounds.right), std::min(dirty.bottom, bounds.bottom)};
  if (IsEmpty(dirty)) {
    change.same = true;  // every change lies outside the layer
    return change;
  }
  // In a 100 x 100 layer, a dirty part of 80 x 80 exceeds the limit of 6000 and one of 70 x 80
  // does not.
  change.whole = Area(dirty) > kWholeShare * Area(bounds);
  change.dirty = dirty;
  return change;
}

}  // namespace vyr::patcher
