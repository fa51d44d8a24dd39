// Pictures: decoding the executable's resources through WIC, making a bitmap for the
// target that draws it, and drawing it stretched or as a cover.
#include "render/renderer.h"

#include <d2d1helper.h>

#include <algorithm>

namespace vyr::patcher {

// Drops the bitmap and the decoded pixels and returns the slot to its empty state; identity 0
// marks no picture, since StoreDecoded counts from 1.
void ImageSlot::Reset() {
  bitmap_.Reset();
  targetStamp_ = 0;
  identity_ = 0;
  source_.Reset();
  width_ = 0;
  height_ = 0;
}

// Keeps the decoded pixels in memory (a WIC bitmap), so a new target makes its bitmap
// without decoding again.
bool Renderer::StoreDecoded(IWICBitmapSource* source, ImageSlot& slot) {
  ComPtr<IWICBitmap> pixels;
  // Copies the pixels at once, so the callers may release their stream, decoder and source memory
  // when they return.
  if (FAILED(imagingFactory_->CreateBitmapFromSource(source, WICBitmapCacheOnLoad,
                                                     pixels.ReleaseAndGetAddressOf()))) {
    return false;
  }
  UINT width = 0;
  UINT height = 0;
  if (FAILED(pixels->GetSize(&width, &height)) || width == 0 || height == 0) return false;
  slot.source_ = ComPtr<IWICBitmapSource>(pixels.Get());
  static std::uint64_t nextIdentity = 1;
  // A new number for each stored picture. The recorded draw commands carry it, so loading another
  // picture into the same slot makes the next command differ from the last.
  slot.identity_ = nextIdentity++;
  slot.width_ = static_cast<int>(width);
  slot.height_ = static_cast<int>(height);
  // Make the bitmap for the current target at once, as loading did before drawing.
  if (active_ && !BitmapFor(slot)) {
    slot.Reset();
    return false;
  }
  return true;
}

// Runs the resource bytes through stream, decoder, first frame and converter. The slot is emptied
// first, so a failure leaves it empty rather than holding the previous picture.
bool Renderer::LoadResourceImage(int resourceId, ImageSlot& slot) {
  slot.Reset();
  if (!imagingFactory_) return false;
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(self, MAKEINTRESOURCEW(resourceId), RT_RCDATA);
  if (!info) return false;
  HGLOBAL loaded = LoadResource(self, info);
  const DWORD size = SizeofResource(self, info);
  void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes || size == 0) return false;

  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  // The stream reads the resource memory in place and the pixels are pulled through the chain
  // late, so these objects must live until StoreDecoded has copied the result. The target format
  // is premultiplied, 4 bytes a pixel, as Direct2D and the CPU drawing take it.
  if (FAILED(imagingFactory_->CreateStream(stream.ReleaseAndGetAddressOf())) ||
      FAILED(stream->InitializeFromMemory(static_cast<BYTE*>(bytes), size)) ||
      FAILED(imagingFactory_->CreateDecoderFromStream(stream.Get(), nullptr,
                                                      WICDecodeMetadataCacheOnLoad,
                                                      decoder.ReleaseAndGetAddressOf())) ||
      FAILED(decoder->GetFrame(0, frame.ReleaseAndGetAddressOf())) ||
      FAILED(imagingFactory_->CreateFormatConverter(converter.ReleaseAndGetAddressOf())) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeMedianCut))) {
    return false;
  }
  return StoreDecoded(converter.Get(), slot);
}

// Takes rows without padding, already premultiplied; WIC copies them, so the caller may free
// pixels afterwards. 100 x 50 pixels mean a stride of 400 and 20000 bytes.
bool Renderer::LoadImagePixels(const std::uint32_t* pixels, int width, int height,
                               ImageSlot& slot) {
  slot.Reset();
  if (!imagingFactory_ || !pixels || width < 1 || height < 1) return false;
  ComPtr<IWICBitmap> bitmap;
  const UINT stride = static_cast<UINT>(width) * 4;
  if (FAILED(imagingFactory_->CreateBitmapFromMemory(
          static_cast<UINT>(width), static_cast<UINT>(height), GUID_WICPixelFormat32bppPBGRA,
          stride, stride * static_cast<UINT>(height),
          reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(pixels)),
          bitmap.ReleaseAndGetAddressOf()))) {
    return false;
  }
  return StoreDecoded(bitmap.Get(), slot);
}

// The slot's bitmap for the frame's target, made now if it was made for another target
// (or for one that was lost). Without properties, so it is 96 DPI: DIPs equal pixels.
ID2D1Bitmap* Renderer::BitmapFor(const ImageSlot& image) {
  if (!active_ || !image.source_) return nullptr;
  // A Direct2D bitmap belongs to the target that made it, so the stamp decides whether it can be
  // used again.
  if (image.bitmap_ && image.targetStamp_ == active_->stamp) return image.bitmap_.Get();
  image.bitmap_.Reset();
  // Cleared before the attempt, so after a failure the next call tries again.
  image.targetStamp_ = 0;
  if (FAILED(active_->target->CreateBitmapFromWicBitmap(image.source_.Get(), nullptr,
                                                        image.bitmap_.ReleaseAndGetAddressOf()))) {
    return nullptr;
  }
  image.targetStamp_ = active_->stamp;
  return image.bitmap_.Get();
}

void Renderer::DrawImage(const ImageSlot& image, const RectF& dest, float opacity,
                         std::optional<RectF> source) {
  if (Routed()) {
    DrawCommand command;
    command.op = DrawOp::Image;
    command.rect = dest;
    command.values[0] = opacity;
    // The command keeps a pointer, not the picture: the slot must stay in place until the command
    // is replayed or its layer is drawn.
    command.slot = &image;
    command.image = image.identity_;
    command.hasSource = source.has_value();
    if (source) command.source = *source;
    return Route(std::move(command));
  }
  ID2D1Bitmap* bitmap = BitmapFor(image);
  if (!bitmap) return;
  const D2D1_RECT_F destination{dest.left, dest.top, dest.right, dest.bottom};
  D2D1_RECT_F part{};
  if (source) part = D2D1_RECT_F{source->left, source->top, source->right, source->bottom};
  active_->target->DrawBitmap(bitmap, destination, opacity,
                              D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, source ? &part : nullptr);
}

void Renderer::DrawImageCover(const ImageSlot& image, const RectF& rect, float zoom,
                              float offsetX) {
  if (Routed()) {
    DrawCommand command;
    command.op = DrawOp::ImageCover;
    command.rect = rect;
    command.values[0] = zoom;
    command.values[1] = offsetX;
    command.slot = &image;
    command.image = image.identity_;
    return Route(std::move(command));
  }
  if (image.Empty() || !active_) return;
  const float bw = static_cast<float>(image.width_);
  const float bh = static_cast<float>(image.height_);
  const float w = rect.right - rect.left;
  const float h = rect.bottom - rect.top;
  // The larger ratio covers both directions: a 1000 x 500 picture in a 400 x 300 rect gets
  // max(0.6, 0.4) = 0.6, is drawn 600 x 300 and loses 100 on each side. With zoom 1, an offsetX
  // beyond 100 would then uncover an edge.
  const float k = std::max(h / bh, w / bw) * zoom;
  const float left = rect.left + (w - bw * k) / 2 + offsetX;
  const float top = rect.top + (h - bh * k) / 2;
  PushClip(rect);
  DrawImage(image, RectF{left, top, left + bw * k, top + bh * k}, 1.0f);
  PopClip();
}

}  // namespace vyr::patcher
