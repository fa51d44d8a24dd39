// The renderer's device: factories, the three kinds of target, frames, resizing and
// offscreen pictures.
#include "render/renderer.h"

#include <d2d1helper.h>

#include <algorithm>

namespace vyr::patcher {

namespace {

// Makes the render targets and brackets drawing on them into frames. Initialize comes first, since
// the other creation steps need its factories. The three ways to begin a frame end in StartFrame,
// which points active_ at the chosen slot; drawing then goes there until EndFrame clears it, so
// one frame runs at a time. The window and device context targets are made on demand and made
// again after EndFrame has dropped them for a lost device. Offscreen pictures bring their own
// target, and their pixels are read or saved after the frame has ended.
D2D1_RENDER_TARGET_PROPERTIES TargetProperties(float dpi, D2D1_ALPHA_MODE alpha) {
  return D2D1::RenderTargetProperties(
      D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, alpha),
      dpi, dpi, D2D1_RENDER_TARGET_USAGE_NONE, D2D1_FEATURE_LEVEL_DEFAULT);
}

// Both character types are 16 bits wide on Windows, so the cast changes no data. The pointer is
// good only while text lives unchanged.
const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

}  // namespace

bool Renderer::Initialize(HWND window, float dpi) {
  window_ = window;
  dpi_ = dpi > 0 ? dpi : 96.0f;

  D2D1_FACTORY_OPTIONS options{};
  options.debugLevel = D2D1_DEBUG_LEVEL_NONE;
  // A single-threaded factory does no locking, so it and the objects made from it must stay on one
  // thread.
  if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1),
                               &options,
                               reinterpret_cast<void**>(d2dFactory_.ReleaseAndGetAddressOf())))) {
    return false;
  }
  if (FAILED(DWriteCreateFactory(
          DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
          reinterpret_cast<IUnknown**>(writeFactory_.ReleaseAndGetAddressOf())))) {
    return false;
  }
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                              __uuidof(IWICImagingFactory),
                              reinterpret_cast<void**>(imagingFactory_.ReleaseAndGetAddressOf())))) {
    return false;
  }
  ResolveFaces();
  // Needs the Direct2D and imaging factories, as it draws into a WIC bitmap. Its failure does not
  // fail Initialize; stops are then taken as straight.
  ProbeGradientStops();
  if (!window_) return true;
  return CreateWindowTarget();
}

// Solid brush and text mode of a fresh target; a new stamp, so image slots know that
// their bitmaps (made for some other target) must be made again.
bool Renderer::PrepareTarget(RenderTargetSlot& slot) {
  // Grayscale smoothing also works on targets with transparent pixels, where ClearType needs an
  // opaque background.
  slot.target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
  // Stamps are unique across renderers too, so a slot drawn by two renderers never takes
  // one's bitmap for the other's target.
  static std::uint64_t nextStamp = 1;
  // Counting starts at 1 because 0 means that there is no target.
  slot.stamp = nextStamp++;
  // The white is a placeholder: Brush sets the wanted colour before the brush is handed out.
  return SUCCEEDED(slot.target->CreateSolidColorBrush(D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f),
                                                      slot.brush.ReleaseAndGetAddressOf()));
}

// The window and DC targets are also held in hwndTarget_ and dcTarget_, so callers that drop one
// of those slots must reset the matching pointer too.
void Renderer::ReleaseTarget(RenderTargetSlot& slot) {
  slot.brush.Reset();
  slot.target.Reset();
  slot.stamp = 0;
}

bool Renderer::CreateWindowTarget() {
  if (!window_ || !d2dFactory_) return false;
  RECT client{};
  if (!GetClientRect(window_, &client)) return false;
  // The client area of a minimised window is empty; the lower bound of 1 keeps the target at a
  // size of at least one pixel.
  const UINT32 width = static_cast<UINT32>(std::max<LONG>(client.right - client.left, 1));
  const UINT32 height = static_cast<UINT32>(std::max<LONG>(client.bottom - client.top, 1));
  ReleaseTarget(windowSlot_);
  hwndTarget_.Reset();
  if (FAILED(d2dFactory_->CreateHwndRenderTarget(
          TargetProperties(dpi_, D2D1_ALPHA_MODE_PREMULTIPLIED),
          D2D1::HwndRenderTargetProperties(window_, D2D1::SizeU(width, height),
                                           D2D1_PRESENT_OPTIONS_NONE),
          hwndTarget_.ReleaseAndGetAddressOf()))) {
    return false;
  }
  windowSlot_.target = ComPtr<ID2D1RenderTarget>(hwndTarget_.Get());
  // StartFrame refuses a slot without a brush. Dropping the target as well lets the next
  // BeginFrame see an empty slot and try again.
  if (!PrepareTarget(windowSlot_)) {
    ReleaseTarget(windowSlot_);
    hwndTarget_.Reset();
    return false;
  }
  return true;
}

bool Renderer::StartFrame(RenderTargetSlot& slot) {
  // Refuses a frame inside another one, and a slot that was not completely made.
  if (active_ || !slot.target || !slot.brush) return false;
  slot.target->BeginDraw();
  // A transform stays on the target between frames, so one set through CurrentTarget would
  // otherwise carry over.
  slot.target->SetTransform(D2D1::Matrix3x2F::Identity());
  active_ = &slot;
  clipDepth_ = 0;
  return true;
}

bool Renderer::BeginFrame() {
  if (active_) return false;
  if (!windowSlot_.target && !CreateWindowTarget()) return false;
  return StartFrame(windowSlot_);
}

bool Renderer::BeginFrameOnDC(HDC dc, int pixelWidth, int pixelHeight) {
  if (active_ || !dc || !d2dFactory_) return false;
  if (!dcTarget_) {
    // The window is opaque, so the DC's alpha is not needed.
    const D2D1_RENDER_TARGET_PROPERTIES properties = TargetProperties(dpi_, D2D1_ALPHA_MODE_IGNORE);
    if (FAILED(d2dFactory_->CreateDCRenderTarget(&properties, dcTarget_.ReleaseAndGetAddressOf()))) {
      return false;
    }
    dcSlot_.target = ComPtr<ID2D1RenderTarget>(dcTarget_.Get());
    if (!PrepareTarget(dcSlot_)) {
      ReleaseTarget(dcSlot_);
      dcTarget_.Reset();
      return false;
    }
  }
  // Resize updates dpi_ but not this target, so a changed dpi takes effect here.
  dcTarget_->SetDpi(dpi_, dpi_);
  const RECT area{0, 0, std::max(pixelWidth, 1), std::max(pixelHeight, 1)};
  // The DC must be bound before BeginDraw. If binding fails, the target is kept for the next call
  // and no frame is open.
  if (FAILED(dcTarget_->BindDC(dc, &area))) return false;
  return StartFrame(dcSlot_);
}

bool Renderer::BeginFrameOn(OffscreenPicture& picture) {
  // The target is not made on demand here: a picture that CreateOffscreen has not filled gives
  // false.
  return StartFrame(picture.slot_);
}

bool Renderer::EndFrame() {
  if (!active_) return true;
  RenderTargetSlot& slot = *active_;
  // An unbalanced clip would make EndDraw fail; close what the frame left open.
  while (clipDepth_ > 0) PopClip();
  const HRESULT result = slot.target->EndDraw();
  active_ = nullptr;
  // A lost device is the one result reported as false; other results of EndDraw return true.
  if (result != static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) return true;
  ReleaseTarget(slot);
  if (&slot == &windowSlot_) hwndTarget_.Reset();
  // BeginFrameOnDC decides by dcTarget_ whether to make a target. If it stayed set, the emptied
  // slot would not be refilled and StartFrame would go on refusing it.
  if (&slot == &dcSlot_) dcTarget_.Reset();
  return false;
}

void Renderer::Resize(int pixelWidth, int pixelHeight, float dpi) {
  // A dpi of zero or less keeps the old one. The new value is stored even without a window target,
  // for the targets made later.
  if (dpi > 0) dpi_ = dpi;
  if (!hwndTarget_) return;
  hwndTarget_->SetDpi(dpi_, dpi_);
  hwndTarget_->Resize(D2D1::SizeU(static_cast<UINT32>(std::max(pixelWidth, 1)),
                                  static_cast<UINT32>(std::max(pixelHeight, 1))));
}

bool Renderer::CreateOffscreen(int pixelWidth, int pixelHeight, float dpi,
                               OffscreenPicture& picture) {
  // Emptied first, so after a failure the caller holds an empty picture and not the old one.
  picture = OffscreenPicture{};
  if (!imagingFactory_ || !d2dFactory_ || pixelWidth < 1 || pixelHeight < 1) return false;
  if (FAILED(imagingFactory_->CreateBitmap(static_cast<UINT>(pixelWidth),
                                           static_cast<UINT>(pixelHeight),
                                           GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad,
                                           picture.bitmap_.ReleaseAndGetAddressOf()))) {
    return false;
  }
  // The size is in pixels, while drawing uses DIPs: 200 x 100 pixels at 192 dpi give a drawing
  // area of 100 x 50.
  if (FAILED(d2dFactory_->CreateWicBitmapRenderTarget(
          picture.bitmap_.Get(), TargetProperties(dpi > 0 ? dpi : 96.0f, D2D1_ALPHA_MODE_PREMULTIPLIED),
          picture.slot_.target.ReleaseAndGetAddressOf()))) {
    picture = OffscreenPicture{};
    return false;
  }
  if (!PrepareTarget(picture.slot_)) {
    picture = OffscreenPicture{};
    return false;
  }
  picture.width_ = pixelWidth;
  picture.height_ = pixelHeight;
  return true;
}

// Fills one black pixel with white at alpha 0.5 through a gradient: about 128 when the
// platform takes stop colours as straight (as Direct2D defines them), 255 when it takes
// them as premultiplied (Wine 8). In the second case CreateStops premultiplies.
void Renderer::ProbeGradientStops() {
  // Must be false during the probe, so that CreateStops passes the colours through unchanged and
  // the platform's own reading is measured.
  premultiplyStops_ = false;
  OffscreenPicture probe;
  if (!CreateOffscreen(1, 1, 96.0f, probe) || !BeginFrameOn(probe)) return;
  Clear(ColorF{0, 0, 0, 1});
  FillHorizontalGradient(RectF{0, 0, 1, 1}, ColorF{1, 1, 1, 0.5f}, ColorF{1, 1, 1, 0.5f});
  std::vector<std::uint32_t> pixel;
  // The frame has to end before the pixels are read, as drawing may still be pending until
  // EndDraw.
  if (EndFrame() && ReadPixels(probe, pixel) && !pixel.empty()) {
    // Takes the red byte; 200 lies well between the two expected results, so rounding cannot tip
    // the choice.
    premultiplyStops_ = ((pixel[0] >> 16) & 0xFF) > 200;
  }
}

bool Renderer::ReadPixels(const OffscreenPicture& picture, std::vector<std::uint32_t>& pixels) {
  pixels.clear();
  if (!picture.bitmap_) return false;
  // Widened before multiplying, so the pixel count is not computed in int.
  pixels.resize(static_cast<std::size_t>(picture.width_) * picture.height_);
  // Rows are packed without padding: a 3 x 2 picture has a stride of 12 bytes and fills 6 values.
  const UINT stride = static_cast<UINT>(picture.width_) * 4;
  if (FAILED(picture.bitmap_->CopyPixels(nullptr, stride, stride * picture.height_,
                                         reinterpret_cast<BYTE*>(pixels.data())))) {
    pixels.clear();
    return false;
  }
  return true;
}

bool Renderer::SavePng(const OffscreenPicture& picture, std::u16string_view path) {
  if (!picture.bitmap_ || !imagingFactory_) return false;
  // The view need not end in a null character, which the file name passed to WIC must have.
  const std::u16string name(path);
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  ComPtr<IWICFormatConverter> straight;
  if (FAILED(imagingFactory_->CreateStream(stream.ReleaseAndGetAddressOf())) ||
      FAILED(stream->InitializeFromFilename(Wide(name), GENERIC_WRITE)) ||
      FAILED(imagingFactory_->CreateEncoder(GUID_ContainerFormatPng, nullptr,
                                            encoder.ReleaseAndGetAddressOf())) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(),
                                     options.ReleaseAndGetAddressOf())) ||
      FAILED(frame->Initialize(options.Get())) ||
      FAILED(frame->SetSize(static_cast<UINT>(picture.width_),
                            static_cast<UINT>(picture.height_)))) {
    return false;
  }
  // PNG stores straight alpha: convert from the premultiplied pixels first.
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // SetPixelFormat may replace format with the nearest one the encoder supports, so the converter
  // is set up afterwards, with the value that came back. The frame is committed before the
  // encoder, as WIC requires.
  if (FAILED(frame->SetPixelFormat(&format)) ||
      FAILED(imagingFactory_->CreateFormatConverter(straight.ReleaseAndGetAddressOf())) ||
      FAILED(straight->Initialize(picture.bitmap_.Get(), format, WICBitmapDitherTypeNone,
                                  nullptr, 0.0, WICBitmapPaletteTypeMedianCut)) ||
      FAILED(frame->WriteSource(straight.Get(), nullptr)) || FAILED(frame->Commit()) ||
      FAILED(encoder->Commit())) {
    return false;
  }
  return true;
}

// Recolours the target's shared brush, so the result is good for the drawing call that follows:
// the next Brush call changes the colour behind the same pointer. Null outside a frame, which
// spares the solid shapes a test of active_.
ID2D1SolidColorBrush* Renderer::Brush(const ColorF& color) {
  if (!active_ || !active_->brush) return nullptr;
  active_->brush->SetColor(D2D1::ColorF(color.r, color.g, color.b, color.a));
  return active_->brush.Get();
}

}  // namespace vyr::patcher
