// The flags of the nine languages, drawn from stripes and a few shapes, with a gloss and
// a thin border.
#include "render/renderer.h"

#include <d2d1helper.h>

#include <cmath>
#include <string_view>

namespace vyr::patcher {

namespace {

// A flag's rectangle as origin and size, so shapes can be placed by fractions: in a box 30 wide at
// x 10, the fraction 0.4 lands at 10 + 30 * 0.4 = 22.
struct FlagBox {
  float x, y, w, h;
  // A stripe given in fractions of the box.
  RectF Part(float x0, float y0, float x1, float y1) const {
    return RectF{x + w * x0, y + h * y0, x + w * x1, y + h * y1};
  }
};

struct Stripe {
  float x0, y0, x1, y1;
  std::uint32_t rgb;
};

// The small clockwise arc of the given radius from one point to another, as 24 straight
// pieces: Wine 8 draws nothing for AddArc, and at flag sizes the pieces look the same.
void AddClockwiseArc(ID2D1GeometrySink* sink, D2D1_POINT_2F from, D2D1_POINT_2F to, float radius) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double chord = std::sqrt(dx * dx + dy * dy);
  // No circle of this radius reaches both points when the chord is longer than its diameter, and a
  // zero chord would divide by zero below; both become a straight line.
  if (chord <= 0 || radius * 2 < chord) {
    sink->AddLine(to);
    return;
  }
  const double midX = (from.x + to.x) / 2;
  const double midY = (from.y + to.y) / 2;
  // How far each possible centre lies from the chord's middle: radius 5 and chord 6 give sqrt(25 -
  // 9) = 4.
  const double rise = std::sqrt(radius * radius - chord * chord / 4);
  const double kTwoPi = 6.283185307179586;
  // With y pointing down, clockwise on screen is a growing angle. Of the two possible
  // centres, the small arc's is the one with a sweep below half a turn.
  for (double side : {1.0, -1.0}) {
    // The chord's direction turned a quarter and scaled to rise. For a chord running left to
    // right, side 1 puts the centre below it, so the arc bulges upwards.
    const double cx = midX - side * rise * dy / chord;
    const double cy = midY + side * rise * dx / chord;
    const double start = std::atan2(from.y - cy, from.x - cx);
    // atan2 jumps at half a turn: from 170 to -170 degrees the difference is -340, and adding a
    // full turn gives the real sweep of 20.
    double sweep = std::atan2(to.y - cy, to.x - cx) - start;
    while (sweep < 0) sweep += kTwoPi;
    if (sweep > kTwoPi / 2) continue;
    D2D1_POINT_2F points[24];
    for (int i = 1; i <= 24; ++i) {
      const double angle = start + sweep * i / 24;
      points[i - 1] = D2D1::Point2F(static_cast<float>(cx + radius * std::cos(angle)),
                                    static_cast<float>(cy + radius * std::sin(angle)));
    }
    // The exact end replaces the computed one, so rounding cannot move the point where the arc
    // stops.
    points[23] = to;
    sink->AddLines(points, 24);
    return;
  }
  sink->AddLine(to);
}

enum class Flag { England, Germany, Portugal, Brazil, Spain, Romania, Arabic, France, Russia, Unknown };

// Matches whole codes, lower case and with the region where one is listed: "pt" or "pt-BR" gives
// Unknown, drawn as a plain dark box.
Flag FlagOf(std::string_view code) {
  const struct {
    std::string_view code;
    Flag flag;
  } flags[] = {{"en", Flag::England}, {"de", Flag::Germany}, {"pt-pt", Flag::Portugal},
               {"pt-br", Flag::Brazil}, {"es", Flag::Spain},  {"ro", Flag::Romania},
               {"ar", Flag::Arabic},   {"fr", Flag::France},  {"ru", Flag::Russia}};
  for (const auto& entry : flags) {
    if (entry.code == code) return entry.flag;
  }
  return Flag::Unknown;
}

}  // namespace

// When routed, a flag travels as one command holding its code and comes back here through Replay.
// DrawnOnCpu does not list it, so a flag sends its whole layer to Direct2D.
void Renderer::DrawFlag(std::string_view languageCode, const RectF& rect) {
  if (Routed()) {
    DrawCommand command;
    command.op = DrawOp::Flag;
    command.rect = rect;
    command.text.assign(languageCode.begin(), languageCode.end());
    return Route(std::move(command));
  }
  if (!active_) return;
  ID2D1RenderTarget* target = active_->target.Get();
  const FlagBox f{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  auto stripes = [&](std::initializer_list<Stripe> list) {
    for (const Stripe& s : list) FillRect(f.Part(s.x0, s.y0, s.x1, s.y1), ColorFromRgb(s.rgb));
  };
  // Neighbouring stripes overlap by a thousandth so no seam shows between them.
  PushClip(rect);
  switch (FlagOf(languageCode)) {
    case Flag::England: {
      stripes({{0, 0, 1, 1, 0x012169}});
      const ColorF red{0.784314f, 0.0627451f, 0.180392f, 1.0f};
      // Later shapes cover earlier ones: white diagonals, red ones on them, then the upright
      // cross, white before red. The clip cuts off the line ends that stick out at the corners.
      DrawLine(f.x, f.y, f.x + f.w, f.y + f.h, ColorF{1, 1, 1, 1}, 0.2f * f.h);
      DrawLine(f.x + f.w, f.y, f.x, f.y + f.h, ColorF{1, 1, 1, 1}, 0.2f * f.h);
      DrawLine(f.x, f.y, f.x + f.w, f.y + f.h, red, 0.07f * f.h);
      DrawLine(f.x + f.w, f.y, f.x, f.y + f.h, red, 0.07f * f.h);
      // Half-widths of the vertical bars as fractions of the width, so that they come out as thick
      // as the horizontal ones. At 30 x 20, k is 0.111 and the white bar is 6.67 wide, a third of
      // the height; m gives a red bar of 4, a fifth.
      const float k = (f.h / f.w) / 6;
      const float m = (f.h / f.w) / 10;
      stripes({{0, 0.333f, 1, 0.667f, 0xFFFFFF},
               {0.5f - k, 0, 0.5f + k, 1, 0xFFFFFF},
               {0, 0.4f, 1, 0.6f, 0xC8102E},
               {0.5f - m, 0, 0.5f + m, 1, 0xC8102E}});
      break;
    }
    case Flag::Germany:
      stripes({{0, 0, 1, 0.334f, 0x000000}, {0, 0.333f, 1, 0.667f, 0xDD0000},
               {0, 0.666f, 1, 1, 0xFFCE00}});
      break;
    case Flag::Portugal: {
      stripes({{0, 0, 0.4f, 1, 0x046A38}, {0.4f, 0, 1, 1, 0xDA291C}});
      // The ring is centred on the seam between the two fields; its stroke lies half inside and
      // half outside r, reaching 0.27 + 0.035 = 0.305 of the height.
      const float cx = f.x + 0.4f * f.w;
      const float cy = f.y + 0.5f * f.h;
      const float r = 0.27f * f.h;
      if (ID2D1SolidColorBrush* gold = Brush(ColorF{1.0f, 0.913725f, 0.0f, 1.0f})) {
        target->DrawEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy), r, r), gold, 0.07f * f.h);
      }
      const RectF shield{cx - 0.48f * r, cy - 0.55f * r, cx + 0.48f * r, cy + 0.55f * r};
      FillRoundedRect(shield, 0.25f * r, ColorF{1, 1, 1, 1});
      const float inset = 0.14f * r;
      FillRoundedRect(RectF{shield.left + inset, shield.top + inset, shield.right - inset,
                            shield.bottom - inset},
                      0.15f * r, ColorF{0.854902f, 0.160784f, 0.109804f, 1.0f});
      break;
    }
    case Flag::Brazil: {
      stripes({{0, 0, 1, 1, 0x009C3B}});
      ComPtr<ID2D1PathGeometry> rhombus;
      ComPtr<ID2D1GeometrySink> sink;
      if (SUCCEEDED(d2dFactory_->CreatePathGeometry(rhombus.ReleaseAndGetAddressOf())) &&
          SUCCEEDED(rhombus->Open(sink.ReleaseAndGetAddressOf()))) {
        const D2D1_POINT_2F corners[3] = {{f.x + f.w - 0.12f * f.h, f.y + 0.5f * f.h},
                                          {f.x + 0.5f * f.w, f.y + f.h - 0.1f * f.h},
                                          {f.x + 0.12f * f.h, f.y + 0.5f * f.h}};
        sink->BeginFigure(D2D1::Point2F(f.x + 0.5f * f.w, f.y + 0.1f * f.h),
                          D2D1_FIGURE_BEGIN_FILLED);
        sink->AddLines(corners, 3);
        sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        if (SUCCEEDED(sink->Close())) {
          target->FillGeometry(rhombus.Get(), Brush(ColorF{1.0f, 0.87451f, 0.0f, 1.0f}));
        }
      }
      const float cx = f.x + f.w / 2;
      const float cy = f.y + f.h / 2;
      const float r = 0.25f * f.h;
      FillCircle(cx, cy, r, ColorF{0.0f, 0.152941f, 0.462745f, 1.0f});
      // The white band across the globe.
      ComPtr<ID2D1PathGeometry> band;
      sink.Reset();
      if (SUCCEEDED(d2dFactory_->CreatePathGeometry(band.ReleaseAndGetAddressOf())) &&
          SUCCEEDED(band->Open(sink.ReleaseAndGetAddressOf()))) {
        sink->BeginFigure(D2D1::Point2F(cx - 1.1f * r, cy - 0.05f * r), D2D1_FIGURE_BEGIN_HOLLOW);
        // The chord is about 2.22 r, shorter than the 3.2 r diameter, so this is a real arc: it
        // bulges upwards to roughly 0.35 r above the globe's centre.
        AddClockwiseArc(sink.Get(), D2D1::Point2F(cx - 1.1f * r, cy - 0.05f * r),
                        D2D1::Point2F(cx + 1.1f * r, cy + 0.25f * r), 1.6f * r);
        sink->EndFigure(D2D1_FIGURE_END_OPEN);
        if (SUCCEEDED(sink->Close())) {
          // The band's ends lie 1.1 r out, so the globe's bounding square cuts them at its sides.
          PushClip(RectF{cx - r, cy - r, cx + r, cy + r});
          target->DrawGeometry(band.Get(), Brush(ColorF{1, 1, 1, 1}), 0.06f * f.h);
          PopClip();
        }
      }
      break;
    }
    case Flag::Spain:
      stripes({{0, 0, 1, 0.25f, 0xAA151B}, {0, 0.25f, 1, 0.75f, 0xF1BF00},
               {0, 0.75f, 1, 1, 0xAA151B}});
      break;
    case Flag::Romania:
      stripes({{0, 0, 0.334f, 1, 0x002B7F}, {0.333f, 0, 0.667f, 1, 0xFCD116},
               {0.666f, 0, 1, 1, 0xCE1126}});
      break;
    case Flag::Arabic: {
      stripes({{0, 0, 1, 1, 0x006C35}});
      TextStyle letter;
      letter.face = Face::Interface;
      letter.size = 0.62f * f.h;
      letter.bold = true;
      letter.align = TextAlign::Centre;
      letter.centerVertically = true;
      // Starting the box 0.08 of the height higher lifts the centred letter by half of that, 0.04.
      DrawText(u"\u0639", RectF{f.x, f.y - 0.08f * f.h, f.x + f.w, f.y + f.h}, letter,
               ColorF{1, 1, 1, 1});
      break;
    }
    case Flag::France:
      stripes({{0, 0, 0.334f, 1, 0x002654}, {0.333f, 0, 0.667f, 1, 0xFFFFFF},
               {0.666f, 0, 1, 1, 0xCE1126}});
      break;
    case Flag::Russia:
      stripes({{0, 0, 1, 0.334f, 0xFFFFFF}, {0, 0.333f, 1, 0.667f, 0x0039A6},
               {0, 0.666f, 1, 1, 0xD52B1E}});
      break;
    case Flag::Unknown:
      stripes({{0, 0, 1, 1, 0x333333}});
      break;
  }
  FillVerticalGradient3(rect, ColorF{1, 1, 1, 0.22f}, ColorF{1, 1, 1, 0.0f},
                        ColorF{0, 0, 0, 0.18f}, 0.45f);
  // Balances the clip pushed before the switch; a case that returned instead of breaking would
  // leave it in place for later drawing.
  PopClip();
  DrawRectOutline(rect, ColorF{0, 0, 0, 0.6f}, 1.0f);
}

}  // namespace vyr::patcher
