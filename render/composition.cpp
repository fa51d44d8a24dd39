#include "render/composition.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "render/cpu_drawing.h"

namespace vyr::patcher {
namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
// Joining two rectangles is worth it while the join adds at most this much area (in
// pixels) beyond the two: a blit and a pass over the stack cost more than a few rows.
constexpr long long kJoinSlack = 48 * 48;
constexpr std::size_t kMostRects = 48;

int Quantized(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  PixelRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
  if (r.Empty()) return PixelRect{};
  return r;
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return PixelRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

PixelRect CoveringPixels(const RectF& dips, float scale) {
  // A hair of tolerance, so that 100 DIPs at 1.5 stay 150 pixels and not 151.
  constexpr float kSlack = 1e-3f;
  return PixelRect{static_cast<int>(std::floor(dips.left * scale + kSlack)),
                   static_cast<int>(std::floor(dips.top * scale + kSlack)),
                   static_cast<int>(std::ceil(dips.right * scale - kSlack)),
                   static_cast<int>(std::ceil(dips.bottom * scale - kSlack))};
}

PixelRect StackEntry::Bounds() const {
  if (kind == Kind::Layer) return view.area;
  return PixelRect{static_cast<int>(std::floor(x - radius)) - 1, static_cast<int>(std::floor(y - radius)) - 1,
                   static_cast<int>(std::ceil(x + radius)) + 1, static_cast<int>(std::ceil(y + radius)) + 1};
}

bool SameLook(const StackEntry& a, const StackEntry& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == StackEntry::Kind::Layer) {
    return a.layer == b.layer && a.view.pixels == b.view.pixels && a.view.area == b.view.area &&
           a.view.stride == b.view.stride && b.redrawn.Empty();
  }
  return a.x == b.x && a.y == b.y && a.radius == b.radius && Quantized(a.colour.r) == Quantized(b.colour.r) &&
         Quantized(a.colour.g) == Quantized(b.colour.g) && Quantized(a.colour.b) == Quantized(b.colour.b) &&
         Quantized(a.colour.a) == Quantized(b.colour.a);
}

std::vector<PixelRect> MergeRects(std::vector<PixelRect> rects) {
  std::erase_if(rects, [](const PixelRect& r) { return r.Empty(); });
  bool joined = true;
  while (joined) {
    joined = false;
    for (std::size_t i = 0; i < rects.size() && !joined; ++i) {
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        const PixelRect both = Union(rects[i], rects[j]);
        if (both.Area() <= rects[i].Area() + rects[j].Area() + kJoinSlack) {
          rects[i] = both;
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          joined = true;
          break;
        }
      }
    }
  }
  // Too many pieces: join the pair that adds the least area until few are left.
  while (rects.size() > kMostRects) {
    std::size_t bestI = 0, bestJ = 1;
    long long bestCost = -1;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        const long long cost = Union(rects[i], rects[j]).Area() - rects[i].Area() - rects[j].Area();
        if (bestCost < 0 || cost < bestCost) {
          bestCost = cost;
          bestI = i;
          bestJ = j;
        }
      }
    }
    rects[bestI] = Union(rects[bestI], rects[bestJ]);
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bestJ));
  }
  return rects;
}

void BlendView(std::uint32_t* dst, int stride, const PixelView& src, const PixelRect& rect) {
  const PixelRect r = Intersect(rect, src.area);
  if (r.Empty() || !src.pixels) return;
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * stride;
    const std::uint32_t* in = src.pixels + static_cast<std::ptrdiff_t>(y - src.area.top) * src.stride - src.area.left;
    for (int x = r.left; x < r.right; ++x) {
      const std::uint32_t pixel = in[x];
      if (pixel != 0) out[x] = Over(out[x], pixel);  // most of a layer is transparent
    }
  }
}

void Composer::Begin(int width, int height) {
  if (width != width_ || height != height_) composedOnce_ = false;
  width_ = width;
  height_ = height;
  next_.clear();
}

void Composer::Add(const StackEntry& entry) { next_.push_back(entry); }

std::vector<PixelRect> Composer::Compose(std::uint32_t* frame, int stride, bool everything) {
  const PixelRect whole{0, 0, width_, height_};
  blended_ = 0;
  std::vector<PixelRect> dirty;
  bool all = everything || !composedOnce_;

  // Layers: matched by name. One that came, went or moved changes its area; one that
  // drew again changes what it redrew. Another order of the same layers changes all.
  std::vector<std::uint64_t> shownOrder, nextOrder;
  std::unordered_map<std::uint64_t, const StackEntry*> shownLayers;
  for (const StackEntry& e : shown_) {
    if (e.kind != StackEntry::Kind::Layer) continue;
    shownLayers[e.layer] = &e;
    shownOrder.push_back(e.layer);
  }
  std::unordered_map<std::uint64_t, bool> inNext;
  for (const StackEntry& e : next_) {
    if (e.kind != StackEntry::Kind::Layer) continue;
    inNext[e.layer] = true;
    const auto found = shownLayers.find(e.layer);
    if (found == shownLayers.end()) {
      dirty.push_back(e.view.area);
      continue;
    }
    nextOrder.push_back(e.layer);
    if (!(found->second->view.area == e.view.area)) {
      dirty.push_back(found->second->view.area);
      dirty.push_back(e.view.area);
    }
    dirty.push_back(e.redrawn);
  }
  std::erase_if(shownOrder, [&](std::uint64_t id) {
    if (inNext.count(id)) return false;
    dirty.push_back(shownLayers[id]->view.area);
    return true;
  });
  if (shownOrder != nextOrder) all = true;

  // What moves: compared one by one in order; one that looks the same keeps the entry
  // the frame shows, so that small changes do not add up unseen.
  std::vector<StackEntry*> shownLive;
  for (StackEntry& e : shown_) {
    if (e.kind != StackEntry::Kind::Layer) shownLive.push_back(&e);
  }
  std::size_t live = 0;
  for (StackEntry& e : next_) {
    if (e.kind == StackEntry::Kind::Layer) continue;
    if (live < shownLive.size()) {
      const StackEntry& before = *shownLive[live];
      if (SameLook(before, e)) {
        e = before;
      } else {
        dirty.push_back(before.Bounds());
        dirty.push_back(e.Bounds());
      }
    } else {
      dirty.push_back(e.Bounds());
    }
    ++live;
  }
  for (; live < shownLive.size(); ++live) dirty.push_back(shownLive[live]->Bounds());

  std::vector<PixelRect> rects;
  if (all) {
    rects.push_back(whole);
  } else {
    for (PixelRect& r : dirty) r = Intersect(r, whole);
    rects = MergeRects(std::move(dirty));
    long long area = 0;
    for (const PixelRect& r : rects) area += r.Area();
    if (area * 10 > whole.Area() * 7) rects = {whole};
  }
  for (const PixelRect& r : rects) ComposeRect(frame, stride, r);
  shown_.swap(next_);
  next_.clear();
  composedOnce_ = true;
  return rects;
}

void Composer::ComposeRect(std::uint32_t* frame, int stride, const PixelRect& rect) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    std::fill(frame + static_cast<std::ptrdiff_t>(y) * stride + rect.left,
              frame + static_cast<std::ptrdiff_t>(y) * stride + rect.right, kOpaqueBlack);
  }
  const PixelCanvas canvas{frame, stride, PixelRect{0, 0, width_, height_}, rect, 1.0f};
  for (const StackEntry& e : next_) {
    const PixelRect r = Intersect(rect, e.Bounds());
    if (r.Empty()) continue;
    blended_ += r.Area();
    switch (e.kind) {
      case StackEntry::Kind::Layer: BlendView(frame, stride, e.view, r); break;
      case StackEntry::Kind::Glow: FillGlowOn(canvas, e.x, e.y, e.radius, e.colour); break;
      case StackEntry::Kind::Disc: FillCircleOn(canvas, e.x, e.y, e.radius, e.colour); break;
    }
  }
}

}  // namespace vyr::patcher
