// A frame put together on the CPU from a stack of pictures: the layers that the
// renderer keeps (drawn again only when what they show changes) and the few things that
// move every frame (glows and small discs: the embers, the pulsing lights), drawn here
// directly. Each frame only the pixels that changed are composed again, into the frame
// buffer the window shows; the composer says which rectangles those are.
//
// Pixels are premultiplied BGRA (0xAARRGGBB), in frame pixels (DIPs times dpi / 96).
// Blending is "source over" as Direct2D does it, in 8 bits. Portable.
#pragma once

#include <cstdint>
#include <vector>

#include "render/draw_types.h"

namespace vyr::patcher {

// left <= x < right, top <= y < bottom, in pixels.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool Empty() const { return right <= left || bottom <= top; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  long long Area() const { return Empty() ? 0 : static_cast<long long>(Width()) * Height(); }
  bool operator==(const PixelRect&) const = default;
};

PixelRect Intersect(const PixelRect& a, const PixelRect& b);
PixelRect Union(const PixelRect& a, const PixelRect& b);  // the smallest rect holding both
// The pixels a DIP rectangle touches at scale (pixels per DIP), rounded outwards.
PixelRect CoveringPixels(const RectF& dips, float scale);

// Pixels someone else owns: row y of area starts at pixels + (y - area.top) * stride.
struct PixelView {
  const std::uint32_t* pixels = nullptr;
  int stride = 0;  // pixels per row
  PixelRect area;  // where they lie in the frame
};

// One entry of the stack, bottom to top.
struct StackEntry {
  enum class Kind : std::uint8_t { Layer, Glow, Disc };
  Kind kind = Kind::Layer;
  // Layer: its pixels, its name's identity, and the frame pixels it drew again this
  // frame (empty: none).
  PixelView view;
  std::uint64_t layer = 0;
  PixelRect redrawn;
  // Glow and Disc, in frame pixels: a radial glow (colour at the centre, 0.45 of its
  // alpha at 35% of the radius, nothing at the edge) or an antialiased disc.
  float x = 0;
  float y = 0;
  float radius = 0;
  ColorF colour;

  // Where the entry may change pixels.
  PixelRect Bounds() const;
};

// Equal as far as 8-bit pixels can tell: same kind, place and size, colours equal after
// rounding to 1/255 (a glow whose light changes by less is not drawn again).
bool SameLook(const StackEntry& a, const StackEntry& b);

// The rectangles (at most a few dozen) that hold every rect of dirty: rects that overlap
// or lie close together are joined while that adds little area.
std::vector<PixelRect> MergeRects(std::vector<PixelRect> dirty);

class Composer {
 public:
  // Starts the stack of a frame of width x height pixels.
  void Begin(int width, int height);
  void Add(const StackEntry& entry);
  // Composes what changed against the last frame into frame (width x height, stride
  // pixels a row, opaque BGRX) and returns the rectangles composed. The first frame,
  // a new size, a change in the order of the layers, or everything, composes the
  // whole frame.
  std::vector<PixelRect> Compose(std::uint32_t* frame, int stride, bool everything = false);
  // Pixels blended in the last Compose, summed over the entries (a measure of its work).
  long long BlendedPixels() const { return blended_; }

 private:
  void ComposeRect(std::uint32_t* frame, int stride, const PixelRect& rect);

  int width_ = 0;
  int height_ = 0;
  bool composedOnce_ = false;
  std::vector<StackEntry> shown_;  // the stack the frame buffer shows
  std::vector<StackEntry> next_;
  long long blended_ = 0;
};

// Blends src over dst (stride pixels a row, whose (0, 0) is frame pixel (0, 0)) within
// rect only.
void BlendView(std::uint32_t* dst, int stride, const PixelView& src, const PixelRect& rect);

}  // namespace vyr::patcher
