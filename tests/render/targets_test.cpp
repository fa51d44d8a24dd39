// The three kinds of target (window, device context, offscreen picture) with the same
// drawing calls; DPI scaling; pictures that follow the target that draws them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "render_canvas.h"

namespace vyr::patcher::test {
namespace {

const ColorF kBlack{0, 0, 0, 1};
const ColorF kWhite{1, 1, 1, 1};

// At 144 dpi one DIP is 144 / 96 = 1.5 pixels, so 1024 x 600 DIPs end at pixel 1536 x 900 and the
// red quarter, 512 x 300, at 768 x 450. These edges fall on whole pixels, so nothing is blended
// there and the samples on both sides can use tolerance 0.
TEST(Targets, At144DpiA1024By600DipRectCovers1536By900Pixels) {
  // Larger than the 1536 x 900 pixels under test, so that column 1536 and row 900 exist and can be
  // sampled.
  Canvas canvas(1600, 960, 144.0f);
  ASSERT_TRUE(canvas.Ok());
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(kBlack);
  canvas.renderer.FillRect(RectF{0, 0, 1024, 600}, kWhite);
  canvas.renderer.FillRect(RectF{0, 0, 512, 300}, ColorFromRgb(0xFF0000));
  ASSERT_TRUE(canvas.End(""));
  EXPECT_TRUE(Near(canvas.At(1535, 899), Rgba{255, 255, 255, 255}, 0));
  EXPECT_TRUE(Near(canvas.At(1536, 899), Rgba{0, 0, 0, 255}, 0));
  EXPECT_TRUE(Near(canvas.At(1535, 900), Rgba{0, 0, 0, 255}, 0));
  EXPECT_TRUE(Near(canvas.At(767, 449), Rgba{255, 0, 0, 255}, 0));
  EXPECT_TRUE(Near(canvas.At(768, 449), Rgba{255, 255, 255, 255}, 0));
}

// A memory device context with a 32-bit DIB section, as WM_PRINTCLIENT hands one over.
struct DibContext {
  DibContext(int width, int height) : width(width), height(height) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The bitmap selected before is kept, since the destructor has to put it back: GDI does not
    // delete a bitmap that is still selected into a context.
    if (dc && bitmap) old = SelectObject(dc, bitmap);
  }
  ~DibContext() {
    if (old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
  Rgba At(int x, int y) const {
    // GDI may batch its calls, and the bits are read here directly from memory, so pending drawing
    // has to be finished first.
    GdiFlush();
    // Rows of 32-bit pixels need no padding, so a row is exactly width values long.
    const std::uint32_t p = static_cast<const std::uint32_t*>(bits)[y * width + x];
    // The top byte of a BI_RGB pixel carries no alpha, so 255 is reported whatever it holds.
    return Rgba{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                static_cast<int>(p & 0xFF), 255};
  }
  int width, height;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  // The pixel memory belongs to the bitmap and goes with it; it stays null when the section could
  // not be created.
  void* bits = nullptr;
};

// One scene, drawn by the same calls on every target.
void DrawScene(Renderer& r, const ImageSlot& image) {
  // Covers the whole 200 x 100 target, so the scene needs no Clear. Its red of 0x20 = 32 lies well
  // under the 128 that InkCount takes for text.
  r.FillRect(RectF{0, 0, 200, 100}, ColorFromRgb(0x203040));
  r.FillRect(RectF{10, 10, 60, 60}, ColorFromRgb(0xFF0000));
  r.DrawImage(image, RectF{100, 10, 150, 60}, 1.0f);
  TextStyle style;
  style.face = Face::Interface;
  style.size = 20;
  r.DrawText(u"Play", RectF{10, 64, 190, 96}, style, kWhite);
}

// Counts the light pixels in the rectangle DrawScene gives its text. The red square and the image
// both end at y = 60, above the first row counted. The reader is passed in, so a Canvas and a
// DibContext are measured alike.
int InkCount(const std::function<Rgba(int, int)>& at) {
  int count = 0;
  for (int y = 64; y < 96; ++y) {
    for (int x = 10; x < 190; ++x) {
      if (at(x, y).r > 128) ++count;
    }
  }
  return count;
}

TEST(Targets, OneSceneOnAnOffscreenPictureADeviceContextAndBackAgain) {
  Canvas canvas(200, 100);
  ASSERT_TRUE(canvas.Ok());
  const std::uint32_t green = 0xFF00C000;
  ImageSlot image;
  ASSERT_TRUE(canvas.renderer.LoadImagePixels(&green, 1, 1, image));

  ASSERT_TRUE(canvas.Begin());
  DrawScene(canvas.renderer, image);
  ASSERT_TRUE(canvas.End("target_offscreen"));
  EXPECT_TRUE(Near(canvas.At(30, 30), FromRgb(0xFF0000), 0));
  EXPECT_TRUE(Near(canvas.At(125, 35), FromRgb(0x00C000), 0));
  EXPECT_GT(InkCount([&](int x, int y) { return canvas.At(x, y); }), 40);

  // The picture's bitmap belongs to the offscreen target; the DC target gets its own.
  DibContext dib(200, 100);
  ASSERT_TRUE(dib.bits);
  ASSERT_TRUE(canvas.renderer.BeginFrameOnDC(dib.dc, 200, 100));
  // The same slot as in the offscreen frame, with no second load in between.
  DrawScene(canvas.renderer, image);
  ASSERT_TRUE(canvas.renderer.EndFrame());
  EXPECT_TRUE(Near(dib.At(30, 30), FromRgb(0xFF0000), 0));
  EXPECT_TRUE(Near(dib.At(125, 35), FromRgb(0x00C000), 0));
  EXPECT_TRUE(Near(dib.At(190, 5), FromRgb(0x203040), 0));
  EXPECT_GT(InkCount([&](int x, int y) { return dib.At(x, y); }), 40);

  // And the offscreen picture again, with a cleared picture first.
  ASSERT_TRUE(canvas.Begin());
  // Wipes the first scene, so the green sampled below can only come from the new drawing.
  canvas.renderer.Clear(kBlack);
  ASSERT_TRUE(canvas.End(""));
  ASSERT_TRUE(canvas.Begin());
  DrawScene(canvas.renderer, image);
  ASSERT_TRUE(canvas.End(""));
  EXPECT_TRUE(Near(canvas.At(125, 35), FromRgb(0x00C000), 0));

  // Frames do not nest: a second Begin while one is open is refused.
  ASSERT_TRUE(canvas.Begin());
  EXPECT_FALSE(canvas.renderer.BeginFrameOnDC(dib.dc, 200, 100));
  EXPECT_FALSE(canvas.Begin());
  // Ends the frame opened before the two refusals; its success shows that a refused begin leaves
  // the open frame usable.
  ASSERT_TRUE(canvas.renderer.EndFrame());
}

// A popup window of its own, destroyed at the end.
struct TestWindow {
  TestWindow(int width, int height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VyrRenderTestWindow";
    // The result is not checked: a repeated registration fails, but the class from the first one
    // remains and serves CreateWindowExW.
    RegisterClassW(&wc);
    // A plain popup has no caption or border, so its client area can really be 0 x 0.
    hwnd = CreateWindowExW(0, wc.lpszClassName, L"render test", WS_POPUP, 0, 0, width, height,
                           nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~TestWindow() {
    if (hwnd) DestroyWindow(hwnd);
  }
  HWND hwnd = nullptr;
};

TEST(Targets, WindowTargetIsAtLeastOnePixelAndFollowsResizeAndDpi) {
  // Locals are destroyed in reverse order: the renderer goes first, then the window it draws to,
  // and COM last.
  ComScope com;
  ASSERT_TRUE(com.ok);
  TestWindow window(0, 0);  // a minimized window reports 0 x 0 as well
  ASSERT_TRUE(window.hwnd);
  Renderer renderer;
  ASSERT_TRUE(renderer.Initialize(window.hwnd, 96.0f));
  ASSERT_TRUE(renderer.BeginFrame());
  ID2D1RenderTarget* target = renderer.CurrentTarget();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->GetPixelSize().width, 1u);
  EXPECT_EQ(target->GetPixelSize().height, 1u);
  renderer.FillRect(RectF{0, 0, 10, 10}, kWhite);
  EXPECT_TRUE(renderer.EndFrame());
  EXPECT_EQ(renderer.CurrentTarget(), nullptr);

  // The window itself stays 0 x 0; the target takes its size from these arguments. 1536 x 900
  // pixels at 144 dpi make 1024 x 600 DIPs, which GetSize reports below.
  renderer.Resize(1536, 900, 144.0f);
  EXPECT_EQ(renderer.Dpi(), 144.0f);
  ASSERT_TRUE(renderer.BeginFrame());
  // Fetched anew, as the pointer is only good within its frame: CurrentTarget was null after the
  // last EndFrame.
  target = renderer.CurrentTarget();
  EXPECT_EQ(target->GetPixelSize().width, 1536u);
  EXPECT_EQ(target->GetPixelSize().height, 900u);
  EXPECT_NEAR(target->GetSize().width, 1024.0f, 0.01f);
  EXPECT_NEAR(target->GetSize().height, 600.0f, 0.01f);
  FLOAT dpiX = 0;
  FLOAT dpiY = 0;
  target->GetDpi(&dpiX, &dpiY);
  EXPECT_EQ(dpiX, 144.0f);
  EXPECT_EQ(dpiY, 144.0f);
  EXPECT_TRUE(renderer.EndFrame());
  renderer.Resize(0, 0, 96.0f);
  ASSERT_TRUE(renderer.BeginFrame());
  EXPECT_EQ(renderer.CurrentTarget()->GetPixelSize().width, 1u);
  EXPECT_TRUE(renderer.EndFrame());
}

#ifdef VYR_TEST_HAVE_RESOURCES
// The executable's own pictures: the background and the emblem.
TEST(Images, ResourcePicturesDecode) {
  Canvas canvas(1024, 600);
  ASSERT_TRUE(canvas.Ok());
  ImageSlot background;
  ImageSlot emblem;
  ASSERT_TRUE(canvas.renderer.LoadResourceImage(101, background));
  ASSERT_TRUE(canvas.renderer.LoadResourceImage(102, emblem));
  EXPECT_EQ(background.PixelWidth(), 1376);
  EXPECT_EQ(background.PixelHeight(), 768);
  EXPECT_EQ(emblem.PixelWidth(), 96);
  EXPECT_EQ(emblem.PixelHeight(), 96);
  ASSERT_TRUE(canvas.Begin());
  // CountDifferent below counts a pixel once a single channel is off by more than 8, and expects
  // all 614400 of them.
  canvas.renderer.Clear(ColorF{1, 0, 1, 1});
  canvas.renderer.DrawImageCover(background, RectF{0, 0, 1024, 600}, 1.0f, 0.0f);
  // Drawn at its own size, 96 DIPs for 96 pixels at 96 dpi; the next call scales it down to 30 x
  // 30.
  canvas.renderer.DrawImage(emblem, RectF{40, 40, 136, 136}, 1.0f);
  canvas.renderer.DrawImage(emblem, RectF{150, 73, 180, 103}, 1.0f);
  ASSERT_TRUE(canvas.End("resource_pictures"));
  // The cover leaves no pixel of the magenta underneath.
  EXPECT_EQ(canvas.CountDifferent(0, 0, 1024, 600, Rgba{255, 0, 255, 255}, 8), 1024 * 600);
}
#endif

}  // namespace
}  // namespace vyr::patcher::test
