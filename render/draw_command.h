// One drawing call as a layer records it (render/renderer.h, BeginLayer): which
// operation, with every argument that decides its pixels. Two equal commands draw the
// same pixels on the same target, which is what lets a layer keep its picture.
// Portable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/draw_types.h"
#include "render/text_style.h"

namespace vyr::patcher {

class ImageSlot;

enum class DrawOp : std::uint8_t {
  FillRect,
  FillRoundedRect,
  FillCircle,
  FillDiamond,
  FillGlow,
  RectOutline,
  RoundedRectOutline,
  Line,
  HorizontalGradient,
  HorizontalGradient3,
  VerticalGradient,
  VerticalGradient3,
  Image,
  ImageCover,
  PushClip,
  PopClip,
  Flag,
  Text,
  GoldText,
};

struct DrawCommand {
  DrawOp op = DrawOp::FillRect;
  // The rectangle, box or destination; a circle, glow or diamond keeps its centre in
  // left/top and its radius in right; a line its two ends.
  RectF rect;
  float values[4] = {0, 0, 0, 0};  // radius, stroke, opacity, zoom, offset, position...
  ColorF colours[3];
  TextStyle style;
  std::u16string text;            // the text, or a flag's language code
  const ImageSlot* slot = nullptr;  // the picture drawn (valid for the frame that recorded it)
  std::uint64_t image = 0;          // its identity (ImageSlot::Identity), so a reloaded slot differs
  bool hasSource = false;
  RectF source;                   // the picture's source part, in pixels, when hasSource

  bool operator==(const DrawCommand&) const = default;
};

// The command as it lands on the window under mirror: every x through the mirror; under
// a mirror image also the ends of horizontal gradients swapped and a text's leading and
// trailing alignment; pictures and flags keep their own orientation in the mapped
// rectangle. The one place that decides what mirroring a layout means for each call.
void MirrorCommand(DrawCommand& command, const HorizontalMirror& mirror);

// Where the command may leave pixels, in DIPs: a little larger than its shapes, so a
// layer that draws part of itself again never leaves an edge of the old picture. A
// PopClip has no area of its own (an empty rect).
RectF CommandBounds(const DrawCommand& command);

// How a layer's new calls differ from the ones its picture shows.
struct LayerChange {
  bool same = false;   // nothing to draw again
  bool whole = false;  // draw the whole layer again
  RectF dirty;         // otherwise: draw again what lies in here (already grown for edges)
};

// Compares the calls a layer's picture shows with this frame's. Equal lists: same. Lists
// of the same length: the union of the bounds of the calls that differ, old and new;
// otherwise the union over the span between their common beginning and end. A changed
// clip pop, or a dirty area above most of bounds, draws the whole layer again.
LayerChange CompareCommands(const std::vector<DrawCommand>& shown, const std::vector<DrawCommand>& now,
                            const RectF& bounds);

}  // namespace vyr::patcher
