// The parts of composed frames that run on the CPU: what a layer draws again when its
// calls change, which rectangles a frame composes, and the pixels the CPU draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/composition.h"
#include "render/cpu_drawing.h"
#include "render/draw_command.h"

namespace vyr::patcher {
namespace {

// Fields not set here keep their defaults, so two fills differ only in rect and colour. Opaque red
// is the default colour.
DrawCommand Fill(RectF rect, ColorF colour = ColorF{1, 0, 0, 1}) {
  DrawCommand c;
  c.op = DrawOp::FillRect;
  c.rect = rect;
  c.colours[0] = colour;
  return c;
}

// For commands where the operation alone matters, or where the test fills in the rest itself.
DrawCommand Op(DrawOp op) {
  DrawCommand c;
  c.op = op;
  return c;
}

constexpr RectF kLayer{0, 0, 400, 300};

// Shared edges count as inside, so a rect contains itself. A false result also covers partial
// overlap: it says that some of inner is outside, not that the two are apart.
bool Contains(const RectF& outer, const RectF& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

TEST(CompareCommands, DrawsAgainOnlyWhereTheCallsDiffer) {
  // Index 0 covers the whole layer; 1 and 2 are small and far apart. Each case below edits a copy,
  // so the dirty rect shows which of the three was taken as changed.
  const std::vector<DrawCommand> shown = {Fill({0, 0, 400, 300}, {0, 0, 0, 1}), Fill({10, 10, 30, 30}),
                                          Fill({200, 200, 220, 220})};
  EXPECT_TRUE(CompareCommands(shown, shown, kLayer).same);

  // One button hovered: its colour changes, the rest stays.
  std::vector<DrawCommand> hovered = shown;
  hovered[1].colours[0] = ColorF{0, 1, 0, 1};
  LayerChange change = CompareCommands(shown, hovered, kLayer);
  // Neither flag set means a partial change, the case in which the dirty rect decides what is
  // drawn.
  EXPECT_FALSE(change.same || change.whole);
  EXPECT_TRUE(Contains(change.dirty, RectF{10, 10, 30, 30}));
  EXPECT_FALSE(Contains(change.dirty, RectF{200, 200, 220, 220}));

  // A control moved: both where it was and where it is.
  std::vector<DrawCommand> moved = shown;
  moved[1].rect = RectF{50, 10, 70, 30};
  change = CompareCommands(shown, moved, kLayer);
  // The old place spans x 10 to 30 and the new one 50 to 70. Leaving out the old one would leave
  // the control's former image on the layer.
  EXPECT_TRUE(Contains(change.dirty, RectF{10, 10, 70, 30}));

  // A call more (a text that appears): the span between the common start and end.
  std::vector<DrawCommand> added = shown;
  // Two commands match at the start and one at the end, so only the new one lies between.
  // Comparing index by index would instead see the fill at 200 as changed, because it moved from
  // index 2 to 3.
  added.insert(added.begin() + 2, Fill({100, 100, 120, 120}));
  change = CompareCommands(shown, added, kLayer);
  EXPECT_FALSE(change.same || change.whole);
  EXPECT_TRUE(Contains(change.dirty, RectF{100, 100, 120, 120}));
  EXPECT_FALSE(Contains(change.dirty, RectF{200, 200, 220, 220}));

  // Changes outside the layer change nothing in it; one over most of it draws it whole.
  std::vector<DrawCommand> outside = shown;
  outside[2].rect = RectF{500, 500, 520, 520};
  moved[2].rect = RectF{520, 500, 540, 520};
  // The lists differ at index 1, inside this smaller layer, and at index 2, around x 500 to 540.
  // The dirty rect must be cut to the layer, so its right edge may not pass 100.
  EXPECT_TRUE(CompareCommands(outside, moved, RectF{0, 0, 100, 100}).dirty.right <= 100);
  std::vector<DrawCommand> background = shown;
  background[0].colours[0] = ColorF{0.1f, 0, 0, 1};
  // The fill at index 0 has the size of the layer, so even a small change of its colour leaves
  // nothing worth keeping.
  EXPECT_TRUE(CompareCommands(shown, background, kLayer).whole);
}

TEST(CompareCommands, AChangedClipPopDrawsTheWholeLayer) {
  const std::vector<DrawCommand> shown = {Op(DrawOp::PushClip), Fill({10, 10, 20, 20}), Op(DrawOp::PopClip)};
  std::vector<DrawCommand> now = shown;
  // The lists now differ only in the pop. A pop has no area of its own to mark as dirty, yet it
  // alters the clip for what follows, so no partial rect would do.
  now.pop_back();
  EXPECT_TRUE(CompareCommands(shown, now, kLayer).whole);
}

TEST(CommandBounds, ReachBeyondTheShapesAndTheGoldTextsOverhang) {
  DrawCommand glow = Op(DrawOp::FillGlow);
  glow.rect = RectF{100, 50, 20, 0};  // centre (100, 50), radius 20
  // The bounds follow from centre and radius: 100 - 20 to 100 + 20 across and 50 - 20 to 50 + 20
  // down. Read as a plain rect, the same fields would give a wrong area.
  EXPECT_TRUE(Contains(CommandBounds(glow), RectF{80, 30, 120, 70}));
  DrawCommand gold = Op(DrawOp::GoldText);
  gold.rect = RectF{56, 112, 616, 262};
  gold.style.size = 112;
  gold.values[0] = 4;
  // The required area goes past the text box by 56 on the left and right, 52 at the top and 58 at
  // the bottom.
  EXPECT_TRUE(Contains(CommandBounds(gold), RectF{0, 60, 672, 320})) << "glyphs and shadows reach out of the box";
  EXPECT_EQ(CommandBounds(Op(DrawOp::PopClip)).right, 0.0f);
}

// A stack of one opaque layer and two glows over it.
struct Stack {
  // Entries from Layer point into this vector, so the Stack must outlive their use and the vector
  // must not be resized meanwhile.
  std::vector<std::uint32_t> background = std::vector<std::uint32_t>(64 * 48, 0xFF204060u);
  // Id and area are the same on each call, so frame after frame the composer sees one unchanged
  // layer.
  StackEntry Layer() const {
    StackEntry e;
    e.kind = StackEntry::Kind::Layer;
    e.layer = 1;
    e.view = PixelView{background.data(), 64, PixelRect{0, 0, 64, 48}};
    return e;
  }
  // The radius is fixed at 6: a glow at (50, 30) reaches from 44 to 56 across and from 24 to 36
  // down.
  static StackEntry Glow(float x, float y, float alpha) {
    StackEntry e;
    e.kind = StackEntry::Kind::Glow;
    e.x = x;
    e.y = y;
    e.radius = 6;
    e.colour = ColorF{1, 0.6f, 0.2f, alpha};
    return e;
  }
};

// One frame of 64 x 48 pixels with these entries; the rectangles composed.
std::vector<PixelRect> ComposeStack(Composer& composer, std::vector<std::uint32_t>& frame,
                                    const std::vector<StackEntry>& entries) {
  // Once the frame has this size, resize leaves its pixels alone. That matters because Compose
  // rewrites only the changed rects and relies on the rest of the previous frame.
  frame.resize(64 * 48);
  composer.Begin(64, 48);
  // Entries are added from bottom to top; their order is part of what the composer compares.
  for (const StackEntry& e : entries) composer.Add(e);
  return composer.Compose(frame.data(), 64);
}

// A new Composer has no earlier frame to compare with and composes everything, which makes its
// result the reference for a partly updated frame.
std::vector<std::uint32_t> ComposeFresh(const std::vector<StackEntry>& entries) {
  Composer composer;
  std::vector<std::uint32_t> frame;
  ComposeStack(composer, frame, entries);
  return frame;
}

TEST(Composer, ComposesOnlyWhatMovedAndEndsAsAFreshFrameWould) {
  Stack stack;
  Composer composer;
  std::vector<std::uint32_t> frame(64 * 48);
  auto compose = [&](const std::vector<StackEntry>& entries) { return ComposeStack(composer, frame, entries); };
  std::vector<PixelRect> rects = compose({stack.Layer(), Stack::Glow(10, 10, 0.5f), Stack::Glow(50, 30, 0.5f)});
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (PixelRect{0, 0, 64, 48})) << "the first frame is composed whole";
  // The same entries again give no rects, so an idle window costs no drawing.
  EXPECT_TRUE(compose({stack.Layer(), Stack::Glow(10, 10, 0.5f), Stack::Glow(50, 30, 0.5f)}).empty());

  // The first glow drifts: its old and new place, not the other glow's.
  const std::vector<StackEntry> drifted = {stack.Layer(), Stack::Glow(14, 12, 0.5f), Stack::Glow(50, 30, 0.5f)};
  rects = compose(drifted);
  ASSERT_FALSE(rects.empty());
  long long area = 0;
  for (const PixelRect& r : rects) {
    area += r.Area();
    EXPECT_TRUE(Intersect(r, PixelRect{44, 24, 56, 36}).Empty()) << "the still glow is left alone";
  }
  // The drifting glow covers 4 to 16 both ways before, and 8 to 20 by 6 to 18 after. Together that
  // is a box of 16 x 14, or 224 pixels, far below the limit of 1536.
  EXPECT_LT(area, 64 * 48 / 2);
  // Updating in parts must give exactly the pixels of a full frame, with no tolerance.
  EXPECT_EQ(frame, ComposeFresh(drifted));

  // A layer drawn again in part: that part.
  rects = [&] {
    composer.Begin(64, 48);
    StackEntry layer = stack.Layer();
    // The layer's view points at this memory, so the new pixel is there when Compose reads it. Id
    // and area have not changed; redrawn is what tells the composer about it.
    stack.background[5 * 64 + 40] = 0xFFFFFFFFu;
    // Right and bottom are exclusive, so this is the single pixel (40, 5). Neither glow reaches
    // it, and the frame must show it as plain white.
    layer.redrawn = PixelRect{40, 5, 41, 6};
    composer.Add(layer);
    composer.Add(drifted[1]);
    composer.Add(drifted[2]);
    return composer.Compose(frame.data(), 64);
  }();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (PixelRect{40, 5, 41, 6}));
  EXPECT_EQ(frame[5 * 64 + 40], 0xFFFFFFFFu);
}

TEST(Composer, ALightIsDrawnAgainOnlyWhenItsStrengthReachesAnotherEightBitStep) {
  Stack stack;
  Composer composer;
  std::vector<std::uint32_t> frame(64 * 48);
  auto compose = [&](float alpha) {
    composer.Begin(64, 48);
    composer.Add(stack.Layer());
    composer.Add(Stack::Glow(30, 20, alpha));
    return composer.Compose(frame.data(), 64);
  };
  const float step = 1.0f / 255;
  compose(128 * step);
  // Strengths are compared after rounding to 255 steps: 128.3 and 127.7 both round to 128 and
  // leave the frame alone, while 128.6 rounds to 129 and is drawn.
  EXPECT_TRUE(compose(128.3f * step).empty());
  EXPECT_TRUE(compose(127.7f * step).empty());
  EXPECT_FALSE(compose(128.6f * step).empty());
}

TEST(Composer, LayersThatComeGoOrMoveChangeTheirAreaAndANewOrderChangesAll) {
  // Pixels are premultiplied with alpha in the top byte: a is opaque blue, b is green at half
  // strength.
  std::vector<std::uint32_t> a(20 * 10, 0xFF0000FFu), b(20 * 10, 0x80008000u);
  auto layer = [](std::uint64_t id, const std::vector<std::uint32_t>& pixels, PixelRect area) {
    StackEntry e;
    e.kind = StackEntry::Kind::Layer;
    e.layer = id;
    // The row length of 20 matches the vectors, so areas given to this helper must be 20 x 10.
    e.view = PixelView{pixels.data(), 20, area};
    return e;
  };
  Composer composer;
  std::vector<std::uint32_t> frame(64 * 48);
  auto compose = [&](const std::vector<StackEntry>& entries) { return ComposeStack(composer, frame, entries); };
  compose({layer(1, a, {0, 0, 20, 10})});
  std::vector<PixelRect> rects = compose({layer(1, a, {0, 0, 20, 10}), layer(2, b, {30, 30, 50, 40})});
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (PixelRect{30, 30, 50, 40}));
  rects = compose({layer(1, a, {0, 0, 20, 10})});
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (PixelRect{30, 30, 50, 40})) << "the area of the layer that went";
  // No layer covers (40, 35) any longer, so the frame falls back to opaque black there and keeps
  // nothing of the removed layer.
  EXPECT_EQ(frame[35 * 64 + 40], 0xFF000000u);
  compose({layer(1, a, {0, 0, 20, 10}), layer(2, b, {0, 0, 20, 10})});
  // Ids, areas and pixels are as before and only the order is swapped. The layers cover 20 x 10,
  // yet the whole frame is composed again.
  rects = compose({layer(2, b, {0, 0, 20, 10}), layer(1, a, {0, 0, 20, 10})});
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (PixelRect{0, 0, 64, 48}));
}

TEST(MergeRects, JoinsNeighboursKeepsDistantOnesApartAndStaysFew) {
  // The first two overlap and become one, the third is far away and stays alone, and the empty one
  // is dropped, which leaves two.
  std::vector<PixelRect> joined = MergeRects({{0, 0, 10, 10}, {5, 5, 15, 15}, {400, 400, 410, 410}, {0, 0, 0, 0}});
  ASSERT_EQ(joined.size(), 2u);
  std::vector<PixelRect> many;
  // Squares of 5 x 5 with gaps of 95 between them: none are neighbours, so the limit of 48 can be
  // met only by joining distant ones.
  for (int i = 0; i < 200; ++i) many.push_back(PixelRect{i * 100, 0, i * 100 + 5, 5});
  many = MergeRects(many);
  EXPECT_LE(many.size(), 48u);
  long long area = 0;
  for (const PixelRect& r : many) area += r.Area();
  // Joining may add area but must not lose any: 200 squares of 25 pixels make at least 5000.
  EXPECT_GE(area, 200 * 25);
}

// Shift 24 selects alpha, 16 red, 8 green and 0 blue.
std::uint32_t Channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }

TEST(CpuDrawing, BlendsAsSourceOverWithPremultipliedColours) {
  EXPECT_EQ(Over(0xFF102030u, 0x00000000u), 0xFF102030u);
  EXPECT_EQ(Over(0xFF102030u, 0xFF405060u), 0xFF405060u);
  // The lower pixel comes first. Each channel is the upper value plus the lower one times the
  // upper's remaining transparency: alpha is 0x80 + 0x7F = 0xFF, and the colours are 0x80 + 0.
  EXPECT_EQ(Over(0xFF000000u, 0x80808080u), 0xFF808080u) << "half white over black";
  EXPECT_EQ(Over(0x00000000u, 0x80400000u), 0x80400000u) << "onto a transparent layer";
  // Each colour is multiplied by alpha before rounding: green is 0.5 x 0.5 x 255 = 63.75, so 0x40,
  // and red is 127.5, so 0x80.
  EXPECT_EQ(Premultiply(ColorF{1, 0.5f, 0, 0.5f}), 0x80804000u);
}

TEST(CpuDrawing, RectsGlowsGradientsAndPicturesCoverThePixelsDirect2DWould) {
  std::vector<std::uint32_t> pixels(40 * 20, 0);
  PixelCanvas canvas{pixels.data(), 40, PixelRect{0, 0, 40, 20}, PixelRect{0, 0, 40, 20}, 1.0f};
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 40 + static_cast<std::size_t>(x)]; };

  FillRectOn(canvas, RectF{2, 2, 5.5f, 4}, ColorF{1, 1, 1, 1});
  EXPECT_EQ(at(4, 3), 0xFFFFFFFFu);
  EXPECT_EQ(Channel(at(5, 3), 24), 128u) << "a half-covered edge pixel";
  EXPECT_EQ(at(6, 3), 0u);

  // The clip keeps the rest.
  PixelCanvas clipped = canvas;
  // The copy draws into the same pixels; only its clip differs. Of the fill from 8 to 20, columns
  // 10 and 11 remain.
  clipped.clip = PixelRect{10, 0, 12, 20};
  FillRectOn(clipped, RectF{8, 0, 20, 2}, ColorF{1, 0, 0, 1});
  EXPECT_EQ(at(9, 1), 0u);
  EXPECT_EQ(at(11, 1), 0xFFFF0000u);
  EXPECT_EQ(at(12, 1), 0u);

  // An outline stays inside its rect, once at the corners; a diamond stands on its corner.
  ClearCanvas(canvas);
  DrawRectOutlineOn(canvas, RectF{2, 2, 12, 10}, ColorF{1, 1, 1, 0.5f}, 1);
  // Sides that overlapped at the corner would blend twice and give about 192 instead of 128.
  EXPECT_EQ(Channel(at(2, 2), 24), 128u) << "a corner pixel is covered once";
  EXPECT_EQ(Channel(at(11, 5), 24), 128u);
  EXPECT_EQ(at(5, 5), 0u) << "the inside stays empty";
  EXPECT_EQ(at(12, 5), 0u);
  ClearCanvas(canvas);
  FillDiamondOn(canvas, 20, 10, 4, ColorF{1, 1, 1, 1});
  EXPECT_EQ(at(20, 10), 0xFFFFFFFFu);
  // The diamond reaches 4 from its centre, measured as horizontal plus vertical distance. Even the
  // nearest corner of this pixel is 3 + 3 away, while pixel (23, 10) below is still touched.
  EXPECT_EQ(at(23, 13), 0u) << "the square's corner is cut away";
  EXPECT_GT(Channel(at(23, 10), 24), 0u);

  ClearCanvas(canvas);
  FillGlowOn(canvas, 20.0f, 10.0f, 10.0f, ColorF{1, 1, 1, 1});
  EXPECT_GT(Channel(at(20, 10), 24), 216u) << "near full strength at the centre";
  // The centre of pixel 23 is 3.5 across and 0.5 down from the glow's centre, about 35% of the
  // radius of 10.
  EXPECT_NEAR(Channel(at(23, 10), 24), 0.45 * 255, 4) << "0.45 at 35% of the radius";
  EXPECT_EQ(at(30, 10), 0u) << "nothing at the edge";

  ClearCanvas(canvas);
  // From transparent black: premultiplied, a transparent stop adds no colour.
  const GradientStopF stops[3] = {{0, ColorF{0, 0, 0, 0}}, {0.5f, ColorF{1, 1, 1, 1}}, {1, ColorF{0, 0, 0, 0}}};
  FillGradientOn(canvas, RectF{0, 0, 40, 20}, false, stops, 3);
  // Colours are taken at pixel centres. The opaque stop lies at x 20, so pixel 19 has reached
  // 19.5/20 of full alpha and pixel 10 has 10.5/20, about 134.
  EXPECT_NEAR(Channel(at(19, 5), 24), 255 * (19.5 / 20), 2);
  EXPECT_NEAR(Channel(at(10, 5), 24), 255 * (10.5 / 20), 2);
  EXPECT_EQ(Channel(at(10, 5), 16), Channel(at(10, 5), 24)) << "white, premultiplied";

  // A picture at its own size copies its pixels; at twice the size pixels fall between.
  ClearCanvas(canvas);
  const std::vector<std::uint32_t> picture = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu};
  const PixelView view{picture.data(), 2, PixelRect{0, 0, 2, 2}};
  DrawPictureOn(canvas, view, RectF{0, 0, 2, 2}, 1.0f);
  EXPECT_EQ(at(0, 0), 0xFF000000u);
  EXPECT_EQ(at(1, 1), 0xFFFFFFFFu);
  DrawPictureOn(canvas, view, RectF{10, 0, 14, 4}, 1.0f);
  EXPECT_EQ(at(10, 0), 0xFF000000u);
  // Pixel 11 samples the source at 1.5 / 2 = 0.75, a quarter of the way from the black centre at
  // 0.5 to the white one at 1.5, so 64. Pixel 12 is at three quarters, 191. The outer pixels lie
  // beyond the source centres and take the edge colour.
  EXPECT_NEAR(Channel(at(11, 0), 16), 64, 2);
  EXPECT_NEAR(Channel(at(12, 0), 16), 191, 2);
  EXPECT_EQ(at(13, 0), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace vyr::patcher
