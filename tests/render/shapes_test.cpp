// Shapes, gradients, clipping and pictures, sampled at chosen pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render_canvas.h"

namespace vyr::patcher::test {
namespace {

const ColorF kBlack{0, 0, 0, 1};
const ColorF kWhite{1, 1, 1, 1};
const Rgba kBlackPx{0, 0, 0, 255};
const Rgba kWhitePx{255, 255, 255, 255};

TEST(Shapes, RectOutlineLiesInsideItsRect) {
  Canvas canvas(40, 30);
  ASSERT_TRUE(canvas.Ok());
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(kBlack);
  canvas.renderer.DrawRectOutline(RectF{10, 10, 30, 20}, kWhite, 2);
  ASSERT_TRUE(canvas.End("outline"));
  // The stroke is the rectangle (11, 11, 29, 19) 2 wide: pixels 10 and 11 on the left,
  // 28 and 29 on the right, rows 10, 11 and 18, 19.
  struct Sample {
    int x, y;
    bool ink;
  } const samples[] = {
      {9, 15, false},  {10, 15, true}, {11, 15, true}, {12, 15, false},  // left edge
      {30, 15, false}, {29, 15, true}, {28, 15, true}, {27, 15, false},  // right edge
      {20, 9, false},  {20, 10, true}, {20, 11, true}, {20, 12, false},  // top edge
      {20, 20, false}, {20, 19, true}, {20, 18, true}, {20, 17, false},  // bottom edge
      {20, 15, false},
  };
  for (const Sample& s : samples) {
    EXPECT_TRUE(Near(canvas.At(s.x, s.y), s.ink ? kWhitePx : kBlackPx, 40)) << s.x << ", " << s.y;
  }
}

TEST(Shapes, FilledShapesCoverTheirArea) {
  Canvas canvas(200, 100);
  ASSERT_TRUE(canvas.Ok());
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(kBlack);
  canvas.renderer.FillRect(RectF{5, 5, 45, 45}, ColorFromRgb(0xFF0000));
  canvas.renderer.FillRoundedRect(RectF{55, 5, 95, 45}, 10, ColorFromRgb(0x00FF00));
  canvas.renderer.FillCircle(125, 25, 20, ColorFromRgb(0x0000FF));
  canvas.renderer.FillDiamond(175, 25, 20, ColorFromRgb(0xFFFF00));
  canvas.renderer.DrawLine(5, 75, 195, 75, kWhite, 4);
  canvas.renderer.DrawRoundedRectOutline(RectF{5, 85, 45, 99}, 3, ColorFromRgb(0x00FFFF), 2);
  ASSERT_TRUE(canvas.End("shapes"));
  EXPECT_TRUE(Near(canvas.At(25, 25), FromRgb(0xFF0000), 2));
  EXPECT_TRUE(Near(canvas.At(5, 5), FromRgb(0xFF0000), 2));
  EXPECT_TRUE(Near(canvas.At(45, 45), kBlackPx, 2));
  EXPECT_TRUE(Near(canvas.At(75, 25), FromRgb(0x00FF00), 2));
  EXPECT_TRUE(Near(canvas.At(56, 6), kBlackPx, 40));  // a rounded corner is cut
  EXPECT_TRUE(Near(canvas.At(75, 6), FromRgb(0x00FF00), 2));
  EXPECT_TRUE(Near(canvas.At(125, 25), FromRgb(0x0000FF), 2));
  EXPECT_TRUE(Near(canvas.At(109, 9), kBlackPx, 2));  // outside the circle, inside its box
  EXPECT_TRUE(Near(canvas.At(175 + 8, 25 + 8), FromRgb(0xFFFF00), 2));
  EXPECT_TRUE(Near(canvas.At(175 + 12, 25 + 12), kBlackPx, 2));
  EXPECT_TRUE(Near(canvas.At(100, 75), kWhitePx, 2));
  EXPECT_TRUE(Near(canvas.At(100, 79), kBlackPx, 2));
  EXPECT_TRUE(Near(canvas.At(25, 85), FromRgb(0x00FFFF), 40));
  EXPECT_TRUE(Near(canvas.At(25, 92), kBlackPx, 2));
}

// Gradients interpolate the stored (gamma 2.2) values and clamp beyond their ends.
TEST(Shapes, GradientsRunInGammaSpaceAndClamp) {
  Canvas canvas(200, 120);
  ASSERT_TRUE(canvas.Ok());
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(ColorFromRgb(0x102030));
  canvas.renderer.FillHorizontalGradient(RectF{0, 0, 200, 20}, kBlack, kWhite);
  canvas.renderer.FillVerticalGradient(RectF{0, 20, 20, 120}, kBlack, kWhite);
  canvas.renderer.FillHorizontalGradient3(RectF{20, 20, 200, 40}, ColorFromRgb(0xFF0000),
                                          ColorFromRgb(0x00FF00), ColorFromRgb(0x0000FF), 0.25f);
  canvas.renderer.FillVerticalGradient3(RectF{20, 40, 40, 120}, ColorFromRgb(0xFF0000),
                                        ColorFromRgb(0x00FF00), ColorFromRgb(0x0000FF), 0.75f);
  ASSERT_TRUE(canvas.End("gradients"));
  const Rgba mid = canvas.At(100, 10);
  EXPECT_NEAR(mid.r, 128, 6);  // linear light would give about 186
  EXPECT_LT(canvas.At(1, 10).r, 8);
  EXPECT_GT(canvas.At(198, 10).r, 247);
  EXPECT_NEAR(canvas.At(10, 70).r, 128, 6);
  // Three stops: the middle colour sits at its position.
  EXPECT_TRUE(Near(canvas.At(20 + 45, 30), FromRgb(0x00FF00), 8));
  EXPECT_TRUE(Near(canvas.At(30, 40 + 60), FromRgb(0x00FF00), 8));
  EXPECT_TRUE(Near(canvas.At(198, 30), FromRgb(0x0000FF), 8));
}

TEST(Shapes, GlowAlphaFallsTo045AtAThirdOfItsRadius) {
  Canvas canvas(260, 260);
  ASSERT_TRUE(canvas.Ok());
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(ColorF{0, 0, 0, 0});
  canvas.renderer.FillGlow(130, 130, 100, ColorF{1.0f, 0.7f, 0.3f, 0.2f});
  ASSERT_TRUE(canvas.End("glow"));
  // Alpha 0.2 at the centre, 0.2 x 0.45 = 0.09 at 35% of the radius, 0 at the edge.
  EXPECT_NEAR(canvas.At(130, 130).a, 51, 3);
  // Premultiplied colour: a gradient stop's colour is straight, so the centre is
  // (1, 0.7, 0.3) x 0.2, not the stop colour at full strength.
  EXPECT_TRUE(Near(canvas.At(130, 130), Rgba{51, 36, 15, 51}, 3));
  EXPECT_NEAR(canvas.At(130 + 35, 130).a, 23, 2);
  EXPECT_NEAR(canvas.At(130, 130 - 35).a, 23, 2);
  EXPECT_LE(canvas.At(130 + 99, 130).a, 2);
  EXPECT_EQ(canvas.At(5, 5).a, 0);
  // Beyond the first stop the glow keeps fading outwards.
  EXPECT_GT(canvas.At(130 + 20, 130).a, canvas.At(130 + 50, 130).a);
  EXPECT_GT(canvas.At(130 + 50, 130).a, canvas.At(130 + 80, 130).a);
}

TEST(Shapes, ClipsNestAndAnOpenClipIsClosedAtTheEndOfTheFrame) {
  Canvas canvas(100, 100);
  ASSERT_TRUE(canvas.Ok());
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(kBlack);
  canvas.renderer.PushClip(RectF{10, 10, 90, 90});
  canvas.renderer.PushClip(RectF{20, 20, 50, 50});
  canvas.renderer.FillRect(RectF{0, 0, 100, 100}, kWhite);
  canvas.renderer.PopClip();
  canvas.renderer.FillRect(RectF{0, 60, 100, 70}, ColorFromRgb(0xFF0000));
  canvas.renderer.PopClip();
  canvas.renderer.PopClip();  // one too many: ignored
  canvas.renderer.PushClip(RectF{0, 0, 5, 5});  // left open
  ASSERT_TRUE(canvas.End("clips"));
  EXPECT_TRUE(Near(canvas.At(30, 30), kWhitePx, 2));
  EXPECT_TRUE(Near(canvas.At(15, 30), kBlackPx, 2));
  EXPECT_TRUE(Near(canvas.At(55, 30), kBlackPx, 2));
  EXPECT_TRUE(Near(canvas.At(50, 65), FromRgb(0xFF0000), 2));
  EXPECT_TRUE(Near(canvas.At(5, 65), kBlackPx, 2));
  EXPECT_TRUE(Near(canvas.At(95, 65), kBlackPx, 2));
  // The next frame draws normally.
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.FillRect(RectF{0, 0, 100, 100}, kWhite);
  ASSERT_TRUE(canvas.End(""));
  EXPECT_TRUE(Near(canvas.At(95, 95), kWhitePx, 2));
}

// A 1376 x 768 test picture whose green and blue values tell the source column and row
// (sawtooth, period 256), so a sample says which source pixel landed where.
std::vector<std::uint32_t> CoordinatePicture(int width, int height) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t red = x < width / 2 ? 0x40 : 0xC0;
      pixels[static_cast<std::size_t>(y) * width + x] =
          0xFF000000u | (red << 16) | (static_cast<std::uint32_t>(x % 256) << 8) |
          static_cast<std::uint32_t>(y % 256);
    }
  }
  return pixels;
}

TEST(Images, CoverScalesCentresAndCropsToItsRect) {
  Canvas canvas(1100, 640);
  ASSERT_TRUE(canvas.Ok());
  const std::vector<std::uint32_t> source = CoordinatePicture(1376, 768);
  ImageSlot image;
  ASSERT_TRUE(canvas.renderer.LoadImagePixels(source.data(), 1376, 768, image));
  EXPECT_EQ(image.PixelWidth(), 1376);
  EXPECT_EQ(image.PixelHeight(), 768);
  const RectF window{30, 20, 30 + 1024, 20 + 600};
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(ColorFromRgb(0x202020));
  canvas.renderer.DrawImageCover(image, window, 1.0f, 0.0f);
  ASSERT_TRUE(canvas.End("image_cover"));
  // Scale max(600 / 768, 1024 / 1376) = 0.78125: 1075 x 600 DIPs, 25.5 cut on each side.
  const double k = 0.78125;
  int checked = 0;
  for (int col = 0; col < 1024; col += 7) {
    const double sx = (col + 0.5 + 25.5) / k - 0.5;  // source pixel centre under this pixel
    const double phase = std::fmod(sx, 256.0);
    if (phase < 4 || phase > 251) continue;  // the sawtooth wraps there
    const Rgba p = canvas.At(30 + col, 20 + 300);
    EXPECT_NEAR(p.g, phase, 2.5) << "column " << col;
    ++checked;
  }
  for (int row = 0; row < 600; row += 7) {
    const double sy = (row + 0.5) / k - 0.5;
    const double phase = std::fmod(sy, 256.0);
    if (phase < 4 || phase > 251) continue;
    EXPECT_NEAR(canvas.At(30 + 500, 20 + row).b, phase, 2.5) << "row " << row;
    ++checked;
  }
  EXPECT_GT(checked, 150);
  // Nothing outside the rect.
  for (int x : {0, 29, 1054, 1099}) EXPECT_TRUE(Near(canvas.At(x, 300), FromRgb(0x202020), 0)) << x;
  for (int y : {0, 19, 620, 639}) EXPECT_TRUE(Near(canvas.At(500, y), FromRgb(0x202020), 0)) << y;

  // Zoom and offset: 1.2 x larger, moved 40 DIPs right.
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.DrawImageCover(image, window, 1.2f, 40.0f);
  ASSERT_TRUE(canvas.End(""));
  const double k2 = 0.78125 * 1.2;
  const double left = (1024 - 1376 * k2) / 2 + 40;
  const double sx = (512 + 0.5 - left) / k2 - 0.5;
  EXPECT_NEAR(canvas.At(30 + 512, 320).g, std::fmod(sx, 256.0), 2.5);
}

TEST(Images, DrawImageStretchesASourcePartAndIgnoresAnEmptySlot) {
  Canvas canvas(120, 60);
  ASSERT_TRUE(canvas.Ok());
  // 2 x 2 pixels: red, green / blue, white.
  const std::uint32_t quad[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  ImageSlot image;
  ASSERT_TRUE(canvas.renderer.LoadImagePixels(quad, 2, 2, image));
  ImageSlot empty;
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(kBlack);
  canvas.renderer.DrawImage(image, RectF{0, 0, 40, 40}, 1.0f, RectF{1, 1, 2, 2});
  canvas.renderer.DrawImage(image, RectF{60, 0, 100, 40}, 0.5f, RectF{0, 0, 1, 1});
  canvas.renderer.DrawImage(empty, RectF{0, 0, 120, 60}, 1.0f);
  canvas.renderer.DrawImageCover(empty, RectF{0, 0, 120, 60}, 1.0f, 0.0f);
  ASSERT_TRUE(canvas.End("image_parts"));
  EXPECT_TRUE(Near(canvas.At(20, 20), kWhitePx, 2));
  EXPECT_TRUE(Near(canvas.At(80, 20), Rgba{128, 0, 0, 255}, 3));  // half-opaque red
  EXPECT_TRUE(Near(canvas.At(110, 50), kBlackPx, 0));
  EXPECT_FALSE(canvas.renderer.LoadImagePixels(nullptr, 2, 2, empty));
  EXPECT_FALSE(canvas.renderer.LoadResourceImage(9999, empty));  // no such resource
  EXPECT_TRUE(empty.Empty());
}

// Under the window's mirror every shape lands on its mirror image and horizontal
// gradients run the other way, while pictures and flags keep their own orientation in
// their mapped rectangles, and a kept box moves without turning its content around.
TEST(Mirror, ShapesLandOnTheirMirrorImagePicturesKeepTheirOrientation) {
  Canvas canvas(400, 140);
  ASSERT_TRUE(canvas.Ok());
  const std::uint32_t redBlue[2] = {0xFFFF0000, 0xFF0000FF};  // red at the left, blue at the right
  ImageSlot image;
  ASSERT_TRUE(canvas.renderer.LoadImagePixels(redBlue, 2, 1, image));
  Renderer& r = canvas.renderer;
  const HorizontalMirror mirror = HorizontalMirror::Of(400);
  ASSERT_TRUE(canvas.Begin());
  r.SetMirror(HorizontalMirror{});
  r.Clear(kBlack);
  r.SetMirror(mirror);
  r.FillRect(RectF{10, 10, 40, 30}, kWhite);                                      // -> 360..390
  r.FillHorizontalGradient(RectF{10, 40, 110, 50}, kBlack, kWhite);              // -> 290..390, white at 290
  r.DrawLine(10, 60, 60, 60, kWhite, 4);                                          // -> 340..390
  r.FillDiamond(20, 80, 6, kWhite);                                               // -> centre 380
  r.DrawImage(image, RectF{120, 10, 160, 30}, 1.0f);                              // -> 240..280, red left
  r.DrawFlag("pt-pt", RectF{120, 40, 180, 80});                                   // Portugal: green at its left
  r.PushClip(RectF{0, 90, 200, 140});                                             // -> 200..400
  r.FillRect(RectF{0, 100, 400, 110}, ColorF{0, 1, 0, 1});
  r.PopClip();
  r.SetMirror(mirror.Keeping(RectF{200, 115, 300, 135}));                         // the box -> 100..200
  r.FillRect(RectF{200, 115, 220, 135}, ColorF{1, 0, 0, 1});                      // its left part -> 100..120
  r.SetMirror(HorizontalMirror{});
  ASSERT_TRUE(canvas.End("mirror_shapes"));

  EXPECT_TRUE(Near(canvas.At(375, 20), kWhitePx, 2));
  EXPECT_TRUE(Near(canvas.At(25, 20), kBlackPx, 2));
  EXPECT_GT(canvas.At(292, 45).r, 200) << "the layout's right end (white) lies at the window's left";
  EXPECT_LT(canvas.At(388, 45).r, 40);
  EXPECT_TRUE(Near(canvas.At(365, 60), kWhitePx, 2));
  EXPECT_TRUE(Near(canvas.At(30, 60), kBlackPx, 2));
  EXPECT_TRUE(Near(canvas.At(380, 80), kWhitePx, 2));
  const Rgba left = canvas.At(245, 20);
  const Rgba right = canvas.At(275, 20);
  EXPECT_GT(left.r, 200) << "the picture is not turned around";
  EXPECT_GT(right.b, 200);
  const Rgba hoist = canvas.At(228, 60);  // flag at 220..280: green hoist at the left
  const Rgba fly = canvas.At(270, 60);
  EXPECT_GT(hoist.g, hoist.r) << "the flag is not turned around";
  EXPECT_GT(fly.r, fly.g);
  EXPECT_GT(canvas.At(300, 105).g, 200) << "the clip is mapped";
  EXPECT_LT(canvas.At(100, 105).g, 40);
  EXPECT_GT(canvas.At(110, 125).r, 200) << "a kept box moves without turning around";
  EXPECT_LT(canvas.At(190, 125).r, 40);
}

}  // namespace
}  // namespace vyr::patcher::test
