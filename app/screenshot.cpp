/*
 * Draws a window into a bitmap in memory and saves the pixels as a PNG. CaptureWindow sizes the
 * bitmap from the client area, has the window printed into it and hands the raw pixels to
 * EncodePng, which passes them through WIC to the file. COM must be initialized on the calling
 * thread, as the encoder's factory is a COM object.
 */
#include "app/screenshot.h"

#include <wincodec.h>

#include "app/win_handles.h"
#include "render/com_ptr.h"

namespace vyr::patcher {
namespace {

constexpr UINT kPrintFullContent = 2;  // PW_RENDERFULLCONTENT

bool EncodePng(const void* pixels, int width, int height, const std::u16string& path) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(factory.ReleaseAndGetAddressOf())))) {
    return false;
  }
  // Four bytes a pixel leave no row padding: 800 x 600 gives a stride of 3200 and 1,920,000 bytes
  // in all.
  const UINT stride = static_cast<UINT>(width) * 4;
  const UINT size = stride * static_cast<UINT>(height);
  ComPtr<IWICBitmap> bitmap;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  // The chain stops at the first step that fails. Its order is WIC's: the encoder needs its stream
  // before it makes a frame, and the frame is committed before the encoder, which completes the
  // file.
  return SUCCEEDED(factory->CreateBitmapFromMemory(
             static_cast<UINT>(width), static_cast<UINT>(height), GUID_WICPixelFormat32bppBGR,
             stride, size, static_cast<BYTE*>(const_cast<void*>(pixels)),
             bitmap.ReleaseAndGetAddressOf())) &&
         SUCCEEDED(factory->CreateStream(stream.ReleaseAndGetAddressOf())) &&
         SUCCEEDED(stream->InitializeFromFilename(reinterpret_cast<LPCWSTR>(path.c_str()),
                                                  GENERIC_WRITE)) &&
         SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr,
                                          encoder.ReleaseAndGetAddressOf())) &&
         SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
         SUCCEEDED(encoder->CreateNewFrame(frame.ReleaseAndGetAddressOf(), nullptr)) &&
         SUCCEEDED(frame->Initialize(nullptr)) &&
         SUCCEEDED(frame->WriteSource(bitmap.Get(), nullptr)) &&
         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

}  // namespace

bool CaptureWindow(HWND window, const std::u16string& path) {
  RECT client{};
  if (!GetClientRect(window, &client)) return false;
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  // An empty client area has no pixels to hold, and the unsigned sizes in EncodePng rely on
  // positive values.
  if (width <= 0 || height <= 0) return false;

  WindowDC windowDC(window);
  if (!windowDC.Get()) return false;
  MemoryDC memoryDC(CreateCompatibleDC(windowDC.Get()));
  if (!memoryDC.Get()) return false;

  const BITMAPINFO info = TopDownPixels(width, height);
  void* pixels = nullptr;
  // The pixel memory belongs to the bitmap, so it is readable only while dib lives.
  GdiObject dib(CreateDIBSection(windowDC.Get(), &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
  if (!dib.Get() || !pixels) return false;
  // Declared after the DC and the bitmap, so it is destroyed first: the bitmap is out of the DC
  // before it is deleted.
  ScopedSelect select(memoryDC.Get(), dib.Get());
  if (!select.Ok()) return false;

  // Windows copies the composed window; Wine asks the window to print itself
  // (WM_PRINTCLIENT), which the window answers by drawing its frame into this DC.
  if (!PrintWindow(window, memoryDC.Get(), kPrintFullContent)) return false;
  // GDI may batch its drawing; the flush completes it before the pixels are read directly.
  GdiFlush();
  return EncodePng(pixels, width, height, path);
}

}  // namespace vyr::patcher
