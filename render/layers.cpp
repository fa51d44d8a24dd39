// Composed frames: the calls of each layer kept and compared, the layer's picture drawn
// again offscreen only where its calls changed, and the frame composed on the CPU from
// the layers' pixels and the live glows and discs.
#include "render/renderer.h"

#include <d2d1helper.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "render/cpu_drawing.h"

namespace vyr::patcher {
namespace {

RectF ToDips(const PixelRect& r, float scale) {
  return RectF{static_cast<float>(r.left) / scale, static_cast<float>(r.top) / scale,
               static_cast<float>(r.right) / scale, static_cast<float>(r.bottom) / scale};
}

bool Overlaps(const RectF& a, const RectF& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The calls the CPU draws as Direct2D does, and cheaper under Wine.
bool DrawnOnCpu(const DrawCommand& c) {
  // Must agree with the switch in DrawLayerOnCpu, which skips an op it has no case for. One call
  // outside this list, such as text, sends the whole layer to Direct2D.
  switch (c.op) {
    case DrawOp::FillRect:
    case DrawOp::FillRoundedRect:
    case DrawOp::FillCircle:
    case DrawOp::FillGlow:
    case DrawOp::FillDiamond:
    case DrawOp::RectOutline:
    case DrawOp::HorizontalGradient:
    case DrawOp::HorizontalGradient3:
    case DrawOp::VerticalGradient:
    case DrawOp::VerticalGradient3:
    case DrawOp::ImageCover:
    case DrawOp::PushClip:
    case DrawOp::PopClip:
      return true;
    case DrawOp::Image:
      // The CPU path draws whole pictures and does not look at a source rect.
      return !c.hasSource;
    default:
      return false;
  }
}

// The picture's decoded pixels, locked for reading while lock lives.
PixelView LockedPicture(const ImageSlot& slot, IWICBitmapSource* source, ComPtr<IWICBitmapLock>& lock) {
  ComPtr<IWICBitmapSource> held(source);
  ComPtr<IWICBitmap> bitmap;
  const WICRect all{0, 0, slot.PixelWidth(), slot.PixelHeight()};
  UINT bytes = 0, stride = 0;
  BYTE* data = nullptr;
  if (!held.As(bitmap) || FAILED(bitmap->Lock(&all, WICBitmapLockRead, lock.ReleaseAndGetAddressOf())) ||
      FAILED(lock->GetStride(&stride)) || FAILED(lock->GetDataPointer(&bytes, &data)) || !data) {
    return PixelView{};
  }
  return PixelView{reinterpret_cast<const std::uint32_t*>(data), static_cast<int>(stride / 4),
                   PixelRect{0, 0, slot.PixelWidth(), slot.PixelHeight()}};
}

}  // namespace

// Refused while a direct frame or another composed one is open. Clearing used on each layer lets
// EndComposedFrame drop those that no BeginLayer names this time.
bool Renderer::BeginComposedFrame(int pixelWidth, int pixelHeight) {
  if (active_ || composing_ || !d2dFactory_ || pixelWidth < 1 || pixelHeight < 1) return false;
  composing_ = true;
  framePixelWidth_ = pixelWidth;
  framePixelHeight_ = pixelHeight;
  openLayer_ = nullptr;
  stack_.clear();
  for (auto& [name, layer] : layers_) layer.used = false;
  return true;
}

// Does nothing during a composed frame, when stack_ and openLayer_ point into layers_. With the
// kept pictures gone, the next frame has to be composed in full.
void Renderer::ForgetLayers() {
  if (composing_) return;
  layers_.clear();
  composer_ = Composer{};
  composeEverything_ = true;
}

void Renderer::BeginLayer(std::string_view name, const RectF& bounds) {
  if (!composing_) return;  // drawing straight onto a picture: the calls just draw
  if (openLayer_) EndLayer();
  auto [found, added] = layers_.try_emplace(std::string(name));
  CachedLayer& layer = found->second;
  // Ids are handed out once and not reused, so a layer dropped and later begun again under its
  // name reaches the composer as a new one.
  if (added) layer.id = nextLayerId_++;
  if (layer.used) {
    // A name used twice in one frame: the second run of calls draws nothing.
    ++counts_.looseCalls;
    return;
  }
  layer.used = true;
  layer.recorded.clear();
  // Stays empty if the layer's picture is reused, which tells the composer that none of its pixels
  // changed.
  layer.redrawn = PixelRect{};
  openLayer_ = &layer;
  openBounds_ = mirror_.Rect(bounds);  // the layer lies where its calls are mapped to
  // The place in the stack is taken at the start, so layers and live shapes reach the composer in
  // call order, the earliest first.
  stack_.push_back(StackItem{&layer, {}});
}

void Renderer::EndLayer() {
  if (!openLayer_) return;
  CachedLayer& layer = *openLayer_;
  openLayer_ = nullptr;
  DrawLayerPicture(layer, openBounds_);
}

void Renderer::Route(DrawCommand command) {
  MirrorCommand(command, mirror_);
  if (composing_) return Capture(std::move(command));
  // Drawn now, as mapped, in window coordinates.
  UnmirroredScope unmirrored(*this);
  Replay(command);
}

void Renderer::Capture(DrawCommand command) {
  if (openLayer_) {
    openLayer_->recorded.push_back(std::move(command));
    return;
  }
  if (command.op == DrawOp::FillGlow || command.op == DrawOp::FillCircle) {
    const float scale = dpi_ / 96.0f;
    StackEntry entry;
    entry.kind = command.op == DrawOp::FillGlow ? StackEntry::Kind::Glow : StackEntry::Kind::Disc;
    // For these ops rect holds centre x, centre y and radius, not edges. At 144 DPI a radius of 20
    // becomes 30 pixels.
    entry.x = command.rect.left * scale;
    entry.y = command.rect.top * scale;
    entry.radius = command.rect.right * scale;
    entry.colour = command.colours[0];
    stack_.push_back(StackItem{nullptr, entry});
    return;
  }
  ++counts_.looseCalls;
}

// Chooses between keeping the layer's picture, redrawing its dirty part and redrawing it whole, by
// comparing this frame's calls with those behind the present pixels. shown and recorded are
// swapped on the way out, so this frame's calls become the next one's basis and the old list's
// storage is used again.
void Renderer::DrawLayerPicture(CachedLayer& layer, const RectF& bounds) {
  const float scale = dpi_ / 96.0f;
  const PixelRect area = Intersect(CoveringPixels(bounds, scale), PixelRect{0, 0, framePixelWidth_, framePixelHeight_});
  if (area.Empty()) {
    // A layer outside the frame has no picture; drawn set to false keeps it out of the composition
    // and forces a whole redraw when it comes back.
    layer.shown.swap(layer.recorded);
    layer.area = area;
    layer.drawn = false;
    return;
  }
  const bool onCpu = std::all_of(layer.recorded.begin(), layer.recorded.end(), DrawnOnCpu);
  // Old pixels can be kept if they exist, cover the same area and came from the same drawing path;
  // otherwise the layer starts over.
  bool whole = !layer.drawn || !(area == layer.area) || onCpu != layer.onCpu;
  LayerChange change;
  if (!whole) {
    change = CompareCommands(layer.shown, layer.recorded, ToDips(area, scale));
    whole = change.whole;
  }
  if (!whole && change.same) {
    ++counts_.reuses;
    layer.shown.swap(layer.recorded);
    return;
  }
  layer.onCpu = onCpu;
  layer.area = area;
  // A partial redraw keeps the area and so the size, which leaves the pixels outside the dirty
  // part as they were.
  layer.pixels.resize(static_cast<std::size_t>(area.Width()) * static_cast<std::size_t>(area.Height()));
  const PixelRect redraw = whole ? area : Intersect(CoveringPixels(change.dirty, scale), area);
  bool drawn = true;
  const auto started = std::chrono::steady_clock::now();
  if (onCpu) {
    DrawLayerOnCpu(layer, redraw, whole);
    counts_.cpuSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  } else {
    drawn = DrawLayerWithDirect2D(layer, redraw, whole);
    counts_.direct2DSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  // After a failure the layer is left out of this frame and its call list emptied, so the next
  // frame starts from a whole redraw.
  layer.drawn = drawn;
  layer.redrawn = drawn ? redraw : area;
  layer.shown.swap(layer.recorded);
  if (!drawn) layer.shown.clear();  // drawn whole next time
  if (whole) {
    ++counts_.wholeRedraws;
  } else {
    ++counts_.partialRedraws;
  }
}

// Replays the kept calls into a frame-sized scratch picture shared by the layers, then copies the
// redrawn pixels out. Pixels of other layers may remain elsewhere in the scratch, so nothing
// outside redraw may be copied.
bool Renderer::DrawLayerWithDirect2D(CachedLayer& layer, const PixelRect& redraw, bool whole) {
  const float scale = dpi_ / 96.0f;
  if (!scratch_.bitmap_ || scratch_.width_ != framePixelWidth_ || scratch_.height_ != framePixelHeight_ ||
      scratchDpi_ != dpi_) {
    scratch_ = OffscreenPicture{};
    if (!CreateOffscreen(framePixelWidth_, framePixelHeight_, dpi_, scratch_)) return false;
    scratchDpi_ = dpi_;
  }
  // One picture the size of the frame: drawing a layer at its own place keeps brushes
  // where the calls put them (Wine places gradient brushes without the world transform).
  OffscreenPicture& picture = scratch_;
  const RectF clip = ToDips(redraw, scale);
  if (!StartFrame(picture.slot_)) return false;
  ID2D1RenderTarget* target = picture.slot_.target.Get();
  target->PushAxisAlignedClip(D2D1::RectF(clip.left, clip.top, clip.right, clip.bottom), D2D1_ANTIALIAS_MODE_ALIASED);
  target->Clear(D2D1::ColorF(0, 0, 0, 0));
  // While composing_ is set, the drawing calls would be captured again instead of drawn. It must
  // be true again before this method returns, or EndComposedFrame would give back nothing.
  composing_ = false;  // the replayed calls draw, as they were mapped when kept
  {
    UnmirroredScope unmirrored(*this);
    for (const DrawCommand& command : layer.recorded) {
      // Clips are replayed even outside the dirty rect, since dropping a push or pop would change
      // the clip of the calls after it.
      const bool structure = command.op == DrawOp::PushClip || command.op == DrawOp::PopClip;
      if (whole || structure || Overlaps(CommandBounds(command), clip)) Replay(command);
    }
  }
  composing_ = true;
  while (clipDepth_ > 0) PopClip();
  target->PopAxisAlignedClip();
  if (!EndFrame()) {
    scratch_ = OffscreenPicture{};  // a lost device: made again for the next layer
    return false;
  }
  // The redrawn pixels into the layer's own, at their place in its area.
  const WICRect part{redraw.left, redraw.top, redraw.Width(), redraw.Height()};
  const UINT stride = static_cast<UINT>(layer.area.Width()) * 4;
  // With an area 200 wide at (40, 10) and a redraw of 50 x 20 at (60, 15), first lies 5 * 200 + 20
  // = 1020 pixels in.
  std::uint32_t* first = layer.pixels.data() + static_cast<std::ptrdiff_t>(redraw.top - layer.area.top) * layer.area.Width() +
                         (redraw.left - layer.area.left);
  // The last row counts its own width, not the full stride, so the size does not reach past the
  // buffer's end: 800 * 19 + 200 = 15400 bytes in the same example.
  const UINT size = stride * static_cast<UINT>(redraw.Height() - 1) + static_cast<UINT>(redraw.Width()) * 4;
  return SUCCEEDED(picture.bitmap_->CopyPixels(&part, stride, size, reinterpret_cast<BYTE*>(first)));
}

// The counterpart of DrawLayerWithDirect2D, writing straight into the layer's pixels. Clips are
// kept as a stack of pixel rects and handled before the dirty test, so skipped calls do not
// disturb them.
void Renderer::DrawLayerOnCpu(CachedLayer& layer, const PixelRect& redraw, bool whole) {
  const float scale = dpi_ / 96.0f;
  const PixelRect& area = layer.area;
  PixelCanvas canvas{layer.pixels.data(), area.Width(), area, redraw, scale};
  ClearCanvas(canvas);
  std::vector<PixelRect> clips{redraw};
  const RectF dirty = ToDips(redraw, scale);
  for (const DrawCommand& c : layer.recorded) {
    if (c.op == DrawOp::PushClip) {
      clips.push_back(Intersect(clips.back(), CoveringPixels(c.rect, scale)));
      continue;
    }
    if (c.op == DrawOp::PopClip) {
      if (clips.size() > 1) clips.pop_back();
      continue;
    }
    if (!whole && !Overlaps(CommandBounds(c), dirty)) continue;
    canvas.clip = clips.back();
    const float* v = c.values;
    switch (c.op) {
      case DrawOp::FillRect: FillRectOn(canvas, c.rect, c.colours[0]); break;
      case DrawOp::FillRoundedRect: FillRoundedRectOn(canvas, c.rect, v[0], c.colours[0]); break;
      case DrawOp::FillCircle: FillCircleOn(canvas, c.rect.left, c.rect.top, c.rect.right, c.colours[0]); break;
      case DrawOp::FillGlow: FillGlowOn(canvas, c.rect.left, c.rect.top, c.rect.right, c.colours[0]); break;
      case DrawOp::FillDiamond: FillDiamondOn(canvas, c.rect.left, c.rect.top, c.rect.right, c.colours[0]); break;
      case DrawOp::RectOutline: DrawRectOutlineOn(canvas, c.rect, c.colours[0], v[0]); break;
      case DrawOp::HorizontalGradient:
      case DrawOp::VerticalGradient: {
        const GradientStopF stops[2] = {{0, c.colours[0]}, {1, c.colours[1]}};
        FillGradientOn(canvas, c.rect, c.op == DrawOp::VerticalGradient, stops, 2);
        break;
      }
      case DrawOp::HorizontalGradient3:
      case DrawOp::VerticalGradient3: {
        const GradientStopF stops[3] = {{0, c.colours[0]}, {v[0], c.colours[1]}, {1, c.colours[2]}};
        FillGradientOn(canvas, c.rect, c.op == DrawOp::VerticalGradient3, stops, 3);
        break;
      }
      case DrawOp::Image:
      case DrawOp::ImageCover: {
        if (!c.slot || c.slot->Empty()) break;
        ComPtr<IWICBitmapLock> lock;
        const PixelView picture = LockedPicture(*c.slot, c.slot->source_.Get(), lock);
        if (!picture.pixels) break;
        if (c.op == DrawOp::Image) {
          DrawPictureOn(canvas, picture, c.rect, v[0]);
          break;
        }
        // As DrawImageCover: scaled to cover the rect (times zoom), centred, moved sideways, cut to it.
        const float bw = static_cast<float>(c.slot->PixelWidth());
        const float bh = static_cast<float>(c.slot->PixelHeight());
        const float w = c.rect.right - c.rect.left;
        const float h = c.rect.bottom - c.rect.top;
        const float k = std::max(h / bh, w / bw) * v[0];
        // The same sums as in DrawImageCover: a layer can change between the two paths from one
        // frame to the next, and its picture must not jump.
        const float left = c.rect.left + (w - bw * k) / 2 + v[1];
        const float top = c.rect.top + (h - bh * k) / 2;
        canvas.clip = Intersect(canvas.clip, CoveringPixels(c.rect, scale));
        DrawPictureOn(canvas, picture, RectF{left, top, left + bw * k, top + bh * k}, 1.0f);
        break;
      }
      default:
        break;
    }
  }
}

// The inverse of recording: rect and values must be read as the drawing methods packed them, such
// as zoom then offset for a cover. There is no default, so an op without a case draws nothing.
void Renderer::Replay(const DrawCommand& c) {
  const float* v = c.values;
  switch (c.op) {
    case DrawOp::FillRect: FillRect(c.rect, c.colours[0]); break;
    case DrawOp::FillRoundedRect: FillRoundedRect(c.rect, v[0], c.colours[0]); break;
    case DrawOp::FillCircle: FillCircle(c.rect.left, c.rect.top, c.rect.right, c.colours[0]); break;
    case DrawOp::FillDiamond: FillDiamond(c.rect.left, c.rect.top, c.rect.right, c.colours[0]); break;
    case DrawOp::FillGlow: FillGlow(c.rect.left, c.rect.top, c.rect.right, c.colours[0]); break;
    case DrawOp::RectOutline: DrawRectOutline(c.rect, c.colours[0], v[0]); break;
    case DrawOp::RoundedRectOutline: DrawRoundedRectOutline(c.rect, v[0], c.colours[0], v[1]); break;
    case DrawOp::Line: DrawLine(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, c.colours[0], v[0]); break;
    case DrawOp::HorizontalGradient: FillHorizontalGradient(c.rect, c.colours[0], c.colours[1]); break;
    case DrawOp::HorizontalGradient3:
      FillHorizontalGradient3(c.rect, c.colours[0], c.colours[1], c.colours[2], v[0]);
      break;
    case DrawOp::VerticalGradient: FillVerticalGradient(c.rect, c.colours[0], c.colours[1]); break;
    case DrawOp::VerticalGradient3:
      FillVerticalGradient3(c.rect, c.colours[0], c.colours[1], c.colours[2], v[0]);
      break;
    case DrawOp::Image:
      if (c.slot) DrawImage(*c.slot, c.rect, v[0], c.hasSource ? std::optional<RectF>(c.source) : std::nullopt);
      break;
    case DrawOp::ImageCover:
      if (c.slot) DrawImageCover(*c.slot, c.rect, v[0], v[1]);
      break;
    case DrawOp::PushClip: PushClip(c.rect); break;
    case DrawOp::PopClip: PopClip(); break;
    case DrawOp::Flag: {
      const std::string code(c.text.begin(), c.text.end());
      DrawFlag(code, c.rect);
      break;
    }
    case DrawOp::Text: DrawText(c.text, c.rect, c.style, c.colours[0]); break;
    case DrawOp::GoldText: DrawGoldText(c.text, c.rect, c.style, v[0]); break;
  }
}

// Closes the frame: hands the stack to the composer and returns the rects it reports. Without an
// open composed frame the result is empty and frame is untouched.
std::vector<PixelRect> Renderer::EndComposedFrame(std::uint32_t* frame, int stride) {
  if (!composing_) return {};
  if (openLayer_) EndLayer();
  // stack_ points at used layers, so dropping the others leaves its pointers valid.
  std::erase_if(layers_, [](const auto& entry) { return !entry.second.used; });
  composer_.Begin(framePixelWidth_, framePixelHeight_);
  for (const StackItem& item : stack_) {
    if (!item.layer) {
      composer_.Add(item.live);
      continue;
    }
    const CachedLayer& layer = *item.layer;
    if (!layer.drawn) continue;
    StackEntry entry;
    entry.kind = StackEntry::Kind::Layer;
    entry.layer = layer.id;
    entry.redrawn = layer.redrawn;
    // A view of the layer's own pixels, not a copy, so the composer has to run before a layer is
    // changed again.
    entry.view = PixelView{layer.pixels.data(), layer.area.Width(), layer.area};
    composer_.Add(entry);
  }
  const auto started = std::chrono::steady_clock::now();
  std::vector<PixelRect> rects = composer_.Compose(frame, stride, composeEverything_);
  counts_.composeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  composeEverything_ = false;
  stack_.clear();
  composing_ = false;
  return rects;
}

}  // namespace vyr::patcher
