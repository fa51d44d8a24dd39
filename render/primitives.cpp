// Solid shapes, outlines, lines, gradients and clipping. Every temporary brush and
// geometry lives for one call; solid drawing goes through the target's one brush.
#include "render/renderer.h"

#include <d2d1helper.h>

#include <algorithm>

namespace vyr::patcher {

namespace {

D2D1_RECT_F ToD2D(const RectF& r) { return D2D1_RECT_F{r.left, r.top, r.right, r.bottom}; }
D2D1_COLOR_F ToD2D(const ColorF& c) { return D2D1_COLOR_F{c.r, c.g, c.b, c.a}; }
ColorF WithAlpha(ColorF c, float alpha) {
  c.a = alpha;
  return c;
}

}  // namespace

void Renderer::Clear(const ColorF& color) {
  if (active_) active_->target->Clear(ToD2D(color));
}

void Renderer::FillRect(const RectF& rect, const ColorF& color) {
  if (ID2D1SolidColorBrush* brush = Brush(color)) {
    active_->target->FillRectangle(ToD2D(mirror_.Rect(rect)), brush);
  }
}

void Renderer::FillRoundedRect(const RectF& rect, float radius, const ColorF& color) {
  if (ID2D1SolidColorBrush* brush = Brush(color)) {
    active_->target->FillRoundedRectangle(D2D1::RoundedRect(ToD2D(mirror_.Rect(rect)), radius, radius), brush);
  }
}

void Renderer::FillCircle(float cx, float cy, float radius, const ColorF& color) {
  if (ID2D1SolidColorBrush* brush = Brush(color)) {
    active_->target->FillEllipse(D2D1::Ellipse(D2D1::Point2F(mirror_.X(cx), cy), radius, radius), brush);
  }
}

void Renderer::FillDiamond(float layoutCx, float cy, float halfSize, const ColorF& color) {
  if (!active_) return;
  const float cx = mirror_.X(layoutCx);
  ComPtr<ID2D1PathGeometry> path;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(d2dFactory_->CreatePathGeometry(path.ReleaseAndGetAddressOf())) ||
      FAILED(path->Open(sink.ReleaseAndGetAddressOf()))) {
    return;
  }
  const D2D1_POINT_2F corners[3] = {{cx + halfSize, cy}, {cx, cy + halfSize}, {cx - halfSize, cy}};
  sink->BeginFigure(D2D1::Point2F(cx, cy - halfSize), D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLines(corners, 3);
  sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  if (FAILED(sink->Close())) return;
  if (ID2D1SolidColorBrush* brush = Brush(color)) active_->target->FillGeometry(path.Get(), brush);
}

void Renderer::FillGlow(float layoutCx, float cy, float radius, const ColorF& color) {
  if (!active_) return;
  const float cx = mirror_.X(layoutCx);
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

void Renderer::DrawRectOutline(const RectF& layoutRect, const ColorF& color, float strokeWidth) {
  const RectF rect = mirror_.Rect(layoutRect);
  const float inset = strokeWidth / 2;
  if (ID2D1SolidColorBrush* brush = Brush(color)) {
    active_->target->DrawRectangle(D2D1::RectF(rect.left + inset, rect.top + inset,
                                               rect.right - inset, rect.bottom - inset),
                                   brush, strokeWidth);
  }
}

void Renderer::DrawRoundedRectOutline(const RectF& layoutRect, float radius, const ColorF& color,
                                      float strokeWidth) {
  const RectF rect = mirror_.Rect(layoutRect);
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
  if (ID2D1SolidColorBrush* brush = Brush(color)) {
    active_->target->DrawLine(D2D1::Point2F(mirror_.X(x0), y0), D2D1::Point2F(mirror_.X(x1), y1), brush,
                              strokeWidth);
  }
}

// Gamma 2.2 and clamp; at most four stops, further ones are dropped.
ComPtr<ID2D1GradientStopCollection> Renderer::CreateStops(const GradientStop* stops, int count) {
  ComPtr<ID2D1GradientStopCollection> collection;
  if (!active_) return collection;
  D2D1_GRADIENT_STOP converted[4];
  const int used = std::min(count, 4);
  for (int i = 0; i < used; ++i) {
    ColorF c = stops[i].color;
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

// rect is in window coordinates.
void Renderer::FillLinear(const RectF& rect, D2D1_POINT_2F start, D2D1_POINT_2F end,
                          const GradientStop* stops, int count) {
  ComPtr<ID2D1GradientStopCollection> collection = CreateStops(stops, count);
  ComPtr<ID2D1LinearGradientBrush> brush;
  if (!collection ||
      FAILED(active_->target->CreateLinearGradientBrush(
          D2D1::LinearGradientBrushProperties(start, end), collection.Get(),
          brush.ReleaseAndGetAddressOf()))) {
    return;
  }
  active_->target->FillRectangle(ToD2D(rect), brush.Get());
}

// Under the mirror a horizontal gradient runs from the mapped right edge: the colour
// given for the layout's left stays at the same end of the shape.
void Renderer::FillHorizontalGradient(const RectF& layoutRect, const ColorF& left, const ColorF& right) {
  const RectF rect = mirror_.Rect(layoutRect);
  const float from = mirror_.Mirrored() ? rect.right : rect.left;
  const float to = mirror_.Mirrored() ? rect.left : rect.right;
  const GradientStop stops[2] = {{0.0f, left}, {1.0f, right}};
  FillLinear(rect, D2D1::Point2F(from, rect.top), D2D1::Point2F(to, rect.top), stops, 2);
}

void Renderer::FillHorizontalGradient3(const RectF& layoutRect, const ColorF& a, const ColorF& b,
                                       const ColorF& c, float position) {
  const RectF rect = mirror_.Rect(layoutRect);
  const float from = mirror_.Mirrored() ? rect.right : rect.left;
  const float to = mirror_.Mirrored() ? rect.left : rect.right;
  const GradientStop stops[3] = {{0.0f, a}, {position, b}, {1.0f, c}};
  FillLinear(rect, D2D1::Point2F(from, rect.top), D2D1::Point2F(to, rect.top), stops, 3);
}

void Renderer::FillVerticalGradient(const RectF& layoutRect, const ColorF& top, const ColorF& bottom) {
  const RectF rect = mirror_.Rect(layoutRect);
  const GradientStop stops[2] = {{0.0f, top}, {1.0f, bottom}};
  FillLinear(rect, D2D1::Point2F(rect.left, rect.top), D2D1::Point2F(rect.left, rect.bottom), stops, 2);
}

void Renderer::FillVerticalGradient3(const RectF& layoutRect, const ColorF& a, const ColorF& b,
                                     const ColorF& c, float position) {
  const RectF rect = mirror_.Rect(layoutRect);
  const GradientStop stops[3] = {{0.0f, a}, {position, b}, {1.0f, c}};
  FillLinear(rect, D2D1::Point2F(rect.left, rect.top), D2D1::Point2F(rect.left, rect.bottom), stops, 3);
}

void Renderer::PushClip(const RectF& rect) { PushWindowClip(mirror_.Rect(rect)); }

void Renderer::PushWindowClip(const RectF& rect) {
  if (!active_) return;
  active_->target->PushAxisAlignedClip(ToD2D(rect), D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  ++clipDepth_;
}

void Renderer::PopClip() {
  if (!active_ || clipDepth_ == 0) return;
  active_->target->PopAxisAlignedClip();
  --clipDepth_;
}

}  // namespace vyr::patcher
