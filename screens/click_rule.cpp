#include "screens/click_rule.h"

#include <algorithm>
#include <cmath>

namespace vyr::patcher {

bool Contains(const RectF& rect, DipPoint point) {
  return PointInRect(rect, point.x, point.y);
}

bool IsHovered(const InputState& input, const RectF& rect) {
  return input.inputEnabled && Contains(rect, input.mousePos);
}

bool ClickedIn(InputState& input, const RectF& rect) {
  if (!input.inputEnabled) return false;
  input.hotRects.push_back(rect);
  if (input.clickPending && Contains(rect, input.releasePos) && Contains(rect, input.pressPos)) {
    input.clickPending = false;
    return true;
  }
  return false;
}

void TakeDragPress(InputState& input, int id, const RectF& hitArea) {
  if (!input.inputEnabled) return;
  input.hotRects.push_back(hitArea);
  if (input.pressPending && Contains(hitArea, input.pressPos)) {
    input.pressPending = false;
    input.captureId = id;
  }
}

float SliderValueAt(float x, float left, float right) {
  const float width = right - left;
  float v = width > 0 ? (x - left) / width : 0.0f;
  if (!(v >= 0.0f)) v = 0.0f;  // also NaN
  if (v > 1.0f) v = 1.0f;
  return std::round(v * 100.0f) / 100.0f;
}

bool DragSliderValue(const InputState& input, int id, float left, float right, float& value) {
  if (input.captureId != id || !input.mouseDown) return false;
  const float v = SliderValueAt(input.mousePos.x, left, right);
  if (v == value) return false;
  value = v;
  return true;
}

bool InLastHotRects(const InputState& input, DipPoint point) {
  return std::any_of(input.lastHotRects.begin(), input.lastHotRects.end(),
                     [&](const RectF& r) { return Contains(r, point); });
}

void BeginInputFrame(InputState& input) { input.hotRects.clear(); }

void EndInputFrame(InputState& input) {
  input.lastHotRects = input.hotRects;
  input.clickPending = false;
  input.pressPending = false;
}

}  // namespace vyr::patcher
