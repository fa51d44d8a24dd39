// The launcher's one drawing object: Direct2D, DirectWrite and WIC behind a small set of
// immediate-mode operations in DIPs. UI thread only.
//
// The window's frames are composed (see "Composed frames" below): the screens' calls go
// into layers that are drawn again only where they change, and the CPU composes the
// frame into the window's picture, which the window shows with GDI (app/frame_buffer.h).
// Drawing straight onto a target is there for everything else: an offscreen picture
// (tests, the benchmark), a device context, or a window of its own:
//
//   an offscreen picture
//                  CreateOffscreen(w, h, dpi, pic); BeginFrameOn(pic) ... EndFrame();
//                  SavePng(pic, path) or ReadPixels(pic, ...)
//   a device context
//                  BeginFrameOnDC(hdc, w, h) ... EndFrame()
//   a window       Initialize(hwnd, dpi); BeginFrame() ... EndFrame()
//
// A frame is not cleared: the caller paints every pixel (or calls Clear). Begin* returns
// false when the target cannot be made; then skip drawing and do not call EndFrame.
//
// Device-dependent resources are the renderer's business: every target has its own brush,
// and an ImageSlot makes its Direct2D bitmap for whichever target draws it (a bitmap
// belongs to the target that made it), again after a lost device. Callers never see a
// bitmap of the wrong target.
#pragma once

#include <d2d1_1.h>
#include <dwrite_1.h>
#include <wincodec.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/com_ptr.h"
#include "render/composition.h"
#include "render/draw_command.h"
#include "render/draw_types.h"
#include "render/text_style.h"

// winuser.h maps DrawText to GDI's DrawTextW; the renderer's DrawText is meant here.
#ifdef DrawText
#undef DrawText
#endif

namespace vyr::patcher {

// A decoded picture (from the executable's resources or from pixels) that any target can
// draw. Empty until loaded; drawing an empty slot draws nothing.
class ImageSlot {
 public:
  bool Empty() const { return !source_; }
  int PixelWidth() const { return width_; }
  int PixelHeight() const { return height_; }
  // Different for every picture a slot has held (0: empty), so a layer that drew the
  // slot knows when it holds another picture.
  std::uint64_t Identity() const { return identity_; }
  // Forgets the picture and its bitmap.
  void Reset();

 private:
  friend class Renderer;
  ComPtr<IWICBitmapSource> source_;        // decoded once, 32bpp premultiplied BGRA
  mutable ComPtr<ID2D1Bitmap> bitmap_;     // for the target of targetStamp_
  mutable std::uint64_t targetStamp_ = 0;  // 0: no bitmap yet
  std::uint64_t identity_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// A render target with its own brush; stamp tells image slots which target their bitmap
// was made for (0: none).
struct RenderTargetSlot {
  ComPtr<ID2D1RenderTarget> target;
  ComPtr<ID2D1SolidColorBrush> brush;
  std::uint64_t stamp = 0;
};

// A picture in memory (a WIC bitmap) with a render target on it.
class OffscreenPicture {
 public:
  int PixelWidth() const { return width_; }
  int PixelHeight() const { return height_; }

 private:
  friend class Renderer;
  ComPtr<IWICBitmap> bitmap_;
  RenderTargetSlot slot_;
  int width_ = 0;
  int height_ = 0;
};

// Result of CreateFittedLayout: the layout (null when none could be made) and the size
// it was finally set in.
struct FittedLayout {
  ComPtr<IDWriteTextLayout> layout;
  float size = 0;
  bool fits = true;  // false: a shrinking text still too large at the floor (it is cut)
};

// A shrinking text as it was drawn: the size its style asked for, the size it got, and
// whether it fitted there.
struct TextFit {
  std::u16string text;
  float styleSize = 0;
  float size = 0;
  bool fits = true;
};

// How the layers of composed frames fared so far.
struct LayerCounts {
  std::uint64_t wholeRedraws = 0;    // a layer drawn from nothing (new, resized, or much changed)
  std::uint64_t partialRedraws = 0;  // a layer drawn again where its calls changed
  std::uint64_t reuses = 0;          // a layer shown as it was
  std::uint64_t looseCalls = 0;      // drawing calls outside any layer that drew nothing
  // Where the time went (wall, seconds): layers drawn with Direct2D, layers drawn on the
  // CPU, and composing the frames.
  double direct2DSeconds = 0;
  double cpuSeconds = 0;
  double composeSeconds = 0;
};

class Renderer {
 public:
  Renderer() = default;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer() = default;

  // ---- Device and frames ---------------------------------------------------------------

  // Creates the three factories, then the window's target (skipped when window is null:
  // offscreen use only). COM must be initialised on this thread. False on any failure.
  bool Initialize(HWND window, float dpi);
  // Starts a frame on the window's target, making the target first if there is none.
  bool BeginFrame();
  // Starts a frame on a device context; width and height in pixels, the renderer's dpi.
  bool BeginFrameOnDC(HDC dc, int pixelWidth, int pixelHeight);
  // Starts a frame on an offscreen picture.
  bool BeginFrameOn(OffscreenPicture& picture);
  // Ends the current frame. False only when the device was lost: that target and its
  // brush are released and made again by the next Begin*; image slots remake their
  // bitmaps by themselves.
  bool EndFrame();
  // WM_SIZE and WM_DPICHANGED: pixel size of the client area and its dpi.
  void Resize(int pixelWidth, int pixelHeight, float dpi);
  float Dpi() const { return dpi_; }

  // ---- Composed frames (the window) -----------------------------------------------------
  //
  //   BeginComposedFrame(w, h);
  //   BeginLayer("header", bounds); ...drawing calls...; EndLayer();
  //   FillGlow(...); FillCircle(...);      // outside a layer: they move every frame
  //   BeginLayer("news", bounds); ...; EndLayer();
  //   rects = EndComposedFrame(frame, stride);
  //
  // The calls of a layer are kept, not drawn: a layer is drawn (offscreen, into a picture
  // of its own of the pixels its bounds cover) only when its calls differ from those of
  // the picture it holds, and then only where they differ (CompareCommands). So the key
  // of a layer's picture is everything its calls say: the texts, rectangles, colours,
  // styles and pictures they draw, plus the frame's size and dpi; a control inside a
  // layer is part of the key by what it draws, and hover or press states change it by
  // changing the colours. What changes every frame belongs outside the layers: glows and
  // discs there are drawn by the composer (render/composition.h), anything else there
  // draws nothing and is counted in LooseCalls. Layers not drawn in a frame are dropped.
  // EndComposedFrame composes the stack, in the order of the calls, into frame (opaque
  // BGRX, stride pixels a row) where it changed, and returns those rectangles.
  bool BeginComposedFrame(int pixelWidth, int pixelHeight);
  // bounds are in the layout's coordinates, mapped through the mirror like the calls.
  void BeginLayer(std::string_view name, const RectF& bounds);
  void EndLayer();
  std::vector<PixelRect> EndComposedFrame(std::uint32_t* frame, int stride);
  // The next EndComposedFrame composes the whole frame (the frame buffer was lost).
  void ComposeEverythingNext() { composeEverything_ = true; }
  // Drops every layer's picture: the next composed frame draws and composes everything.
  void ForgetLayers();
  const LayerCounts& Counts() const { return counts_; }
  // Pixels the last composed frame blended (its work on the CPU).
  long long ComposedPixels() const { return composer_.BlendedPixels(); }

  // A picture of pixelWidth x pixelHeight pixels at dpi (96: 1 DIP = 1 pixel).
  bool CreateOffscreen(int pixelWidth, int pixelHeight, float dpi, OffscreenPicture& picture);
  // Writes the picture as a PNG file through WIC. Call outside a frame on it.
  bool SavePng(const OffscreenPicture& picture, std::u16string_view path);
  // Copies the picture's pixels: 32-bit premultiplied BGRA (0xAARRGGBB), row by row.
  bool ReadPixels(const OffscreenPicture& picture, std::vector<std::uint32_t>& pixels);

  // ---- Images ---------------------------------------------------------------------------

  // Decodes RCDATA resourceId of the executable (JPEG or PNG) into slot, which is emptied
  // first. False when the resource is missing or cannot be decoded (the slot stays empty).
  bool LoadResourceImage(int resourceId, ImageSlot& slot);
  // Pixels the caller made: 0xAARRGGBB premultiplied, width x height, row by row.
  bool LoadImagePixels(const std::uint32_t* pixels, int width, int height, ImageSlot& slot);

  // ---- Text -----------------------------------------------------------------------------

  // Locale name given to every text format ("en-US" at first); empties the format cache.
  void SetLocale(std::u16string_view locale);
  // Every text sets its own direction: right to left when it holds Arabic letters (Latin
  // words and numbers inside keep their order), left to right otherwise. Arabic letters
  // are set in ArabicFaceName() at kArabicScale times the size, so they stand as tall as
  // Latin letters of the same style; letter spacing applies to the other letters only,
  // since it would pull joined Arabic letters apart.
  static constexpr float kArabicScale = 1.18f;
  // A text that shrinks to fit goes no smaller than this part of its style's size; when it
  // still does not fit, one line ends in an ellipsis and a paragraph is cut at its box.
  static constexpr float kShrinkFloor = 0.8f;

  // The cached (or new) format for the style at size; null when it cannot be made.
  ComPtr<IDWriteTextFormat> GetTextFormat(const TextStyle& style, float size);
  // The layout of text in box, shrunk when the style asks for it.
  FittedLayout CreateFittedLayout(std::u16string_view text, const RectF& box,
                                  const TextStyle& style);
  // fitted (text's layout in box), or when it is wrapped and still overflows the box,
  // the layout of text cut after a whole word and ended with "…".
  FittedLayout CutToBox(std::u16string_view text, const RectF& box, const TextStyle& style, FittedLayout fitted);
  // A wrapped text that does not fit its box even shrunk is cut after its last whole
  // word that leaves room for "…".
  void DrawText(std::u16string_view text, const RectF& box, const TextStyle& style,
                const ColorF& color);
  // Gold gradient text; shadowOffset > 0 adds two soft black shadows below it.
  void DrawGoldText(std::u16string_view text, const RectF& box, const TextStyle& style,
                    float shadowOffset);
  // One-line width (with trailing spaces) of text in the style, never shrunk; 0 on failure.
  float MeasureTextWidth(std::u16string_view text, const TextStyle& style);
  // The family names actually used for the two faces (after falling back to an installed
  // look-alike when "Palatino Linotype" or "Segoe UI" is missing).
  std::u16string ResolvedFaceName(Face face) const;
  // The face of Arabic letters: "Segoe UI" (which has them on Windows), else the first
  // installed look-alike that has them; empty leaves them to the system's font fallback.
  std::u16string ArabicFaceName() const { return arabicFace_; }
  // Told of every text drawn with shrinkToFit (tests check that each label fits at or
  // above the floor in every language); empty tells no one.
  void SetTextFitObserver(std::function<void(const TextFit&)> observer) { fitObserver_ = std::move(observer); }
  // How many text formats have been created so far (cache misses).
  std::uint64_t TextFormatsCreated() const { return formatsCreated_; }

  // ---- Layout mirror -------------------------------------------------------------------

  // Every later drawing call maps its x coordinates through mirror: rectangles, points,
  // clips, the boxes of texts and their alignment, and horizontal gradients, which run the
  // other way (MirrorCommand, render/draw_command.h). Pictures and flags keep their own
  // orientation inside their mapped rectangles; a layer keeps its calls as mapped. The
  // identity at first; the caller sets it per frame.
  void SetMirror(const HorizontalMirror& mirror) { mirror_ = mirror; }
  const HorizontalMirror& Mirror() const { return mirror_; }

  // For its lifetime what is drawn inside box keeps its own left-to-right order, moved
  // with the box (icons, the publisher's Latin news).
  class KeepOrientation {
   public:
    KeepOrientation(Renderer& renderer, const RectF& box) : renderer_(renderer), saved_(renderer.mirror_) {
      renderer.mirror_ = saved_.Keeping(box);
    }
    ~KeepOrientation() { renderer_.mirror_ = saved_; }
    KeepOrientation(const KeepOrientation&) = delete;
    KeepOrientation& operator=(const KeepOrientation&) = delete;

   private:
    Renderer& renderer_;
    HorizontalMirror saved_;
  };

  // ---- Shapes and pictures (between Begin* and EndFrame) --------------------------------

  void Clear(const ColorF& color);
  void FillRect(const RectF& rect, const ColorF& color);
  void FillRoundedRect(const RectF& rect, float radius, const ColorF& color);
  void FillCircle(float cx, float cy, float radius, const ColorF& color);
  void FillDiamond(float cx, float cy, float halfSize, const ColorF& color);
  // Radial glow: colour at the centre, alpha x 0.45 at 35% of the radius, 0 at the edge.
  void FillGlow(float cx, float cy, float radius, const ColorF& color);
  // Strokes lie inside rect (the rectangle is inset by half the width).
  void DrawRectOutline(const RectF& rect, const ColorF& color, float strokeWidth);
  void DrawRoundedRectOutline(const RectF& rect, float radius, const ColorF& color,
                              float strokeWidth);
  void DrawLine(float x0, float y0, float x1, float y1, const ColorF& color,
                float strokeWidth);
  // Gradients interpolate with gamma 2.2 and clamp at their ends.
  void FillHorizontalGradient(const RectF& rect, const ColorF& left, const ColorF& right);
  void FillHorizontalGradient3(const RectF& rect, const ColorF& a, const ColorF& b,
                               const ColorF& c, float position);
  void FillVerticalGradient(const RectF& rect, const ColorF& top, const ColorF& bottom);
  void FillVerticalGradient3(const RectF& rect, const ColorF& a, const ColorF& b,
                             const ColorF& c, float position);
  // The picture (or its source part, in pixels) stretched into dest, linear filtering.
  void DrawImage(const ImageSlot& image, const RectF& dest, float opacity,
                 std::optional<RectF> source = std::nullopt);
  // The picture scaled to cover rect (times zoom), centred, moved offsetX sideways, cut
  // to rect.
  void DrawImageCover(const ImageSlot& image, const RectF& rect, float zoom, float offsetX);
  void PushClip(const RectF& rect);
  void PopClip();
  // The flag of a language by its code (en, de, pt-pt, pt-br, es, ro, ar, fr, ru; any
  // other code: a plain dark grey flag).
  void DrawFlag(std::string_view languageCode, const RectF& rect);

  // The target of the current frame, for anything this class does not offer; null
  // outside a frame (and in a composed frame, whose drawing happens in EndComposedFrame).
  ID2D1RenderTarget* CurrentTarget() const { return active_ ? active_->target.Get() : nullptr; }
  // Inside BeginComposedFrame ... EndComposedFrame.
  bool Composing() const { return composing_; }

 private:
  // A layer of composed frames: the calls its picture shows and this frame's.
  struct CachedLayer {
    std::uint64_t id = 0;
    std::vector<DrawCommand> shown;
    std::vector<DrawCommand> recorded;
    std::vector<std::uint32_t> pixels;  // of area, premultiplied, rows of area's width
    bool onCpu = false;        // every call is one the CPU draws (render/cpu_drawing.h)
    PixelRect area;            // in frame pixels
    bool drawn = false;        // the pixels hold shown
    bool used = false;         // part of this frame
    PixelRect redrawn;         // this frame's redrawn pixels
  };
  // In a composed frame every call is captured instead of drawn: into the open layer, as
  // a live entry (glows and discs outside layers), or counted as loose.
  void Capture(DrawCommand command);
  void Replay(const DrawCommand& command);
  void DrawLayerPicture(CachedLayer& layer, const RectF& bounds);
  void DrawLayerOnCpu(CachedLayer& layer, const PixelRect& redraw, bool whole);
  bool DrawLayerWithDirect2D(CachedLayer& layer, const PixelRect& redraw, bool whole);

  struct GradientStop {
    float position;
    ColorF color;
  };
  // For its lifetime the renderer draws in window coordinates: for what keeps its own
  // orientation once its rectangle is mapped (flags, pictures).
  struct UnmirroredScope {
    Renderer& renderer;
    HorizontalMirror saved;
    explicit UnmirroredScope(Renderer& r) : renderer(r), saved(r.mirror_) { r.mirror_ = HorizontalMirror{}; }
    ~UnmirroredScope() { renderer.mirror_ = saved; }
    UnmirroredScope(const UnmirroredScope&) = delete;
    UnmirroredScope& operator=(const UnmirroredScope&) = delete;
  };
  // A call is routed when the frame is composed (the call is kept) or a mirror applies
  // (the call is mapped, then drawn in window coordinates).
  bool Routed() const { return composing_ || mirror_.sign != 1 || mirror_.offset != 0; }
  void Route(DrawCommand command);
  bool CreateWindowTarget();
  bool PrepareTarget(RenderTargetSlot& slot);
  bool StartFrame(RenderTargetSlot& slot);
  void ReleaseTarget(RenderTargetSlot& slot);
  ID2D1SolidColorBrush* Brush(const ColorF& color);
  ID2D1Bitmap* BitmapFor(const ImageSlot& image);
  ComPtr<ID2D1GradientStopCollection> CreateStops(const GradientStop* stops, int count);
  void FillLinear(const RectF& rect, D2D1_POINT_2F start, D2D1_POINT_2F end,
                  const GradientStop* stops, int count);
  bool StoreDecoded(IWICBitmapSource* source, ImageSlot& slot);
  void ResolveFaces();
  ComPtr<IDWriteTextFormat> FormatFor(const TextStyle& style, float size, TextAlign windowAlign, bool rightToLeft);
  FittedLayout FitLayout(std::u16string_view text, float width, float height, const TextStyle& style);
  void ProbeGradientStops();

  // Owned references are released in reverse order of declaration: the cache and locale,
  // then brushes and targets, then the imaging, write and Direct2D factories.
  HWND window_ = nullptr;
  float dpi_ = 96.0f;
  ComPtr<ID2D1Factory1> d2dFactory_;
  ComPtr<IDWriteFactory> writeFactory_;
  ComPtr<IWICImagingFactory> imagingFactory_;
  ComPtr<ID2D1HwndRenderTarget> hwndTarget_;  // the window's target (also in windowSlot_)
  ComPtr<ID2D1DCRenderTarget> dcTarget_;      // bound to a new HDC for every frame on one
  RenderTargetSlot windowSlot_;
  RenderTargetSlot dcSlot_;
  RenderTargetSlot* active_ = nullptr;    // the frame's target; null outside a frame
  int clipDepth_ = 0;
  std::u16string faceNames_[2];     // display face, interface face, as resolved
  std::u16string arabicFace_;       // empty: the system's fallback chooses
  // Line height and baseline of the two faces per DIP of size: a text with Arabic letters
  // keeps the lines of its own face, so the taller Arabic face moves nothing.
  struct LineMetrics {
    float height = 0;  // 0: unknown, the layout's own lines
    float baseline = 0;
  };
  LineMetrics faceLines_[2];
  std::function<void(const TextFit&)> fitObserver_;

  std::map<std::string, ComPtr<IDWriteTextFormat>> formatCache_;
  std::uint64_t formatsCreated_ = 0;
  std::u16string locale_ = u"en-US";
  HorizontalMirror mirror_;
  // Wine 8 reads gradient stop colours as premultiplied, Windows as straight: measured
  // once at start, so translucent gradients look the same on both.
  bool premultiplyStops_ = false;
  // Text layouts made for a text, box and style (and the locale, which clears them).
  std::unordered_map<std::u16string, FittedLayout> layoutCache_;
  // Composed frames.
  bool composing_ = false;
  bool composeEverything_ = false;
  int framePixelWidth_ = 0;
  int framePixelHeight_ = 0;
  // The one picture Direct2D draws layers in, the size of the frame: each layer is drawn
  // there where it changed and its pixels copied out (one device for all layers).
  OffscreenPicture scratch_;
  float scratchDpi_ = 0;
  CachedLayer* openLayer_ = nullptr;
  RectF openBounds_;
  std::unordered_map<std::string, CachedLayer> layers_;
  struct StackItem {
    CachedLayer* layer = nullptr;  // null: a live entry
    StackEntry live;
  };
  std::vector<StackItem> stack_;
  std::uint64_t nextLayerId_ = 1;
  Composer composer_;
  LayerCounts counts_;
};

// BeginLayer for the life of the scope, EndLayer at its end (also on an early return).
class LayerScope {
 public:
  LayerScope(Renderer& renderer, std::string_view name, const RectF& bounds) : renderer_(renderer) {
    renderer_.BeginLayer(name, bounds);
  }
  LayerScope(const LayerScope&) = delete;
  LayerScope& operator=(const LayerScope&) = delete;
  ~LayerScope() { renderer_.EndLayer(); }

 private:
  Renderer& renderer_;
};

}  // namespace vyr::patcher
