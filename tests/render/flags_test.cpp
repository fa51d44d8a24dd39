// The language flags: stripe colours at chosen points (with the gloss laid over them),
// the border, nothing outside the flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render_canvas.h"

namespace vyr::patcher::test {
namespace {

constexpr float kW = 150;
constexpr float kH = 100;
// The same colour as the 0x282C34 the canvas is cleared to. The two must stay equal, because the
// checks outside the flags allow no difference.
const Rgba kBackground{40, 44, 52, 255};

// Four flags to a row with gaps of 20: slot 6 is column 2 of row 1 and starts at (360, 140). Slot
// 10 ends at y 360, inside the canvas height of 380.
RectF FlagRect(int slot) {
  const float x = 20 + static_cast<float>(slot % 4) * 170;
  const float y = 20 + static_cast<float>(slot / 4) * 120;
  return RectF{x, y, x + kW, y + kH};
}

// The gloss over a flag at height fraction t: white fading out to 0.45, then black
// fading in. Returns the expected pixel over a stripe of colour rgb.
Rgba WithGloss(std::uint32_t rgb, float t) {
  // At the top, white at alpha 0.22 lifts a black stripe to 56; at the bottom, black at 0.18
  // lowers white to 209. At 0.45 alpha is zero and the stripe keeps its own colour.
  float shade = 255;
  float alpha = 0;
  if (t <= 0.45f) {
    alpha = 0.22f * (1 - t / 0.45f);
  } else {
    const float f = (t - 0.45f) / 0.55f;
    // Shade and alpha change together from clear white to black at 0.18, so just below 0.45 the
    // gloss is still nearly white and barely visible.
    shade = 255 * (1 - f);
    alpha = 0.18f * f;
  }
  const Rgba base = FromRgb(rgb);
  auto mix = [&](int c) { return static_cast<int>(std::lround(c * (1 - alpha) + shade * alpha)); };
  return Rgba{mix(base.r), mix(base.g), mix(base.b), 255};
}

// Colours are given without gloss; the test adds it for the height at which the pixel is read.
struct Sample {
  float fx, fy;  // fractions of the flag
  std::uint32_t rgb;
};

struct FlagCase {
  const char* code;
  const char* name;
  std::vector<Sample> samples;
};

TEST(Flags, StripesShapesGlossAndBorder) {
  // A row's index is also its slot on the canvas, and the checks at the end use slots 3 and 6 for
  // Brazil and Arabic, so inserting or reordering rows means changing those too. A bare "pt" and
  // an empty code both expect the plain grey flag.
  const std::vector<FlagCase> cases = {
      {"en", "English",
       {{0.3f, 0.05f, 0x012169}, {0.5f, 0.5f, 0xC8102E}, {0.407f, 0.2f, 0xFFFFFF},
        {0.2f, 0.2f, 0xC8102E}, {0.2f, 0.27f, 0xFFFFFF}, {0.3f, 0.95f, 0x012169},
        {0.9f, 0.5f, 0xC8102E}}},
      {"de", "German", {{0.5f, 0.167f, 0x000000}, {0.5f, 0.5f, 0xDD0000}, {0.5f, 0.833f, 0xFFCE00}}},
      {"pt-pt", "Portugal",
       {{0.1f, 0.5f, 0x046A38}, {0.8f, 0.5f, 0xDA291C}, {0.58f, 0.5f, 0xFFE900},
        {0.4f, 0.37f, 0xFFFFFF}, {0.4f, 0.5f, 0xDA291C}}},
      {"pt-br", "Brazil",
       {{0.05f, 0.1f, 0x009C3B}, {0.5f, 0.2f, 0xFFDF00}, {0.5f, 0.65f, 0x002776}}},
      {"es", "Spain", {{0.5f, 0.12f, 0xAA151B}, {0.5f, 0.5f, 0xF1BF00}, {0.5f, 0.88f, 0xAA151B}}},
      {"ro", "Romania", {{0.167f, 0.45f, 0x002B7F}, {0.5f, 0.45f, 0xFCD116}, {0.833f, 0.45f, 0xCE1126}}},
      {"ar", "Arabic", {{0.08f, 0.1f, 0x006C35}, {0.92f, 0.9f, 0x006C35}}},
      {"fr", "France", {{0.167f, 0.45f, 0x002654}, {0.5f, 0.45f, 0xFFFFFF}, {0.833f, 0.45f, 0xCE1126}}},
      {"ru", "Russia", {{0.5f, 0.167f, 0xFFFFFF}, {0.5f, 0.5f, 0x0039A6}, {0.5f, 0.833f, 0xD52B1E}}},
      {"pt", "none (pt)", {{0.5f, 0.45f, 0x333333}, {0.5f, 0.1f, 0x333333}, {0.5f, 0.9f, 0x333333}}},
      {"", "none (empty)", {{0.5f, 0.45f, 0x333333}}},
  };
  Canvas canvas(700, 380);
  ASSERT_TRUE(canvas.Ok());
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(ColorFromRgb(0x282C34));
  // All flags go into one frame, and pixels are read only after End.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    canvas.renderer.DrawFlag(cases[i].code, FlagRect(static_cast<int>(i)));
  }
  ASSERT_TRUE(canvas.End("flags"));

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const FlagCase& flag = cases[i];
    const RectF r = FlagRect(static_cast<int>(i));
    for (const Sample& s : flag.samples) {
      const int x = static_cast<int>(r.left + kW * s.fx);
      const int y = static_cast<int>(r.top + kH * s.fy);
      // The gloss is evaluated at the centre of the pixel actually read, hence the half: a sample
      // at 0.5 lands on row 50 of the flag and uses 0.505.
      EXPECT_TRUE(Near(canvas.At(x, y), WithGloss(s.rgb, (static_cast<float>(y) + 0.5f - r.top) / kH), 16))
          << flag.name << " at (" << s.fx << ", " << s.fy << ")";
    }
    // Border: black at alpha 0.6 over the flag's first pixel column and row.
    const int left = static_cast<int>(r.left);
    const int top = static_cast<int>(r.top);
    const int mid = static_cast<int>(r.top + kH / 2);
    // Read in the same row as the edge pixel, so gloss and stripe are alike and the border is the
    // only difference. Black at 0.6 leaves 0.4 of each channel.
    const Rgba inner = canvas.At(left + 2, mid);
    const Rgba edge = canvas.At(left, mid);
    EXPECT_NEAR(edge.r, inner.r * 0.4, 8) << flag.name;
    EXPECT_NEAR(edge.g, inner.g * 0.4, 8) << flag.name;
    EXPECT_NEAR(edge.b, inner.b * 0.4, 8) << flag.name;
    // Equality is accepted, since a stripe with little red has hardly anything left to darken.
    EXPECT_LE(canvas.At(left + 75, top).r, canvas.At(left + 75, top + 3).r) << flag.name;
    // Nothing of the flag outside its rect.
    EXPECT_TRUE(Near(canvas.At(left - 2, mid), kBackground, 0)) << flag.name;
    EXPECT_TRUE(Near(canvas.At(static_cast<int>(r.right) + 1, mid), kBackground, 0)) << flag.name;
    EXPECT_TRUE(Near(canvas.At(left + 75, static_cast<int>(r.bottom) + 1), kBackground, 0)) << flag.name;
  }

  // Brazil's white band crosses the blue globe; Arabic shows its white letter.
  auto whiteIn = [&](const RectF& area) {
    int count = 0;
    for (int y = static_cast<int>(area.top); y < static_cast<int>(area.bottom); ++y) {
      for (int x = static_cast<int>(area.left); x < static_cast<int>(area.right); ++x) {
        const Rgba p = canvas.At(x, y);
        // The lowest channel decides, so bright yellow does not count as white: its blue stays low
        // even under the gloss.
        if (std::min({p.r, p.g, p.b}) > 200) ++count;
      }
    }
    return count;
  };
  const RectF brazil = FlagRect(3);
  const float cx = brazil.left + kW / 2;
  const float cy = brazil.top + kH / 2;
  EXPECT_GT(whiteIn(RectF{cx - 25, cy - 25, cx + 25, cy + 25}), 60);
  // From the flag's left edge to just outside the globe there must be no white at all, which would
  // show a band drawn past the circle.
  EXPECT_EQ(whiteIn(RectF{brazil.left, brazil.top, cx - 26, brazil.bottom}), 0);  // clipped to the globe
  const RectF arabic = FlagRect(6);
  EXPECT_GT(whiteIn(RectF{arabic.left + 40, arabic.top + 10, arabic.right - 40, arabic.bottom - 10}), 150);
}

// At 144 DPI one unit is 1.5 pixels. The ninth flag ends at 5 + 8 x 26 + 22 = 235 units, about 353
// pixels, inside the width of 370.
TEST(Flags, SmallFlagsAsTheSettingsPanelDrawsThem) {
  Canvas canvas(9 * 40 + 10, 40, 144.0f);
  ASSERT_TRUE(canvas.Ok());
  ASSERT_TRUE(canvas.Begin());
  canvas.renderer.Clear(ColorFromRgb(0x282C34));
  const char* const codes[] = {"en", "de", "pt-pt", "pt-br", "es", "ro", "ar", "fr", "ru"};
  for (int slot = 0; slot < 9; ++slot) {
    const float x = 5 + static_cast<float>(slot) * 26;
    canvas.renderer.DrawFlag(codes[slot], RectF{x, 5, x + 22, 5 + 15});
  }
  ASSERT_TRUE(canvas.End("flags_small_144dpi"));
  // German at 144 DPI: its middle stripe is red.
  const Rgba red = canvas.At(static_cast<int>((5 + 26 + 11) * 1.5f), static_cast<int>((5 + 7.5f) * 1.5f));
  EXPECT_GT(red.r, 180);
  EXPECT_LT(red.g, 40);
}

}  // namespace
}  // namespace vyr::patcher::test
