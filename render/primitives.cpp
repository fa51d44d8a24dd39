// Solid shapes, outlines, lines, gradients and clipping. Every temporary brush and
// geometry lives for one call; solid drawing goes through the target's one brush.
#include "render/renderer.h"

#include <d2d1helper.h>

#include <algorithm>

namespace vyr::patcher {

namespace {

// Turns drawing calls into Direct2D calls along one of two paths. When Routed() holds, a shape's
// arguments are packed into a DrawCommand and handed to Route, for a composed frame or for the
// mirror; otherwise the shape is drawn at once on active_->target. Solid shapes get their colour
// from Brush, which yields null outside a frame, so they then draw nothing. Linear gradients share
// CreateStops and FillLinear, which give up in the same way. Clear and PopClip test composing_
// instead, as they carry no coordinates to map. PushClip and PopClip keep clipDepth_, which
// EndFrame uses to close open clips.
D2D1_RECT_F ToD2D(const RectF& r) { return D2D1_RECT_F{r.left, r.top, r.right, r.bottom}; }
D2D1_COLOR_F ToD2D(const ColorF& c) { return D2D1_COLOR_F{c.r, c.g, c.b, c.a}; }
ColorF WithAlpha(ColorF c, float alpha) {
  c.a = alpha;
  return c;
}

// The fields change meaning with op, so code that reads a command back must use the same packing.
// For circles, diamonds and glows, rect holds the centre and the radius or half size instead of
// edges; for a line it holds the two end points. The values carry a corner radius, a stroke width
// or a gradient position.
DrawCommand Command(DrawOp op, const RectF& rect, const ColorF& colour, float v0 = 0, float v1 = 0) {
  DrawCommand command;
  command.op = op;
  command.rect = rect;
  command.colours[0] = colour;
  command.values[0] = v0;
  command.values[1] = v1;
  return command;
}

// The place of the middle colour travels in values[0]. Two-colour callers pass an empty c and 0,
// since their op has no middle stop.
DrawCommand Gradient(DrawOp op, const RectF& rect, const ColorF& a, const ColorF& b, const ColorF& c, float position) {
  DrawCommand command = Command(op, rect, a, position);
  command.colours[1] = b;
  command.colours[2] = c;
  return command;
}

}  // namespace

void Renderer::Clear(const ColorF& color) {
  if (composing_) {
    ++counts_.looseCalls;  // a layer has no use for it: it starts empty
    return;
  }
  // Replaces pixels, alpha included, instead of blending over them; outside a frame it does
  // nothing.
  if (active_) active_->target->Clear(ToD2D(color));
}

void Renderer::FillRect(const RectF& rect, const ColorF& color) {
  if (Routed()) return Route(Command(DrawOp::FillRect, rect, color));
  if (ID2D1SolidColorBrush* brush = Brush(color)) {
    active_->target->FillRectangle(ToD2D(rect), brush);
  }
}

void Renderer::FillRoundedRect(const RectF& rect, float radius, const ColorF& color) {
  if (Routed()) return Route(Command(DrawOp::FillRoundedRect, rect, color, radius));
  if (ID2D1SolidColorBrush* brush = Brush(color)) {
    active_->target->FillRoundedRectangle(D2D1::RoundedRect(ToD2D(rect), radius, radius), brush);
  }
}

void Renderer::FillCircle(float cx, float cy, float radius, const ColorF& color) {
  if (Routed()) return Route(Command(DrawOp::FillCircle, RectF{cx, cy, radius, 0}, color));
  if (ID2D1SolidColorBrush* brush = Brush(color)) {
    active_->target->FillEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy), radius, radius), brush);
  }
}

void Renderer::FillDiamond(float cx, float cy, float halfSize, const ColorF& color) {
  if (Routed()) return Route(Command(DrawOp::FillDiamond, RectF{cx, cy, halfSize, 0}, color));
  if (!active_) return;
  ComPtr<ID2D1PathGeometry> path;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(d2dFactory_->CreatePathGeometry(path.ReleaseAndGetAddressOf())) ||
      FAILED(path->Open(sink.ReleaseAndGetAddressOf()))) {
    return;
  }
  // The outline starts at the top and goes on to right, bottom and left: centre (10, 10) with
  // halfSize 4 gives (10, 6), (14, 10), (10, 14), (6, 10). Closing the figure supplies the last
  // edge.
  const D2D1_POINT_2F corners[3] = {{cx + halfSize, cy}, {cx, cy + halfSize}, {cx - halfSize, cy}};
  sink->BeginFigure(D2D1::Point2F(cx, cy - halfSize), D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLines(corners, 3);
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  // The geometry cannot be filled until its sink has closed without an error.
  if (FAILED(sink->Close())) return;
  if (ID2D1SolidColorBrush* brush = Brush(color)) active_->target->FillGeometry(path.Get(), brush);
}

void Renderer::FillGlow(float cx, float cy, float radius, const ColorF& color) {
  if (Routed()) return Route(Command(DrawOp::FillGlow, RectF{cx, cy, radius, 0}, color));
  if (!active_) return;
  // The three stops share one red, green and blue, so the glow fades in opacity without turning
  // dark. A colour with alpha 0.8 has 0.36 at 35% of the radius and 0 at the rim.
  const GradientStop stops[3] = {{0.0f, color},
                                 {0.35f, WithAlpha(color, color.a * 0.45f)},
                                 {1.0f, WithAlpha(color, 0.0f)}};
  ComPtr<ID2D1GradientStopCollection> collection = CreateStops(stops, 3);
  ComPtr<ID2D1RadialGradientBrush> brush;
  if (!collection ||
      FAILED(active_->target->CreateRadialGradientBrush(
          D2D1::RadialGradientBrushProperties(D2D1::Point2F(cx, cy), D2D1::Point2F(0, 0), radius,
                                              radius),
          collection.Get(), brush.ReleaseAndGetAddressOf()))) {
    return;
  }
  active_->target->FillEllipse(D2D1::Ellipse(D2D1::Point2F(cx, cy), radius, radius), brush.Get());
}

void Renderer::DrawRectOutline(const RectF& rect, const ColorF& color, float strokeWidth) {
  if (Routed()) return Route(Command(DrawOp::RectOutline, rect, color, strokeWidth));
  // A stroke is centred on its path, so the path moves in by half the width. For an edge at 0 and
  // a stroke of 2 the path runs at 1 and the ink covers 0 to 2.
  const float inset = strokeWidth / 2;
  if (ID2D1SolidColorBrush* brush = Brush(color)) {
    active_->target->DrawRectangle(D2D1::RectF(rect.left + inset, rect.top + inset,
                                               rect.right - inset, rect.bottom - inset),
                                   brush, strokeWidth);
  }
}

void Renderer::DrawRoundedRectOutline(const RectF& rect, float radius, const ColorF& color,
                                      float strokeWidth) {
  if (Routed()) return Route(Command(DrawOp::RoundedRectOutline, rect, color, radius, strokeWidth));
  // The radius applies to the inset path, the middle of the stroke: radius 8 with a stroke of 2
  // gives an outer corner of 9 and an inner one of 7.
  const float inset = strokeWidth / 2;
  if (ID2D1SolidColorBrush* brush = Brush(color)) {
    active_->target->DrawRoundedRectangle(
        D2D1::RoundedRect(D2D1::RectF(rect.left + inset, rect.top + inset, rect.right - inset,
                                      rect.bottom - inset),
                          radius, radius),
        brush, strokeWidth);
  }
}

void Renderer::DrawLine(float x0, float y0, float x1, float y1, const ColorF& color,
                        float strokeWidth) {
  if (Routed()) return Route(Command(DrawOp::Line, RectF{x0, y0, x1, y1}, color, strokeWidth));
  if (ID2D1SolidColorBrush* brush = Brush(color)) {
    active_->target->DrawLine(D2D1::Point2F(x0, y0), D2D1::Point2F(x1, y1), brush, strokeWidth);
  }
}

// Gamma 2.2 and clamp; at most four stops, further ones are dropped.
ComPtr<ID2D1GradientStopCollection> Renderer::CreateStops(const GradientStop* stops, int count) {
  ComPtr<ID2D1GradientStopCollection> collection;
  // FillLinear has no frame test of its own and relies on this null result.
  if (!active_) return collection;
  D2D1_GRADIENT_STOP converted[4];
  // The limit matches the size of converted; raising one means raising the other.
  const int used = std::min(count, 4);
  for (int i = 0; i < used; ++i) {
    ColorF c = stops[i].color;
    // On a platform that reads stops as premultiplied, white at alpha 0.5 must be handed over as
    // (0.5, 0.5, 0.5, 0.5), or it would come out too bright.
    if (premultiplyStops_) c = ColorF{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
    converted[i] = D2D1_GRADIENT_STOP{stops[i].position, ToD2D(c)};
  }
  if (FAILED(active_->target->CreateGradientStopCollection(
          converted, static_cast<UINT32>(used), D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP,
          collection.ReleaseAndGetAddressOf()))) {
    collection.Reset();
  }
  return collection;
}

void Renderer::FillLinear(const RectF& rect, D2D1_POINT_2F start, D2D1_POINT_2F end,
                          const GradientStop* stops, int count) {
  ComPtr<ID2D1GradientStopCollection> collection = CreateStops(stops, count);
  ComPtr<ID2D1LinearGradientBrush> brush;
  // The collection is tested first because it is null outside a frame, and the next operand
  // dereferences active_.
  if (!collection ||
      FAILED(active_->target->CreateLinearGradientBrush(
          D2D1::LinearGradientBrushProperties(start, end), collection.Get(),
          brush.ReleaseAndGetAddressOf()))) {
    return;
  }
  active_->target->FillRectangle(ToD2D(rect), brush.Get());
}

void Renderer::FillHorizontalGradient(const RectF& rect, const ColorF& left, const ColorF& right) {
  if (Routed()) return Route(Gradient(DrawOp::HorizontalGradient, rect, left, right, ColorF{}, 0));
  const GradientStop stops[2] = {{0.0f, left}, {1.0f, right}};
  // The axis is given in the target's coordinates, not relative to rect. Its ends differ in x
  // alone, so the colour is constant down each column.
  FillLinear(rect, D2D1::Point2F(rect.left, rect.top), D2D1::Point2F(rect.right, rect.top), stops, 2);
}

void Renderer::FillHorizontalGradient3(const RectF& rect, const ColorF& a, const ColorF& b,
                                       const ColorF& c, float position) {
  if (Routed()) return Route(Gradient(DrawOp::HorizontalGradient3, rect, a, b, c, position));
  // The position is a fraction of the width: in a rect from 0 to 200, 0.25 puts b at x = 50.
  const GradientStop stops[3] = {{0.0f, a}, {position, b}, {1.0f, c}};
  FillLinear(rect, D2D1::Point2F(rect.left, rect.top), D2D1::Point2F(rect.right, rect.top), stops, 3);
}

void Renderer::FillVerticalGradient(const RectF& rect, const ColorF& top, const ColorF& bottom) {
  if (Routed()) return Route(Gradient(DrawOp::VerticalGradient, rect, top, bottom, ColorF{}, 0));
  const GradientStop stops[2] = {{0.0f, top}, {1.0f, bottom}};
  // Both ends share rect.left, so the colour changes with y alone.
  FillLinear(rect, D2D1::Point2F(rect.left, rect.top), D2D1::Point2F(rect.left, rect.bottom), stops, 2);
}

void Renderer::FillVerticalGradient3(const RectF& rect, const ColorF& a, const ColorF& b,
                                     const ColorF& c, float position) {
  if (Routed()) return Route(Gradient(DrawOp::VerticalGradient3, rect, a, b, c, position));
  const GradientStop stops[3] = {{0.0f, a}, {position, b}, {1.0f, c}};
  FillLinear(rect, D2D1::Point2F(rect.left, rect.top), D2D1::Point2F(rect.left, rect.bottom), stops, 3);
}

void Renderer::PushClip(const RectF& rect) {
  if (Routed()) return Route(Command(DrawOp::PushClip, rect, ColorF{}));
  if (!active_) return;
  active_->target->PushAxisAlignedClip(ToD2D(rect), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  // Counted only after a real push. A captured clip leaves the depth alone, because nothing has
  // reached the target yet.
  ++clipDepth_;
}

void Renderer::PopClip() {
  // Under a mirror alone a pop needs no mapping, so it goes straight to the target and matches the
  // clip that was pushed there.
  if (composing_) return Capture(Command(DrawOp::PopClip, RectF{}, ColorF{}));
  // A surplus pop is dropped here; passed on, it would put the target into an error state that
  // EndDraw reports.
  if (!active_ || clipDepth_ == 0) return;
  active_->target->PopAxisAlignedClip();
  --clipDepth_;
}

}  // namespace vyr::patcher
